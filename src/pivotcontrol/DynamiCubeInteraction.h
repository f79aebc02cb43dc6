#pragma once

#include "pivot/EventArgs.h"
#include "pivotcontrol/DynamiCubeHelperMethods.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace pivotgrid {
class IPivotGrid;
}

namespace pivotcontrol {

// Mouse behaviour added to a grid through its own events: a double click on a heading toggles its
// expansion or renames its item, and a data-field heading dragged onto another data field's column swaps
// the two fields' positions (the target's cells painted green meanwhile). Grid errors never show the
// grid's own message. Owns the helper-methods object it exposes as BaseClass.
class DynamiCubeInteraction : public QObject {
    Q_OBJECT
public:
    enum Action { NoAction = 0, ToggleExpansion = 1, RenameItem = 2 };

    qint32 DoubleClickAction() const { return m_doubleClickAction; }
    void setDoubleClickAction(qint32 dblClickAction) { m_doubleClickAction = dblClickAction; }
    bool AllowDragDropDataField() const { return m_allowDragDrop; }
    void setAllowDragDropDataField(bool newValue) { m_allowDragDrop = newValue; }

    void Init(pivotgrid::IPivotGrid* cube);
    DynamiCubeHelperMethods* BaseClass() { return &m_baseClass; }

    bool dragging() const { return m_dragging; }

signals:
    void DataFieldDragComplete(const QString& dataFieldName);

private:
    void onDblClick();
    void onMouseDown(pivot::MouseArgs* args);
    void onMouseMove(pivot::MouseArgs* args);
    void onMouseUp(pivot::MouseArgs* args);
    void onFetchAttributes(pivot::CellAttributes* cell);
    void swapPositions();

    QPointer<pivotgrid::IPivotGrid> m_Cube;
    DynamiCubeHelperMethods m_baseClass;
    qint32 m_doubleClickAction = NoAction;
    bool m_allowDragDrop = true;
    bool m_dragging = false;
    QString m_draggedName;
    QString m_targetName;
    qint32 m_lastColumn = 0;  // kept from one drag to the next
};

} // namespace pivotcontrol

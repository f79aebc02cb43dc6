#pragma once

#include "pivot/CubeProperties.h"
#include "pivot/EventArgs.h"
#include "pivot/Field.h"
#include "pivot/FieldCollection.h"
#include "pivot/PivotFont.h"
#include "pivotgrid/GridProperties.h"
#include "pivotgrid/HitRecord.h"

#include <QAbstractScrollArea>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace pivotgrid {

// The whole member set of a pivot grid as one abstract widget: the engine's members (served by delegation
// to a cube), the grid's own members and its twenty events. PivotGrid implements it; a control talks to a
// grid only through this surface, so its tests can put a scripted grid in its place.
class IPivotGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit IPivotGrid(QWidget* parent = nullptr) : QAbstractScrollArea(parent) {}
    ~IPivotGrid() override = default;

    // Field collections
    virtual pivot::FieldCollection Fields() = 0;
    virtual pivot::FieldCollection RowFields() = 0;
    virtual pivot::FieldCollection ColFields() = 0;
    virtual pivot::FieldCollection DataFields() = 0;
    virtual pivot::FieldCollection PageFields() = 0;
    virtual pivot::FieldCollection HiddenFields() = 0;

    // Engine properties (settings, source and look)
#define LUMETRA_IGRID_CUBE_PROPERTY(type, name, def, group) \
    virtual type name() const = 0;                          \
    virtual void set##name(const type& v) = 0;
    LUMETRA_PIVOT_PROPERTIES(LUMETRA_IGRID_CUBE_PROPERTY)
#undef LUMETRA_IGRID_CUBE_PROPERTY
#define LUMETRA_IGRID_FONT(name)                                \
    virtual QSharedPointer<pivot::PivotFont> name() const = 0; \
    virtual void set##name(const QSharedPointer<pivot::PivotFont>& f) = 0;
    LUMETRA_PIVOT_FONTS(LUMETRA_IGRID_FONT)
#undef LUMETRA_IGRID_FONT
    virtual bool AutoDataRefresh() const = 0;
    virtual void setAutoDataRefresh(bool v) = 0;
    virtual QString Password() const = 0;
    virtual void setPassword(const QString& v) = 0;

    // Grid properties
#define LUMETRA_IGRID_PROPERTY(type, name, def) \
    virtual type name() const = 0;              \
    virtual void set##name(const type& v) = 0;
    LUMETRA_GRID_PROPERTIES(LUMETRA_IGRID_PROPERTY)
#undef LUMETRA_IGRID_PROPERTY
    virtual int MousePointer() const = 0;
    virtual void setMousePointer(int v) = 0;
    virtual qint32 SelStartRow() const = 0;
    virtual void setSelStartRow(qint32 v) = 0;
    virtual qint32 SelStartCol() const = 0;
    virtual void setSelStartCol(qint32 v) = 0;
    virtual qint32 SelEndRow() const = 0;
    virtual void setSelEndRow(qint32 v) = 0;
    virtual qint32 SelEndCol() const = 0;
    virtual void setSelEndCol(qint32 v) = 0;
    virtual float ColWidth(qint32 column) const = 0;
    virtual void setColWidth(qint32 column, float twips) = 0;

    // Computed state
    virtual qint32 RowCount() = 0;
    virtual qint32 ColCount() = 0;
    virtual QVariant RowHeading(qint32 row, qint32 level) = 0;
    virtual QVariant ColHeading(qint32 column, qint32 level) = 0;
    virtual double DataValue(qint32 row, qint32 column) = 0;
    virtual QString TextValue(qint32 row, qint32 column) = 0;
    virtual bool IsNull(qint32 row, qint32 column) = 0;
    virtual QString Version() = 0;

    // Methods
    virtual void AboutBox() = 0;
    virtual bool Load(const QString& file) = 0;
    virtual bool Save(const QString& file, int* options) = 0;
    virtual void RefreshData() = 0;
    virtual void RecalcData() = 0;
    virtual void AddRow(const QVariantList& record) = 0;
    virtual void AddRowEx(const QVariantList& records) = 0;
    virtual qint32 DataPosition(qint32 row, qint32 column) = 0;
    virtual qint32 GetNextRow(qint32 row) = 0;
    virtual qint32 GetNextCol(qint32 column) = 0;
    virtual qint32 GetRowDepth(qint32 row) = 0;
    virtual qint32 GetColDepth(qint32 column) = 0;
    virtual qint32 GetMaxRowDepth() = 0;
    virtual qint32 GetMaxColDepth() = 0;
    virtual pivot::Field GetDataFieldFromColumn(qint32 column) = 0;
    virtual bool IsRowHasTotal(qint32 row) = 0;
    virtual bool IsColumnHasTotal(qint32 column) = 0;
    virtual bool IsRowHeadingExpanded(qint32 row, qint32 fieldPosition) = 0;
    virtual bool IsColumnHeadingExpanded(qint32 column, qint32 fieldPosition) = 0;
    virtual void ExpandRow(qint32 row, qint32 fieldPosition, bool flag) = 0;
    virtual void ExpandColumn(qint32 column, qint32 fieldPosition, bool flag) = 0;
    virtual HitRecord CalcHit() = 0;
    virtual void Refresh() = 0;
    virtual void EnsureVisible(qint32 row, qint32 column) = 0;
    virtual void ExportToExcel(const QString& file, bool includeTotals, bool exportFormattedNumbers,
                               bool includeColors, bool mergeSameRowsAndColumns) = 0;
    virtual void ExportToHTML(const QString& file, bool includeTotals, bool exportFormattedNumbers,
                              bool includeColors, bool mergeSameRowsAndColumns) = 0;
    virtual void PrintPreview() = 0;
    virtual bool PrintEx(bool showDialog, qint16 fromPage, qint16 toPage) = 0;
    virtual qint32 GetPreviewColumnCount() = 0;
    virtual qint32 GetPreviewColumnWidth(qint32 column) = 0;
    virtual void SetPreviewColumnWidth(qint32 column, qint32 width) = 0;

    // Ours: update batches and the pointer-outside mark.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void markPointerOutside() = 0;
    // Ours: whether cells were chosen (by the user, or through the Sel* properties) and all of them lie in the
    // grid as it is now; a freshly opened view has none.
    virtual bool HasSelection() = 0;
    // Ours: the file name a print preview's PDF is proposed under, without its ".pdf" (the job name when empty);
    // the job name stays the document's title. Not persisted.
    virtual QString PrintFileName() const = 0;
    virtual void setPrintFileName(const QString& name) = 0;

signals:
    // The engine's events, re-emitted by the grid.
    void Filter();
    void LoadCompleted();
    void LoadProgress(qint32 recordIndex, pivot::CancelFlag* cancelLoad);
    void FetchData();
    void BeforeQuery(QString* sql);
    void QueryCompleted();
    // The grid's own events.
    void Pivot();
    void InvalidFilter();
    void Error(pivot::ErrorArgs* error);
    void FetchAttributes(pivot::CellAttributes* cellAttrib);
    void expand(bool isExpanding, bool isRow);
    void Click();
    void DblClick();
    void MouseDown(pivot::MouseArgs* args);
    void MouseMove(pivot::MouseArgs* args);
    void MouseUp(pivot::MouseArgs* args);
    void KeyDown(pivot::KeyArgs* keyCode, qint16 Shift);
    void KeyUp(pivot::KeyArgs* keyCode, qint16 Shift);
    void KeyPress(pivot::KeyArgs* keyAscii);
    void SelChange();
};

} // namespace pivotgrid

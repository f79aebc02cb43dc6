#pragma once

#include "pivot/Field.h"
#include "pivot/PivotCube.h"
#include "pivotgrid/HitRecord.h"

#include "pivot/DataItem.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace pivotgrid {
class IPivotGrid;
}

namespace pivotcontrol {

// Operations over a grid's object model: finding fields, reading headings, turning a hit record into a
// field, expanding and collapsing fields, and the items of a field. Keeps only the grid and reads it
// afresh on every call.
class DynamiCubeHelperMethods {
public:
    enum Axis { ColumnAxis = 2, RowAxis = 3 };

    void Init(pivotgrid::IPivotGrid* cube);

    QString GetHeadingFromPoint(const QString& fieldName, qint32 rowNumber, qint32 colNumber);
    // Whether the heading of the field's level at the start of the selection shows an item; its Name then.
    bool IsDataItemDisplayed(const pivot::Field& cubeField, QString& dataItemName);
    qint32 GetVisibleDataFieldCount();
    static QString GetDelimiters(qint16 Count, const QVariant& delimiter);
    // Every item of the field whose caption is searchingCaption takes replacingCaption; 0, or the number
    // of the error that stopped it (items already renamed keep their new caption).
    qint32 ChangeDataItemCaption(const QString& searchingCaption, const QString& replacingCaption,
                                 const pivot::Field& fieldObject);
    // The heading texts of one row (eArea 3) or column (2) down to a wanted level, joined by delimeter.
    QString GetHeadingInformation(qint32 eArea, qint16 rowColNumber, qint16 desiredDepth, const QString& delimeter);
    pivot::Field GetFieldFromHitRecord(const pivotgrid::HitRecord& hitRec);
    bool ContainsField(const QString& fieldName);
    void ClearFilters(const QString& fieldName);
    void ToggleFilter(const QString& fieldName);
    pivot::DataItem GetDataItem(const QString& fieldName, const QString& dataItemName);
    pivot::Field GetFieldbyCaption(const QString& searchingCaption);
    pivot::Field GetFieldbyVarName(const QString& searchingVarName);
    pivot::Field GetFieldbyName(const QString& searchingName);
    qint32 GetRowAreaWidth();
    // One more level (DrillAhead) or one less (DrillBack) on the column axis (2) or the row axis (others).
    void DrillAhead(qint32 eAxis);
    void DrillBack(qint32 eAxis);
    void CollapseCube();
    void ExpandCube();
    void ExpandField(const QString& fieldName);
    void CollapseField(const QString& fieldName);
    // Leaves visible only the items whose caption contains the text (any case); 0 and no change when none.
    qint32 Find(const pivot::Field& fieldObject, const QString& textToFind, bool showResultsOnRow);
    // List boxes (QListWidget) and combo boxes (QComboBox) of fields, each entry keeping its field's index.
    void FillListOrComboWithAxisFields(QWidget* ctrl);
    pivot::Field GetAxisFieldFromListOrCombo(QWidget* ctrl);
    void FillListOrComboWithDataFields(QWidget* ctrl);
    pivot::Field GetDataFieldFromListOrCombo(QWidget* ctrl);
    pivot::DataItem GetDataItemFromHitRecord(const pivotgrid::HitRecord& hitRec);
    pivot::DataItem GetDataItemFromCaption(const pivot::Field& fieldObject, const QString& dataitemCaption);

private:
    enum class Match { Caption, VarName, Name };
    pivot::Field findField(Match by, const QString& text);
    void SetFieldsExpanded(bool flag, const QString& name);
    void fillList(QWidget* ctrl, bool dataFields);
    pivot::Field fieldFromList(QWidget* ctrl, bool dataFields);

    QPointer<pivotgrid::IPivotGrid> m_cube;
};

} // namespace pivotcontrol

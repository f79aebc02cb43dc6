#pragma once

#include "pivot/Field.h"
#include "pivot/PivotCube.h"
#include "pivotgrid/HitRecord.h"

#include <QPointer>
#include <QString>
#include <QVariant>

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
    qint32 GetVisibleDataFieldCount();
    static QString GetDelimiters(qint16 Count, const QVariant& delimiter);
    // Every item of the field whose caption is searchingCaption takes replacingCaption; 0, or the number
    // of the error that stopped it (items already renamed keep their new caption).
    qint32 ChangeDataItemCaption(const QString& searchingCaption, const QString& replacingCaption,
                                 const pivot::Field& fieldObject);
    pivot::Field GetFieldFromHitRecord(const pivotgrid::HitRecord& hitRec);
    bool ContainsField(const QString& fieldName);
    void ClearFilters(const QString& fieldName);
    void ToggleFilter(const QString& fieldName);
    pivot::Field GetFieldbyCaption(const QString& searchingCaption);
    pivot::Field GetFieldbyVarName(const QString& searchingVarName);
    pivot::Field GetFieldbyName(const QString& searchingName);
    void CollapseCube();
    void ExpandCube();
    void ExpandField(const QString& fieldName);
    void CollapseField(const QString& fieldName);

private:
    enum class Match { Caption, VarName, Name };
    pivot::Field findField(Match by, const QString& text);
    void SetFieldsExpanded(bool flag, const QString& name);

    QPointer<pivotgrid::IPivotGrid> m_cube;
};

} // namespace pivotcontrol

#include "pivotcontrol/DynamiCubeHelperMethods.h"

#include "pivot/FieldCollection.h"
#include "pivot/ItemCollection.h"
#include "pivotgrid/IPivotGrid.h"
#include "platform/RuntimeError.h"

#include <exception>

namespace pivotcontrol {

namespace {

// Runs one step of an operation that skips its failing steps; false when the step failed.
template <typename Fn>
bool tryStep(Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void DynamiCubeHelperMethods::Init(pivotgrid::IPivotGrid* cube)
{
    m_cube = cube;
}

QString DynamiCubeHelperMethods::GetHeadingFromPoint(const QString& fieldName, qint32 rowNumber, qint32 colNumber)
{
    QString text;
    pivot::Field field;
    if (!tryStep([&] { field = m_cube->Fields().Item(fieldName); }) || field.isNull())
        return text;
    tryStep([&] {
        const int orientation = field.Orientation();
        if (orientation == 1)
            text = m_cube->ColHeading(colNumber, field.Position() + 1).toString();
        else if (orientation == 2)
            text = m_cube->RowHeading(rowNumber, field.Position() + 1).toString();
    });
    return text;
}

qint32 DynamiCubeHelperMethods::GetVisibleDataFieldCount()
{
    const pivot::FieldCollection data = m_cube->DataFields();
    qint32 count = 0;
    for (int i = 0; i < data.Count(); ++i)
        if (data.Item(i).Visible())
            ++count;
    return count;
}

QString DynamiCubeHelperMethods::GetDelimiters(qint16 Count, const QVariant& delimiter)
{
    return Count < 1 ? QString() : delimiter.toString().repeated(Count);
}

qint32 DynamiCubeHelperMethods::ChangeDataItemCaption(const QString& searchingCaption, const QString& replacingCaption,
                                                     const pivot::Field& fieldObject)
{
    try {
        const pivot::ItemCollection items = fieldObject.DataItems();
        for (int i = 0; i < items.Count(); ++i) {
            const pivot::DataItem item = items.Item(i);
            if (item.Caption() == searchingCaption)
                item.setCaption(replacingCaption);
        }
    } catch (const platform::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

pivot::Field DynamiCubeHelperMethods::GetFieldFromHitRecord(const pivotgrid::HitRecord& hitRec)
{
    using pivotgrid::HitRecord;
    pivot::Field result;
    switch (hitRec.Kind) {
    case HitRecord::DataCell:
        tryStep([&] { result = m_cube->GetDataFieldFromColumn(hitRec.Column); });
        break;
    case HitRecord::ColumnHeading: {
        if (hitRec.Field.isNull()) {
            tryStep([&] { result = m_cube->GetDataFieldFromColumn(hitRec.Column); });
            break;
        }
        qint32 depth = 0;
        tryStep([&] { depth = m_cube->GetColDepth(hitRec.Column); });
        tryStep([&] {
            if (GetVisibleDataFieldCount() > 1)
                --depth;
        });
        tryStep([&] {
            result = hitRec.Field.Position() + 1 < depth ? hitRec.Field
                                                         : m_cube->ColFields().ItemByPosition(depth - 1);
        });
        break;
    }
    case HitRecord::RowHeading: {
        if (hitRec.Field.isNull())
            break;
        qint32 depth = 0;
        tryStep([&] { depth = m_cube->GetRowDepth(hitRec.Row); });
        tryStep([&] {
            result = hitRec.Field.Position() + 1 < depth ? hitRec.Field
                                                         : m_cube->RowFields().ItemByPosition(depth - 1);
        });
        break;
    }
    case HitRecord::ColumnFieldButton:
        tryStep([&] { result = m_cube->ColFields().ItemByPosition(hitRec.Column); });
        break;
    case HitRecord::RowFieldButton:
        tryStep([&] { result = m_cube->RowFields().ItemByPosition(hitRec.Row); });
        break;
    case HitRecord::PageFieldButton:
        tryStep([&] { result = m_cube->PageFields().ItemByPosition(hitRec.Column); });
        break;
    default:
        break;
    }
    return result;
}

bool DynamiCubeHelperMethods::ContainsField(const QString& fieldName)
{
    const pivot::FieldCollection fields = m_cube->Fields();
    for (int i = 0; i < fields.Count(); ++i)
        if (fields.Item(i).Name() == fieldName)
            return true;
    return false;
}

void DynamiCubeHelperMethods::ClearFilters(const QString& fieldName)
{
    const pivot::FieldCollection fields = m_cube->Fields();
    auto showAll = [](const pivot::Field& field) {
        const pivot::ItemCollection items = field.DataItems();
        for (int i = 0; i < items.Count(); ++i)
            items.Item(i).setVisible(true);
    };
    if (!fieldName.isEmpty()) {
        showAll(fields.Item(fieldName));
        return;
    }
    for (int i = 0; i < fields.Count(); ++i)
        showAll(fields.Item(i));
}

void DynamiCubeHelperMethods::ToggleFilter(const QString& fieldName)
{
    const pivot::ItemCollection items = m_cube->Fields().Item(fieldName).DataItems();
    for (int i = 0; i < items.Count(); ++i)
        items.Item(i).setVisible(!items.Item(i).Visible());
}

pivot::Field DynamiCubeHelperMethods::findField(Match by, const QString& text)
{
    try {
        const pivot::FieldCollection fields = m_cube->Fields();
        const int count = fields.Count();
        for (int i = 0; i < count; ++i) {
            const pivot::Field field = fields.Item(i);
            const QString value = by == Match::Caption ? field.Caption()
                                  : by == Match::VarName ? field.VarName()
                                                         : field.Name();
            if (value == text)
                return field;
        }
    } catch (const std::exception&) {
        // A failing grid ends the search with no field.
    }
    return {};
}

pivot::Field DynamiCubeHelperMethods::GetFieldbyCaption(const QString& searchingCaption)
{
    return findField(Match::Caption, searchingCaption);
}

pivot::Field DynamiCubeHelperMethods::GetFieldbyVarName(const QString& searchingVarName)
{
    return findField(Match::VarName, searchingVarName);
}

pivot::Field DynamiCubeHelperMethods::GetFieldbyName(const QString& searchingName)
{
    return findField(Match::Name, searchingName);
}

void DynamiCubeHelperMethods::SetFieldsExpanded(bool flag, const QString& name)
{
    const pivot::FieldCollection fields = m_cube->Fields();
    if (!name.isEmpty()) {
        fields.Item(name).setExpanded(flag);
        return;
    }
    for (int i = 0; i < fields.Count(); ++i)
        fields.Item(i).setExpanded(flag);
}

void DynamiCubeHelperMethods::CollapseCube()
{
    SetFieldsExpanded(false, QString());
}

void DynamiCubeHelperMethods::ExpandCube()
{
    SetFieldsExpanded(true, QString());
}

void DynamiCubeHelperMethods::ExpandField(const QString& fieldName)
{
    SetFieldsExpanded(true, fieldName);
}

void DynamiCubeHelperMethods::CollapseField(const QString& fieldName)
{
    SetFieldsExpanded(false, fieldName);
}

} // namespace pivotcontrol

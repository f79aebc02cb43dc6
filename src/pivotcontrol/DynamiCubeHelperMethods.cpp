/*
 * Looks up fields, items and headings of a pivot grid and changes its filters, expansion and
 * layout on behalf of callers. The methods work on the grid stored by Init, which must be called
 * first. Orientation 1 puts a field on the columns and 2 on the rows; field positions count from 0
 * but heading levels from 1, hence the frequent position + 1. With more than one visible data
 * field, the column depth includes one extra level, which the column code subtracts. Some methods
 * swallow grid exceptions and return an empty result, others pass them on, so callers need to know
 * which kind they use.
 */
#include "pivotcontrol/DynamiCubeHelperMethods.h"

#include "pivot/FieldCollection.h"
#include "pivot/ItemCollection.h"
#include "pivotgrid/IPivotGrid.h"
#include "platform/RuntimeError.h"

#include "platform/Services.h"
#include "platform/VbCompat.h"

#include <QComboBox>
#include <QListWidget>

#include <cmath>
#include <exception>

namespace pivotcontrol {

namespace {

// Runs one step of an operation that skips its failing steps; false when the step failed.
template <typename Fn>
bool tryStep(Fn&& fn)
{
    // A variable assigned inside the step keeps its earlier value when the step throws, so callers
    // give it a usable default first. Exceptions not derived from std::exception still pass
    // through.
    try {
        fn();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool isItem(const QVariant& v)
{
    // Exact type match: an invalid QVariant, as left by a refused heading read, is not an item
    // either.
    return v.metaType() == QMetaType::fromType<pivot::DataItem>();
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
    // A lookup that throws and one that yields a null field end the same way, with empty text.
    if (!tryStep([&] { field = m_cube->Fields().Item(fieldName); }) || field.isNull())
        return text;
    tryStep([&] {
        // The orientation decides which of the two numbers is used; the other is ignored. A field
        // on neither axis leaves the text empty.
        const int orientation = field.Orientation();
        if (orientation == 1)
            text = m_cube->ColHeading(colNumber, field.Position() + 1).toString();
        else if (orientation == 2)
            text = m_cube->RowHeading(rowNumber, field.Position() + 1).toString();
    });
    return text;
}

// Callers compare the result with 1: above that, column depths contain a level for the data
// fields.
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
    // Zero and negative counts give an empty string; 3 with ";" gives ";;;".
    return Count < 1 ? QString() : delimiter.toString().repeated(Count);
}

qint32 DynamiCubeHelperMethods::ChangeDataItemCaption(const QString& searchingCaption, const QString& replacingCaption,
                                                     const pivot::Field& fieldObject)
{
    try {
        const pivot::ItemCollection items = fieldObject.DataItems();
        // The loop runs on after a match, so items sharing the caption are all renamed. No match
        // also returns 0, and items renamed before an error keep their new caption.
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

// Grid errors are swallowed step by step, so a failed lookup shows up as a null field, which
// callers must test for.
pivot::Field DynamiCubeHelperMethods::GetFieldFromHitRecord(const pivotgrid::HitRecord& hitRec)
{
    using pivotgrid::HitRecord;
    pivot::Field result;
    switch (hitRec.Kind) {
    case HitRecord::DataCell:
        tryStep([&] { result = m_cube->GetDataFieldFromColumn(hitRec.Column); });
        break;
    case HitRecord::ColumnHeading: {
        // A column heading without a field of its own is resolved to the data field of its column.
        if (hitRec.Field.isNull()) {
            tryStep([&] { result = m_cube->GetDataFieldFromColumn(hitRec.Column); });
            break;
        }
        qint32 depth = 0;
        tryStep([&] { depth = m_cube->GetColDepth(hitRec.Column); });
        // Takes off the data field level, so that depth counts column fields alone.
        tryStep([&] {
            if (GetVisibleDataFieldCount() > 1)
                --depth;
        });
        // A field above the deepest level is kept; otherwise the field at the deepest level
        // replaces it. With depth 2, position 0 is kept (1 < 2), while position 2 gives way to the
        // field at position 1.
        tryStep([&] {
            result = hitRec.Field.Position() + 1 < depth ? hitRec.Field
                                                         : m_cube->ColFields().ItemByPosition(depth - 1);
        });
        break;
    }
    case HitRecord::RowHeading: {
        // Unlike a column heading, a row heading without a field has no data field to fall back on
        // and gives a null field.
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
    // The position of a page button is read from Column, as for column buttons; row buttons use
    // Row.
    case HitRecord::PageFieldButton:
        tryStep([&] { result = m_cube->PageFields().ItemByPosition(hitRec.Column); });
        break;
    default:
        break;
    }
    return result;
}

// The comparison is exact and case-sensitive. Grid exceptions reach the caller, unlike in
// findField, where they look like a missing field.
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
    // An empty name stands for the whole Fields collection, so a caller that means one field must
    // make sure its name is not empty.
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
    // Each item is inverted on its own, so a second call restores the previous state.
    for (int i = 0; i < items.Count(); ++i)
        items.Item(i).setVisible(!items.Item(i).Visible());
}

// The first field whose chosen property equals the text exactly wins. A null field means either no
// match or a failing grid; the two cannot be told apart.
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
    // An empty name addresses the whole collection. CollapseCube and ExpandCube rely on this, and
    // ExpandField or CollapseField with an empty name has the same reach.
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

// Tests the line where the selection starts, not the whole selection. dataItemName is written only
// when the result is true, so on false the caller still has its old value.
bool DynamiCubeHelperMethods::IsDataItemDisplayed(const pivot::Field& cubeField, QString& dataItemName)
{
    const int orientation = cubeField.Orientation();
    const qint32 level = cubeField.Position() + 1;
    if (orientation == 2) {
        const qint32 row = m_cube->SelStartRow();
        QVariant heading;
        // A level the line does not show is refused by the grid: no item there.
        tryStep([&] { heading = m_cube->RowHeading(row, level); });
        if (!isItem(heading))
            return false;
        const bool shown = m_cube->GetRowDepth(row) >= level;
        if (shown)
            dataItemName = heading.value<pivot::DataItem>().Name();
        return shown;
    }
    if (orientation == 1) {
        const qint32 column = m_cube->SelStartCol();
        QVariant heading;
        tryStep([&] { heading = m_cube->ColHeading(column, level); });
        if (!isItem(heading))
            return false;
        // With several data fields the deepest level is theirs, so the comparison is strict: depth
        // 3 shows field levels 1 and 2.
        const bool shown = GetVisibleDataFieldCount() <= 1 ? m_cube->GetColDepth(column) >= level
                                                           : level < m_cube->GetColDepth(column);
        if (shown)
            dataItemName = heading.value<pivot::DataItem>().Name();
        return shown;
    }
    return false;
}

QString DynamiCubeHelperMethods::GetHeadingInformation(qint32 eArea, qint16 rowColNumber, qint16 desiredDepth,
                                                       const QString& delimeter)
{
    QString result;
    QStringList pieces;
    if (eArea != ColumnAxis && eArea != RowAxis) {
        platform::Services::instance().messageBox(
            QStringLiteral("Invalid AxisEnum. Valid Values are 2 (ColumnAxis) or 3 (RowAxis)"), platform::vbCritical,
            QString());
        return result;
    }
    if (eArea == RowAxis) {
        qint32 n = 0, d = 0;
        // Each read is a step of its own, so a failing one leaves its 0 in place and the other
        // still counts.
        tryStep([&] { n = m_cube->RowFields().Count(); });
        tryStep([&] { d = m_cube->GetRowDepth(rowColNumber); });
        if (desiredDepth > n)
            return result;
        // With 3 row fields and a row of depth 2, a desired depth of 1 gives one level, 3 gives
        // both, and 4 has already returned empty text.
        const qint32 levels = desiredDepth == n ? d : std::min<qint32>(d, desiredDepth);
        // A level that fails adds no piece, so the joined text has fewer parts rather than a blank
        // one.
        for (qint32 level = 1; level <= levels; ++level)
            tryStep([&] { pieces << m_cube->RowHeading(rowColNumber, level).toString(); });
    } else {
        bool several = false;
        qint32 n = 0, d = 0;
        tryStep([&] { several = GetVisibleDataFieldCount() > 1; });
        tryStep([&] { n = m_cube->ColFields().Count(); });
        // Without the data field level, d is the number of column field levels this column shows.
        tryStep([&] { d = m_cube->GetColDepth(rowColNumber) - (several ? 1 : 0); });
        const qint32 levels = desiredDepth > n ? d : std::min<qint32>(d, desiredDepth);
        for (qint32 level = 1; level <= levels; ++level)
            tryStep([&] { pieces << m_cube->ColHeading(rowColNumber, level).toString(); });
        // Adds the data field's text where the requested depth goes past the column's own levels.
        // With 2 column fields, several data fields and d = 2, a desired depth of 2 adds nothing,
        // while 3 adds the heading at level 3. When d is 0 and there is one data field, its
        // caption is used instead.
        if (desiredDepth <= n + 1) {
            if (d == 0 && !several)
                tryStep([&] { pieces << m_cube->GetDataFieldFromColumn(rowColNumber).Caption(); });
            else if (desiredDepth > d)
                tryStep([&] { pieces << m_cube->ColHeading(rowColNumber, n + 1).toString(); });
        }
    }
    return pieces.join(delimeter);
}

// An unknown name that makes the grid throw gives an empty item, not an error.
pivot::DataItem DynamiCubeHelperMethods::GetDataItem(const QString& fieldName, const QString& dataItemName)
{
    try {
        return m_cube->Fields().Item(fieldName).DataItems().Item(dataItemName);
    } catch (const std::exception&) {
        return {};
    }
}

qint32 DynamiCubeHelperMethods::GetRowAreaWidth()
{
    const pivot::FieldCollection rows = m_cube->RowFields();
    if (rows.Count() == 0)
        return 0;
    // At depth 0 the sum is 0, whereas CCubeScroll::GetRowAreaWidth still counts the first row
    // field.
    const qint32 depth = m_cube->GetMaxRowDepth();
    double sum = 0;
    for (qint32 position = 0; position < depth; ++position)
        sum = std::nearbyint(sum + rows.ItemByPosition(position).Width());
    return qint32(sum);
}

void DynamiCubeHelperMethods::DrillAhead(qint32 eAxis)
{
    platform::Services& services = platform::Services::instance();
    if (eAxis == ColumnAxis) {
        const pivot::FieldCollection cols = m_cube->ColFields();
        if (cols.Count() <= 1)
            return services.beep();
        const qint32 m = m_cube->GetMaxColDepth();
        if (m == 0)
            return services.beep();
        // p is the position of the deepest column field shown; expanding it reveals the next one.
        // Depth 3 gives position 2 with one data field, but 1 with several, because one level is
        // theirs.
        const qint32 p = m > 0 && GetVisibleDataFieldCount() > 1 ? m - 2 : m - 1;
        // The last column field is already showing, so there is nothing further to open.
        if (p == cols.Count() - 1)
            return services.beep();
        cols.ItemByPosition(p).setExpanded(true);
        return;
    }
    const pivot::FieldCollection rows = m_cube->RowFields();
    if (rows.Count() <= 1)
        return services.beep();
    // Depth 1 means position 0 is the deepest row field shown. When it is the last one the call
    // only beeps.
    const qint32 p = m_cube->GetMaxRowDepth() - 1;
    if (p == rows.Count() - 1)
        return services.beep();
    rows.ItemByPosition(p).setExpanded(true);
}

void DynamiCubeHelperMethods::DrillBack(qint32 eAxis)
{
    platform::Services& services = platform::Services::instance();
    if (eAxis == ColumnAxis) {
        const pivot::FieldCollection cols = m_cube->ColFields();
        if (cols.Count() <= 1)
            return services.beep();
        // The greatest depth is found here by stepping through the columns, in contrast to
        // DrillAhead, which asks the grid for it.
        qint32 m = 0;
        const qint32 colCount = m_cube->ColCount();
        for (qint32 c = 0; c < colCount; c = m_cube->GetNextCol(c))
            m = std::max(m, m_cube->GetColDepth(c));
        const bool several = GetVisibleDataFieldCount() > 1;
        if (m == 0)
            return services.beep();
        const qint32 b = several ? m - 3 : m - 1;
        if (b < 0)
            return services.beep();
        // The target is the field one above the deepest shown, since collapsing it hides the level
        // below. Three field levels give position 1 either way: m = 3 with one data field (b = 2,
        // less 1), or m = 4 with several (b = 1).
        const qint32 target = several ? b : b - 1;
        // Fields are compared by Position; the collection index is not taken for it.
        for (int i = 0; i < cols.Count(); ++i)
            if (cols.Item(i).Position() == target) {
                cols.Item(i).setExpanded(false);
                return;
            }
        return;
    }
    const pivot::FieldCollection rows = m_cube->RowFields();
    if (rows.Count() <= 1)
        return services.beep();
    qint32 m = 0;
    const qint32 rowCount = m_cube->RowCount();
    for (qint32 r = 0; r < rowCount; r = m_cube->GetNextRow(r))
        m = std::max(m, m_cube->GetRowDepth(r));
    // A row field can be closed only if another level lies below it, so a greatest depth under 2
    // just beeps.
    if (m - 2 < 0)
        return services.beep();
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Item(i).Position() + 2 == m) {
            rows.Item(i).setExpanded(false);
            return;
        }
}

qint32 DynamiCubeHelperMethods::Find(const pivot::Field& fieldObject, const QString& textToFind, bool showResultsOnRow)
{
    const pivot::ItemCollection items = fieldObject.DataItems();
    // A caption matches if it contains the text anywhere, ignoring case. Empty text is contained
    // in any caption, so it matches each item.
    auto matches = [&](int i) { return items.Item(i).Caption().contains(textToFind, Qt::CaseInsensitive); };
    bool any = false;
    // This pass only looks, so a search without a hit returns before any filter or orientation has
    // changed.
    for (int i = 0; i < items.Count() && !any; ++i)
        any = matches(i);
    if (!any)
        return 0;
    ClearFilters(fieldObject.Name());
    qint32 found = 0;
    for (int i = 0; i < items.Count(); ++i) {
        const bool match = matches(i);
        items.Item(i).setVisible(match);
        found += match ? 1 : 0;
    }
    // The searched field moves to the rows and other fields on either axis are set to orientation
    // 4, which leaves it alone there. Fields with another orientation are not touched.
    if (showResultsOnRow) {
        const pivot::FieldCollection fields = m_cube->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            const pivot::Field field = fields.Item(i);
            if (field.Name() == fieldObject.Name())
                field.setOrientation(2);
            else if (field.Orientation() == 1 || field.Orientation() == 2)
                field.setOrientation(4);
        }
    }
    return found;
}

void DynamiCubeHelperMethods::fillList(QWidget* ctrl, bool dataFields)
{
    auto* list = qobject_cast<QListWidget*>(ctrl);
    auto* combo = qobject_cast<QComboBox*>(ctrl);
    // Checked before anything is cleared, so an unsuitable control is left as it was.
    if (!list && !combo) {
        platform::Services::instance().messageBox(QStringLiteral("Control must be of type combobox or listbox."),
                                                  platform::vbCritical, QStringLiteral("Invalid Control Type"));
        return;
    }
    if (list)
        list->clear();
    else
        combo->clear();
    const pivot::FieldCollection fields = dataFields ? m_cube->DataFields() : m_cube->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const pivot::Field field = fields.Item(i);
        const int orientation = field.Orientation();
        if (!dataFields && orientation != 1 && orientation != 2 && orientation != 4)
            continue;
        if (list) {
            auto* entry = new QListWidgetItem(field.Caption(), list);
            // Skipped fields make the list row differ from the field's index, so the index travels
            // with the entry: if field 1 is skipped, row 1 shows field 2 and carries 2. The entry
            // was added to the list by its constructor, and the list owns it.
            entry->setData(Qt::UserRole, i);
        } else {
            combo->addItem(field.Caption(), i);
        }
    }
}

pivot::Field DynamiCubeHelperMethods::fieldFromList(QWidget* ctrl, bool dataFields)
{
    auto* list = qobject_cast<QListWidget*>(ctrl);
    auto* combo = qobject_cast<QComboBox*>(ctrl);
    if (!list && !combo)
        return {};
    const int selected = list ? list->currentRow() : combo->currentIndex();
    // An unsuitable control gives a null field, but a suitable one with nothing selected throws,
    // so callers have to handle both.
    if (selected < 0)
        throw platform::RuntimeError(381, QStringLiteral("Invalid property array index"),
                                     QStringLiteral("DynamiCubeHelperMethods"));
    const int index = list ? list->item(selected)->data(Qt::UserRole).toInt() : combo->itemData(selected).toInt();
    // The stored index refers to the collection the control was filled from, so the flag must be
    // the one used for filling, and the fields must not have been reordered since.
    return (dataFields ? m_cube->DataFields() : m_cube->Fields()).Item(index);
}

void DynamiCubeHelperMethods::FillListOrComboWithAxisFields(QWidget* ctrl)
{
    fillList(ctrl, false);
}

// Expects a control filled by FillListOrComboWithAxisFields; indices from the data field list
// would pick unrelated fields.
pivot::Field DynamiCubeHelperMethods::GetAxisFieldFromListOrCombo(QWidget* ctrl)
{
    return fieldFromList(ctrl, false);
}

void DynamiCubeHelperMethods::FillListOrComboWithDataFields(QWidget* ctrl)
{
    fillList(ctrl, true);
}

pivot::Field DynamiCubeHelperMethods::GetDataFieldFromListOrCombo(QWidget* ctrl)
{
    return fieldFromList(ctrl, true);
}

pivot::DataItem DynamiCubeHelperMethods::GetDataItemFromHitRecord(const pivotgrid::HitRecord& hitRec)
{
    if (hitRec.Kind != pivotgrid::HitRecord::RowHeading && hitRec.Kind != pivotgrid::HitRecord::ColumnHeading)
        return {};
    const pivot::Field field = GetFieldFromHitRecord(hitRec);
    if (field.isNull())
        return {};
    const int orientation = field.Orientation();
    // GetHeadingFromPoint returns text for these two orientations only, so other fields stop here.
    if (orientation != 1 && orientation != 2)
        return {};
    // The item is found through its heading text. A failed heading read arrives as an empty
    // caption and is searched for like any other.
    return GetDataItemFromCaption(field, GetHeadingFromPoint(field.Name(), hitRec.Row, hitRec.Column));
}

pivot::DataItem DynamiCubeHelperMethods::GetDataItemFromCaption(const pivot::Field& fieldObject,
                                                                const QString& dataitemCaption)
{
    const pivot::ItemCollection items = fieldObject.DataItems();
    for (int i = 0; i < items.Count(); ++i)
        if (items.Item(i).Caption() == dataitemCaption)
            return items.Item(i);
    return {};
}

} // namespace pivotcontrol

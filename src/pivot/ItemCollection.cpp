/*
 * Presents a field's items, either all, the hidden ones or the visible ones, as a view on the
 * cube. No items are kept here, so each call checks the handle again through Count() and reads the
 * cube's current state. Access by position follows the item order, while access by name goes
 * through the dictionary code.
 */
#include "pivot/ItemCollection.h"

#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

namespace pivot {

ItemCollection::ItemCollection(PivotCube* cube, int field, quint64 gen, Subset subset)
    : m_cube(cube), m_field(field), m_gen(gen), m_subset(subset) {}

int ItemCollection::Count() const
{
    if (!m_cube)
        throw PivotError::invalidCall();
    const FieldDef& d = m_cube->fieldDef(m_field, m_gen);
    const Column* c = m_cube->column(m_field);
    // Without a column, or with a measure column, there are no items.
    const int all = c && !c->measure ? int(c->dict.size()) : 0;
    switch (m_subset) {
    case HiddenOnly: return d.hiddenCount;
    case VisibleOnly: return all - d.hiddenCount;
    default: return all;
    }
}

DataItem ItemCollection::Item(int index) const
{
    const int n = Count();   // checks the handle
    if (index < 0 || index >= n)
        throw PivotError::invalidCall();
    if (m_subset == All)
        return m_cube->makeItem(m_field, m_cube->itemOrder(m_field)[std::size_t(index)]);
    return m_cube->makeItem(m_field, m_cube->itemSubset(m_field, m_subset == HiddenOnly)[std::size_t(index)]);
}

DataItem ItemCollection::Item(const QString& name) const
{
    // Called for its check alone, which has to precede the direct index into m_fields.
    Count();
    const FieldDef& d = m_cube->m_fields[std::size_t(m_field)];
    const Column* c = m_cube->column(m_field);
    const qint64 code = c && !c->measure ? c->dict.find(name) : -1;
    // In a subset, an existing name still fails when its hidden state is the other one.
    if (code < 0 || (m_subset != All && d.isHidden(std::uint32_t(code)) != (m_subset == HiddenOnly)))
        throw PivotError::invalidCall();
    return m_cube->makeItem(m_field, std::uint32_t(code));
}

} // namespace pivot

/*
 * Reads and changes one item through its cube, holding only the field, the code and a generation.
 * A null handle throws before the cube is touched; the getters then have the cube check the
 * handle, while the setters pass the generation along with the change.
 */
#include "pivot/DataItem.h"

#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

namespace pivot {

DataItem::DataItem(PivotCube* cube, int field, std::uint32_t code, quint64 gen)
    : m_cube(cube), m_field(field), m_code(code), m_gen(gen) {}

bool DataItem::operator==(const DataItem& o) const
{
    return m_cube == o.m_cube && m_field == o.m_field && m_code == o.m_code && m_gen == o.m_gen;
}

QString DataItem::Name() const
{
    if (!m_cube)
        throw PivotError::invalidCall();
    m_cube->checkItem(m_field, m_code, m_gen);
    return m_cube->column(m_field)->dict.value(m_code).name;
}

// Name() comes first because it does the null and generation checks; its result is also the
// fallback when no caption is stored for the code.
QString DataItem::Caption() const
{
    const QString name = Name();
    return m_cube->m_fields[std::size_t(m_field)].captions.value(m_code, name);
}

void DataItem::setCaption(const QString& caption) const
{
    if (!m_cube)
        throw PivotError::invalidCall();
    m_cube->setItemCaption(m_field, m_code, m_gen, caption);
}

bool DataItem::Visible() const
{
    if (!m_cube)
        throw PivotError::invalidCall();
    m_cube->checkItem(m_field, m_code, m_gen);
    return !m_cube->m_fields[std::size_t(m_field)].isHidden(m_code);
}

void DataItem::setVisible(bool visible) const
{
    if (!m_cube)
        throw PivotError::invalidCall();
    m_cube->setItemVisible(m_field, m_code, m_gen, visible);
}

} // namespace pivot

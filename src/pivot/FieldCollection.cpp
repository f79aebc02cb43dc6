/*
 * Gives access to a cube's fields, either all of them or those of one area. It stores no fields
 * itself: each call goes through cube(), which throws once the cube is gone, and reads the cube's
 * current lists, so a count or a position may change between calls. Clear() and Add() work on the
 * whole cube and therefore refuse the handle of a single area.
 */
#include "pivot/FieldCollection.h"

#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

namespace pivot {

FieldCollection::FieldCollection(PivotCube* cube, int kind) : m_cube(cube), m_kind(kind) {}

PivotCube* FieldCollection::cube() const
{
    if (!m_cube)
        throw PivotError::invalidCall();
    return m_cube.data();
}

int FieldCollection::Count() const
{
    PivotCube* c = cube();
    return m_kind == AllFields ? int(c->m_fields.size()) : int(c->area(m_kind).size());
}

Field FieldCollection::Item(int index) const
{
    PivotCube* c = cube();
    if (index < 0 || index >= Count())
        throw PivotError::invalidCall();
    // An area lists indexes into m_fields: with an area of {4, 1}, position 0 is field 4.
    return c->makeField(m_kind == AllFields ? index : c->area(m_kind)[std::size_t(index)]);
}

Field FieldCollection::Item(const QString& name) const
{
    PivotCube* c = cube();
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const int id = m_kind == AllFields ? i : c->area(m_kind)[std::size_t(i)];
        // An exact, case-sensitive match; the first one in the collection's order wins.
        if (c->m_fields[std::size_t(id)].name == name)
            return c->makeField(id);
    }
    throw PivotError::invalidCall();
}

Field FieldCollection::ItemByPosition(int position) const
{
    return Item(position);
}

void FieldCollection::Clear() const
{
    PivotCube* c = cube();
    if (m_kind != AllFields)
        throw PivotError::invalidCall();
    c->clearFields();
}

Field FieldCollection::Add(const QString& name, const QString& caption, int orientation) const
{
    PivotCube* c = cube();
    if (m_kind != AllFields)
        throw PivotError::invalidCall();
    return c->addField(name, caption, orientation);
}

} // namespace pivot

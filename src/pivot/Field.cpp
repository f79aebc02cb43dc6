/*
 * Implements the field handle: getters read the cube's definition of the field, and setters change
 * it there, so every handle to the same field sees the change. Calls that need the cube go through
 * need(), and the generation goes along with the id whenever a definition is looked up. Simple
 * setters store a value and mark the cube dirty, while orientation, position and expansion are
 * handed to the cube whole.
 */
#include "pivot/Field.h"

#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

namespace pivot {

namespace {
// Turns a null or destroyed cube into an invalid-call error, so callers can use the returned
// pointer without a test of their own.
PivotCube* need(const QPointer<PivotCube>& cube)
{
    if (!cube)
        throw PivotError::invalidCall();
    return cube.data();
}
} // namespace

Field::Field(PivotCube* cube, int id, quint64 gen) : m_cube(cube), m_id(id), m_gen(gen) {}

// Unlike the property getters this does not throw: it gives null once the cube is gone, and it
// does not look at the generation.
PivotCube* Field::cube() const
{
    return m_cube.data();
}

bool Field::operator==(const Field& o) const
{
    return m_cube == o.m_cube && m_id == o.m_id && m_gen == o.m_gen;
}

// The reference points into the cube's own definition, so getters copy the member out before
// returning.
const FieldDef& Field::def() const
{
    return need(m_cube)->fieldDef(m_id, m_gen);
}

// Plain definition properties: store, and mark the cube dirty when the value changes.
#define LUMETRA_FIELD_PROPERTY(type, name, member, kind)                   \
    type Field::name() const { return def().member; }                      \
    void Field::set##name(const type& v) const                             \
    {                                                                      \
        FieldDef& d = need(m_cube)->fieldDef(m_id, m_gen);                 \
        if (d.member == v)                                                 \
            return;                                                        \
        d.member = v;                                                      \
        m_cube->markDirty(kind);                                           \
    }

// Same as above for int and bool, which are passed by value. An equal value returns early in both
// forms, so setting what is already there does not dirty the cube.
#define LUMETRA_FIELD_PROPERTY_V(type, name, member, kind)                 \
    type Field::name() const { return def().member; }                      \
    void Field::set##name(type v) const                                    \
    {                                                                      \
        FieldDef& d = need(m_cube)->fieldDef(m_id, m_gen);                 \
        if (d.member == v)                                                 \
            return;                                                        \
        d.member = v;                                                      \
        m_cube->markDirty(kind);                                           \
    }

// Width is the one property here that marks only the look as changed; the others mark the layout.
LUMETRA_FIELD_PROPERTY(QString, Caption, caption, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY(QString, VarName, varName, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY_V(bool, Visible, visible, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY_V(int, Width, width, PivotCube::LookChanged)
LUMETRA_FIELD_PROPERTY_V(bool, GroupFooterVisible, footerVisible, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY(QString, GroupFooterCaption, footerCaption, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY_V(int, RankStyle, rankStyle, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY_V(int, RankOn, rankOn, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY_V(int, AggregateFunc, aggregateFunc, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY(QString, NumberFormat, numberFormat, PivotCube::LayoutChanged)
LUMETRA_FIELD_PROPERTY_V(int, DisplayAs, displayAs, PivotCube::LayoutChanged)

#undef LUMETRA_FIELD_PROPERTY
#undef LUMETRA_FIELD_PROPERTY_V

QString Field::Name() const { return def().name; }

void Field::setName(const QString& v) const
{
    PivotCube* c = need(m_cube);
    FieldDef& d = c->fieldDef(m_id, m_gen);
    if (d.name == v)
        return;
    d.name = v;
    // Called after the new name is stored, so the cube sees the new definition. It is told which
    // field changed, instead of the plain markDirty() of the simple properties.
    c->fieldDefinitionChanged(m_id);
}

bool Field::Calculated() const { return def().calculated; }

void Field::setCalculated(bool v) const
{
    PivotCube* c = need(m_cube);
    FieldDef& d = c->fieldDef(m_id, m_gen);
    if (d.calculated == v)
        return;
    d.calculated = v;
    c->fieldDefinitionChanged(m_id);
}

int Field::Orientation() const { return def().orientation; }
// The cube makes this change itself, so the definition is not written here; setPosition() and
// setExpanded() work the same way.
void Field::setOrientation(int v) const { need(m_cube)->setFieldOrientation(m_id, m_gen, v); }
int Field::Position() const
{
    // Called only for its checks: positionOf() takes no generation, and m_cube is dereferenced on
    // the next line.
    def();
    return m_cube->positionOf(m_id);
}
void Field::setPosition(int v) const { need(m_cube)->setFieldPosition(m_id, m_gen, v); }
bool Field::Expanded() const { return def().expanded; }
void Field::setExpanded(bool v) const { need(m_cube)->setFieldExpanded(m_id, m_gen, v); }

int Field::SortType() const { return def().sortType; }
void Field::setSortType(int v) const
{
    PivotCube* c = need(m_cube);
    FieldDef& d = c->fieldDef(m_id, m_gen);
    if (d.sortType == v)
        return;
    d.sortType = v;
    // Besides the layout, the field's item order is invalidated, since it depends on the sort
    // type; setDataType() does the same.
    c->invalidateItemOrder(m_id);
    c->markDirty(PivotCube::LayoutChanged);
}

int Field::DataType() const { return def().dataType; }
void Field::setDataType(int v) const
{
    PivotCube* c = need(m_cube);
    FieldDef& d = c->fieldDef(m_id, m_gen);
    if (d.dataType == v)
        return;
    d.dataType = v;
    c->invalidateItemOrder(m_id);
    c->markDirty(PivotCube::LayoutChanged);
}

// A data field with no entry reads as 0, the same as one stored as 0.
int Field::GroupFooterType(const QString& dataVarName) const { return def().footerType.value(dataVarName, 0); }

void Field::setGroupFooterType(const QString& dataVarName, int v) const
{
    PivotCube* c = need(m_cube);
    FieldDef& d = c->fieldDef(m_id, m_gen);
    // The contains() test tells a stored 0 from a missing entry. Setting 0 for a new name finds
    // value() equal to 0 but no entry, so it is inserted and the cube marked dirty; setting 0
    // again returns here.
    if (d.footerType.value(dataVarName, 0) == v && d.footerType.contains(dataVarName))
        return;
    d.footerType.insert(dataVarName, v);
    c->markDirty(PivotCube::LayoutChanged);
}

QString Field::GroupFooterExpression(const QString& dataVarName) const
{
    return def().footerExpression.value(dataVarName);
}

void Field::setGroupFooterExpression(const QString& dataVarName, const QString& v) const
{
    PivotCube* c = need(m_cube);
    FieldDef& d = c->fieldDef(m_id, m_gen);
    // There is no test for an equal value, so storing the same expression again still notifies the
    // cube.
    d.footerExpression.insert(dataVarName, v);
    c->footerExpressionChanged(m_id, dataVarName);
}

ItemCollection Field::DataItems() const
{
    // Run for its checks, so that a null handle throws here and not when the collection is used.
    // The three collections differ only in the filter they are given.
    def();
    return ItemCollection(m_cube.data(), m_id, m_gen, ItemCollection::All);
}

ItemCollection Field::HiddenItems() const
{
    def();
    return ItemCollection(m_cube.data(), m_id, m_gen, ItemCollection::HiddenOnly);
}

ItemCollection Field::VisibleItems() const
{
    def();
    return ItemCollection(m_cube.data(), m_id, m_gen, ItemCollection::VisibleOnly);
}

} // namespace pivot

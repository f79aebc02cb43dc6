/*
 * Keeps a pivot table's fact rows, field layout and item settings, and turns them into a grid of
 * headings and cells on demand. Setters and data calls record what changed through markDirty or
 * markStale; the read methods go through result(), which recomputes first when that is due. A
 * recompute plans the needed aggregates, reuses or rebuilds the cached groups, merges or filters
 * them, builds both axes and then runs calculated fields, footers and percentages in that order.
 * Field and item handles carry a generation number that is checked on use, and a suppression
 * counter silences events while it is above zero.
 */
#include "pivot/PivotCube.h"

#include "pivot/Aggregator.h"
#include "pivot/CubeFetcher.h"
#include "pivot/CubeFile.h"
#include "pivot/DataItem.h"
#include "pivot/DecimalSum.h"
#include "pivot/Formula.h"
#include "pivot/PivotError.h"
#include "pivot/ResultBuilder.h"

#include <QCollator>
#include <QLocale>

#include "platform/ShownLine.h"
#include "platform/VbFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace pivot {

namespace {

// Called by each constructor, but the work sits in the initializer of a function-local static, so
// it runs once per process, also when two threads construct cubes at the same moment. Qt refuses a
// second converter for the same pair of types.
void registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<DataItem>();
        qRegisterMetaType<Field>();
        qRegisterMetaType<FieldCollection>();
        qRegisterMetaType<ItemCollection>();
        // A PivotError from Caption() becomes a null string here, so that converting a QVariant to
        // text does not throw through Qt's conversion code.
        QMetaType::registerConverter<DataItem, QString>([](const DataItem& i) {
            try {
                return i.Caption();
            } catch (const PivotError&) {
                return QString();
            }
        });
        return true;
    }();
    Q_UNUSED(done);
}

// Well under the machine's memory, so that a file from anywhere cannot take what the rest of the program needs.
std::size_t defaultLoadMemoryLimit()
{
    // sysconf gives -1 for a value it does not know; the limit then starts from 1 GiB instead of a
    // quarter of the memory. The cap of 4 GiB applies to both: 8 GiB of memory give 2 GiB, 64 GiB
    // would give 16 and are cut to 4.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    const std::size_t quarter = pages > 0 && size > 0 ? std::size_t(pages) * std::size_t(size) / 4 : std::size_t(1) << 30;
    return std::min(quarter, std::size_t(4) << 30);
}

// With these defaults the floor decides up to a file of 1 MiB (1 MiB * 64 = 64 MiB); above that
// the budget grows with the file. loadBudget combines the two.
constexpr std::size_t kDefaultLoadRatio = 64;
constexpr std::size_t kDefaultLoadFloor = std::size_t(64) << 20;

// Settings of the process, shared by its cubes and atomic because loads may run on different
// threads. Zero means not set: the readers then take the default, so writing zero goes back to it.
std::atomic<std::size_t> g_loadMemoryLimit{0};
std::atomic<std::size_t> g_loadRatio{0};
std::atomic<std::size_t> g_loadFloor{0};

[[noreturn]] void invalid()
{
    throw PivotError::invalidCall();
}

} // namespace

PivotCube::PivotCube(QObject* parent)
    : QObject(parent)
{
    registerTypes();
// The fonts go through their setters rather than straight into the members, because the setter
// also connects the font's changed signal to the cube. The old pointer is null at this point,
// which the setter tests before it disconnects.
#define LUMETRA_INIT_FONT(name) set##name(QSharedPointer<PivotFont>::create());
    LUMETRA_PIVOT_FONTS(LUMETRA_INIT_FONT)
#undef LUMETRA_INIT_FONT
}

// ---- plain properties -------------------------------------------------------------------------

#define LUMETRA_DEFINE_PROPERTY(type, name, def, group) \
    void PivotCube::set##name(const type& v)             \
    {                                                    \
        if (m_##name == v)                               \
            return;                                      \
        m_##name = v;                                    \
        emit changed(LookChanged, m_suppressDepth > 0);  \
    }
// A generated setter returns without a signal when the value stays the same. Otherwise it emits
// LookChanged itself and leaves m_dirty alone, so a property change asks for a repaint and not for
// a recompute.
LUMETRA_PIVOT_PROPERTIES(LUMETRA_DEFINE_PROPERTY)
#undef LUMETRA_DEFINE_PROPERTY

#define LUMETRA_DEFINE_FONT(name)                                                                   \
    void PivotCube::set##name(const QSharedPointer<PivotFont>& f)                                  \
    {                                                                                               \
        if (m_##name)                                                                               \
            disconnect(m_##name.data(), nullptr, this, nullptr);                                    \
        m_##name = f ? f : QSharedPointer<PivotFont>::create();                                     \
        connect(m_##name.data(), &PivotFont::changed, this,                                         \
                [this] { emit changed(LookChanged, m_suppressDepth > 0); }, Qt::DirectConnection); \
        emit changed(LookChanged, m_suppressDepth > 0);                                             \
    }
LUMETRA_PIVOT_FONTS(LUMETRA_DEFINE_FONT)
#undef LUMETRA_DEFINE_FONT

void PivotCube::setAutoDataRefresh(bool v)
{
    // m_dynamic stands for a fetch that is still owed. fetchDynamic clears it first, so switching
    // the flag off and on again does not repeat the fetch. Layout changes made while the flag was
    // off are still held in m_dirty, and the next result() computes them, since recomputeDue reads
    // this flag.
    m_autoDataRefresh = v;
    if (v && m_dynamic)
        fetchDynamic(true);
}

// ---- fields ----------------------------------------------------------------------------------

void PivotCube::checkField(int id, quint64 gen) const
{
    // The id alone does not identify a field: after clearFields or a successful Load, id 2 may be
    // another field. Both raise m_fieldGen, so a handle from before them fails here even when its
    // id is in range. addField leaves the number alone, and older handles stay good.
    if (gen != m_fieldGen || id < 0 || std::size_t(id) >= m_fields.size())
        invalid();
}

// The reference points into m_fields, so it must not be kept across addField, whose push_back can
// move the elements.
FieldDef& PivotCube::fieldDef(int id, quint64 gen)
{
    checkField(id, gen);
    return m_fields[std::size_t(id)];
}

// Relies on the rule that a field's id stands in exactly one list of m_areas, the one of its
// orientation. addField, moveField and clearFields keep the lists and the orientation in step. The
// id must be in range already.
int PivotCube::positionOf(int id) const
{
    const auto& a = m_areas[m_fields[std::size_t(id)].orientation];
    return int(std::find(a.begin(), a.end(), id) - a.begin());
}

// The position counts places after the field has been taken out of its old list. That is why the
// clamp follows the erase: when both areas are the same list, its size has just dropped by one.
// Callers check the id and the orientation, since both are used as indexes here.
void PivotCube::moveField(int id, int orientation, int position)
{
    FieldDef& d = m_fields[std::size_t(id)];
    auto& from = m_areas[d.orientation];
    from.erase(std::find(from.begin(), from.end(), id));
    auto& to = m_areas[orientation];
    position = std::clamp(position, 0, int(to.size()));
    to.insert(to.begin() + position, id);
    d.orientation = orientation;
    markDirty(LayoutChanged);
}

void PivotCube::setFieldOrientation(int id, quint64 gen, int orientation)
{
    FieldDef& d = fieldDef(id, gen);
    // The range is tested before anything else because the orientation indexes m_areas. Setting
    // the orientation a field has already then returns early, without a signal and with its place
    // in the area kept; a real move appends it to the end of the new area.
    if (orientation < Hidden || orientation > PageArea)
        invalid();
    if (orientation == d.orientation)
        return;
    // The role is fixed at declaration: measures go only to the data area (or hidden), dimensions never.
    if (d.measure ? (orientation != DataArea && orientation != Hidden) : orientation == DataArea)
        invalid();
    moveField(id, orientation, int(m_areas[orientation].size()));
}

void PivotCube::setFieldPosition(int id, quint64 gen, int position)
{
    FieldDef& d = fieldDef(id, gen);
    const auto& a = m_areas[d.orientation];
    // The field itself is in the list, so the size is at least 1 and the upper bound at least 0,
    // as std::clamp requires. In an area of three fields, position 9 becomes 2; if the field is
    // there already, nothing is marked.
    const int target = std::clamp(position, 0, int(a.size()) - 1);
    if (target == positionOf(id))
        return;
    auto& area = m_areas[d.orientation];
    area.erase(std::find(area.begin(), area.end(), id));
    area.insert(area.begin() + target, id);
    markDirty(LayoutChanged);
}

void PivotCube::setFieldExpanded(int id, quint64 gen, bool expanded)
{
    FieldDef& d = fieldDef(id, gen);
    // Writing the field's flag drops its per-heading overrides, even when the value stays; a write that
    // neither changes the flag nor drops an override changes nothing and marks nothing.
    bool dropped = false;
    // The stored pair starts with the field's id, written by setExpandOverride, so the overrides
    // of one field are found without parsing their keys. erase hands back the next iterator, hence
    // the increment in the other branch alone.
    for (auto it = m_expandOverrides.begin(); it != m_expandOverrides.end();) {
        if (it.value().first == id) {
            it = m_expandOverrides.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (!dropped && d.expanded == expanded)
        return;
    d.expanded = expanded;
    markDirty(LayoutChanged);
}

// Drops fields, rows and what was derived from them. m_itemOrder and m_itemRank are emptied
// together with m_fields because markStale walks m_itemOrder and uses the positions as field ids.
// Raising both generations makes the handles given out earlier fail their check. The last result
// stays until the next read, which replaces it because the cube is stale.
void PivotCube::clearFields()
{
    m_fields.clear();
    for (auto& a : m_areas)
        a.clear();
    m_data.reset();
    m_cache.reset();
    m_itemOrder.clear();
    m_itemRank.clear();
    m_expandOverrides.clear();
    ++m_fieldGen;
    ++m_itemGen;
    markStale();
}

// Declares a field and returns its handle. The id is the index in m_fields and stays the same when
// the field moves between areas. Declaring it in the data area makes it a measure for good, with
// aggregate code 0 (Sum); other fields are dimensions with -1. m_itemOrder and m_itemRank get one
// entry here because they are indexed by the same id.
Field PivotCube::addField(const QString& name, const QString& caption, int orientation)
{
    if (orientation < Hidden || orientation > PageArea)
        invalid();
    if (m_fields.size() >= 1024)
        invalid();
    FieldDef d;
    d.name = name;
    d.caption = caption;
    d.orientation = orientation;
    d.measure = orientation == DataArea;
    d.dataType = d.measure ? 2 : 1;
    d.aggregateFunc = d.measure ? 0 : -1;
    const int id = int(m_fields.size());
    m_fields.push_back(std::move(d));
    m_areas[orientation].push_back(id);
    m_itemOrder.emplace_back();
    m_itemRank.emplace_back();
    // mutableData is called only when rows exist, and then at most detaches them. Without this
    // test it would create the data from m_fields, which holds the new field by now, and the
    // push_back below would add a second column for it.
    if (m_data) {
        // Rows already held get a null value in the new column until the next fetch.
        CubeData& data = mutableData();
        // The new column is filled to data.rows entries, since the columns are parallel and
        // appendRecord adds one entry to each. A measure gets nulls; a dimension gets one
        // dictionary item, the null value, with its code repeated for the rows.
        Column c;
        c.measure = m_fields.back().measure;
        if (c.measure) {
            c.values.fillNull(data.rows);
        } else {
            const std::uint32_t code = c.dict.intern(DictValue{});
            c.codes.fill(data.rows, code);
        }
        data.columns.push_back(std::move(c));
        ++m_itemGen;
        markStale();
    } else {
        markDirty(LayoutChanged);
    }
    return makeField(id);
}

// Called when a field's definition has changed. A calculated measure keeps its expression in its
// name, which is parsed here just to report an error at once. The cube is marked before the parse,
// so a bad expression that throws still counts as a change, and evaluateCalculated later gives the
// field's cells a syntax error.
void PivotCube::fieldDefinitionChanged(int id)
{
    markDirty(LayoutChanged);
    const FieldDef& d = m_fields[std::size_t(id)];
    if (!d.calculated || !d.measure)
        return;
    const Formula f = Formula::parse(d.name, false);
    if (!f.ok())
        throw PivotError::formula(f.error());
}

// As for a calculated field, the change is marked before the text is checked. The expression is
// stored per data field under that field's variable name; an empty one is accepted without a
// parse. Passing true to the parser is what sets footer expressions apart from calculated fields,
// which are parsed with false.
void PivotCube::footerExpressionChanged(int id, const QString& dataVarName)
{
    markDirty(LayoutChanged);
    const QString text = m_fields[std::size_t(id)].footerExpression.value(dataVarName);
    if (text.isEmpty())
        return;
    const Formula f = Formula::parse(text, true);
    if (!f.ok())
        throw PivotError::formula(f.error());
}

// Searches in declaration order, ignoring case, so of two fields with the same variable name the
// one declared first is found. A field without a variable name is passed over, and an empty
// argument therefore finds nothing and gives -1.
int PivotCube::fieldByVarName(const QString& varName) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (!m_fields[i].varName.isEmpty() && m_fields[i].varName.compare(varName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Null when the cube has no data or the data has no column of that index. The pointer leads into
// m_data and must not be kept across a call that may replace or detach the data, such as AddRow or
// a fetch.
const Column* PivotCube::column(int field) const
{
    if (!m_data || std::size_t(field) >= m_data->columns.size())
        return nullptr;
    return &m_data->columns[std::size_t(field)];
}

// The order, the ranks and the visible and hidden lists are dropped together, since the last three
// are derived from the order. itemOrder recognizes an outdated list by its length alone, so a
// change of the sort that leaves the number of items the same takes effect only through this call.
void PivotCube::invalidateItemOrder(int field)
{
    m_fields[std::size_t(field)].subsetsValid = false;
    m_itemOrder[std::size_t(field)].clear();
    m_itemRank[std::size_t(field)].clear();
}

namespace {

// What of a text the collation reads: as much as a line shows of it (a surrogate pair is never split). Ordering a
// field's items so costs the same however long its texts are; texts alike that far are told apart by code points.
QStringView collatedPart(const QString& text)
{
    // A text within the limit is passed on whole. The last unit is looked at only when the text
    // was cut, so an empty text never reaches at().
    qsizetype n = std::min(text.size(), platform::ShownLine::Maximo);
    if (n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return QStringView(text).left(n);
}

} // namespace

// Returns the dictionary codes of a field in display order and fills m_itemRank along the way. The
// list is built on the first call and kept while its length matches the dictionary. For a measure
// or without data the count is 0, which matches a cleared list and returns before the null column
// pointer is used.
const std::vector<std::uint32_t>& PivotCube::itemOrder(int field)
{
    auto& order = m_itemOrder[std::size_t(field)];
    const Column* c = column(field);
    const std::uint32_t n = c && !c->measure ? c->dict.size() : 0;
    if (order.size() == n)
        return order;
    const FieldDef& d = m_fields[std::size_t(field)];
    const Dictionary& dict = c->dict;
    // Sort key per item: kind, then number or text.
    struct Key {
        int kind;
        double num;
        const QString* text;
    };
    std::vector<Key> keys(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const DictValue& v = dict.value(i);
        Key k{int(v.kind()), v.num, &v.name};
        double parsed = 0;
        // A text that reads as a number joins the numbers when the field asks for it, so \"9\"
        // comes before \"10\"; as texts their order would be the reverse. A text that does not
        // parse keeps its own kind and is ordered among the texts.
        if (v.kind() == ItemKind::Text && d.numericText() && values::parseCNumber(v.name, &parsed)) {
            k.kind = int(ItemKind::Number);
            k.num = parsed;
        }
        keys[i] = k;
    }
    QCollator collator{QLocale()};
    collator.setNumericMode(false);
    // Large dictionaries compare precomputed collation keys instead of collating each comparison.
    std::vector<QCollatorSortKey> sortKeys;
    // Maps an item to its entry in sortKeys, which holds keys for texts alone; -1 stands for none.
    // The comparison reaches the keys only after both kinds were found to be Text, so if one item
    // has a key, the other has one too.
    std::vector<int> keyOf(n, -1);
    if (n > 512) {
        for (std::uint32_t i = 0; i < n; ++i) {
            if (keys[i].kind == int(ItemKind::Text)) {
                keyOf[i] = int(sortKeys.size());
                sortKeys.push_back(collator.sortKey(collatedPart(*keys[i].text).toString()));
            }
        }
    }
    order.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        order[i] = i;
    // Kinds are compared first, then numbers or collated texts, and what is still equal is settled
    // by the name. With numeric texts, \"1\" and \"1.0\" both have the number 1, and the name
    // decides their order.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        if (x.kind != y.kind)
            return x.kind < y.kind;
        if (x.kind == int(ItemKind::Text)) {
            const int c = keyOf[a] >= 0 ? sortKeys[std::size_t(keyOf[a])].compare(sortKeys[std::size_t(keyOf[b])])
                                        : collator.compare(collatedPart(*x.text), collatedPart(*y.text));
            if (c != 0)
                return c < 0;
            return *x.text < *y.text;   // distinct texts never tie
        }
        if (x.num != y.num)
            return x.num < y.num;
        return *x.text < *y.text;
    });
    // Reversing the whole list turns the order of the kinds round as well: a kind that comes first
    // in ascending order comes last in descending order.
    if (d.descending())
        std::reverse(order.begin(), order.end());
    auto& rank = m_itemRank[std::size_t(field)];
    // The rank is the inverse of the order: order {2, 0, 1} gives rank[2] = 0, rank[0] = 1 and
    // rank[1] = 2. Axis layouts compare items by rank, which is an array read in place of a
    // collation.
    rank.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        rank[order[i]] = i;
    return order;
}

// Splits the display order into visible and hidden items, both keeping that order, and keeps the
// two lists in the field until subsetsValid is cleared. A change of visibility clears that flag
// alone, so the sorted order survives it and the split is just one pass over it.
const std::vector<std::uint32_t>& PivotCube::itemSubset(int field, bool hidden)
{
    const std::vector<std::uint32_t>& order = itemOrder(field);
    FieldDef& d = m_fields[std::size_t(field)];
    if (!d.subsetsValid) {
        d.visibleOrder.clear();
        d.hiddenOrder.clear();
        for (std::uint32_t code : order)
            (d.isHidden(code) ? d.hiddenOrder : d.visibleOrder).push_back(code);
        d.subsetsValid = true;
    }
    return hidden ? d.hiddenOrder : d.visibleOrder;
}

// itemOrder is called for its side effect of filling the ranks. axisLayout keeps the address of
// the returned vector, so the ranks must stay in place until the recompute has built its axes.
const std::vector<std::uint32_t>& PivotCube::itemRank(int field)
{
    itemOrder(field);
    return m_itemRank[std::size_t(field)];
}

// ---- items -----------------------------------------------------------------------------------

void PivotCube::checkItem(int field, std::uint32_t code, quint64 gen) const
{
    // An item is named by a field index and a dictionary code, and codes belong to one dictionary.
    // m_itemGen goes up with appended rows, a fetch, a load and cleared fields, so an item handle
    // from before any of these is refused even if its code is still in range.
    if (gen != m_itemGen || field < 0 || std::size_t(field) >= m_fields.size())
        invalid();
    const Column* c = column(field);
    if (!c || c->measure || code >= c->dict.size())
        invalid();
}

void PivotCube::setItemVisible(int field, std::uint32_t code, quint64 gen, bool visible)
{
    checkItem(field, code, gen);
    FieldDef& d = m_fields[std::size_t(field)];
    if (!d.isHidden(code) == visible)
        return;
    // The flags grow to the dictionary's size when the first item needs one; new entries are
    // visible. hiddenCount must equal the number of flags set, because planAggregation uses a
    // count of zero to leave the filter out altogether.
    if (d.hidden.size() <= code)
        d.hidden.resize(column(field)->dict.size(), 0);
    d.hidden[code] = visible ? 0 : 1;
    d.hiddenCount += visible ? -1 : 1;
    d.subsetsValid = false;
    markDirty(FilterChanged);
    filterChanged();
}

// Sets the visibility of a field's items in one go; entry k is for the k-th item in display order,
// not for code k. If the list is shorter than the order, the remaining items keep their state, and
// surplus entries are ignored. The batch causes one change signal and at most one Filter event,
// and none if no item changed.
void PivotCube::setItemsVisible(int field, quint64 fieldGen, const std::vector<bool>& visibleInOrder)
{
    FieldDef& d = fieldDef(field, fieldGen);
    const Column* c = column(field);
    if (!c || c->measure)
        return;
    const std::vector<std::uint32_t>& order = itemOrder(field);
    const std::size_t n = std::min(order.size(), visibleInOrder.size());
    bool any = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t code = order[k];
        // One side says hidden and the other visible, so being different means the item is already
        // as asked: hidden false and wanted visible true is no change.
        if (d.isHidden(code) != visibleInOrder[k])
            continue;
        if (d.hidden.size() <= code)
            d.hidden.resize(c->dict.size(), 0);
        d.hidden[code] = visibleInOrder[k] ? 0 : 1;
        d.hiddenCount += visibleInOrder[k] ? -1 : 1;
        any = true;
    }
    if (!any)
        return;
    d.subsetsValid = false;
    markDirty(FilterChanged);
    filterChanged();
}

void PivotCube::setItemCaption(int field, std::uint32_t code, quint64 gen, const QString& caption)
{
    checkItem(field, code, gen);
    FieldDef& d = m_fields[std::size_t(field)];
    // Setting an item's own name as its caption removes the stored caption instead of keeping a
    // copy, so the captions map holds just the items that really differ.
    if (caption == column(field)->dict.value(code).name)
        d.captions.remove(code);
    else
        d.captions.insert(code, caption);
    markDirty(LayoutChanged);
}

// ---- data ------------------------------------------------------------------------------------

CubeData& PivotCube::mutableData()
{
    // The one way to data that may be written. Without data it creates an empty column per field,
    // a measure or a dimension as declared. Otherwise it copies the data first if another owner
    // shares it or it came from a file. The copy has a new address, which also keeps the cached
    // groups from matching it.
    if (!m_data) {
        m_data = std::make_shared<CubeData>();
        for (const FieldDef& d : m_fields) {
            Column c;
            c.measure = d.measure;
            m_data->columns.push_back(std::move(c));
        }
    } else if (m_data.use_count() > 1 || m_data->fromFile) {
        // Detach from data shared with other cubes or with later loads of the same file.
        auto copy = std::make_shared<CubeData>(*m_data);
        // Cleared on the copy so that the next write finds private data and appends in place; left
        // set, each further AddRow would copy the rows again.
        copy->fromFile = false;
        m_data = std::move(copy);
    }
    return *m_data;
}

// Makes room for the given number of rows without adding one. As it goes through mutableData, it
// also detaches shared data, and the reserved room is then in the copy that later appends write
// to.
void PivotCube::reserveRows(std::size_t rows)
{
    CubeData& data = mutableData();
    for (Column& c : data.columns) {
        if (c.measure)
            c.values.reserve(rows);
        else
            c.codes.reserve(rows);
    }
}

// Appends one record, with one value per field in declaration order; the callers have checked its
// length, because it is indexed here without a test. A calculated measure takes a null whatever
// the record holds in its place, which keeps its column as long as the others.
void PivotCube::appendRecord(CubeData& data, const QVariantList& record)
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Column& c = data.columns[i];
        if (c.measure) {
            MeasureColumn::Kind kind;
            const double v = m_fields[i].calculated ? 0.0 : values::toMeasure(record[int(i)], &kind);
            c.values.push(v, m_fields[i].calculated ? MeasureColumn::Kind::Null : kind);
        } else {
            // The dictionary's size before the lookup tells whether the value was new: a new item
            // gets the next free code, which equals the old size. Pending settings need a look
            // only in that case.
            const std::uint32_t before = c.dict.size();
            const QVariant& v = record[int(i)];
            // Whole numbers and texts, the usual kinds, are looked up as they stand in the variant.
            std::uint32_t code;
            switch (values::plainType(v)) {
            case QMetaType::Int: code = c.dict.internInteger(*static_cast<const int*>(v.constData())); break;
            case QMetaType::LongLong:
                code = c.dict.internInteger(*static_cast<const qlonglong*>(v.constData()));
                break;
            case QMetaType::QString: code = c.dict.internText(*static_cast<const QString*>(v.constData())); break;
            default: {
                // The less usual integer types go through the same lookup as int and long long, so
                // a 5 stored as a short lands on the item of a 5 stored as an int. Nulls of these
                // types and the remaining types are turned into a DictValue first.
                const int type = v.metaType().id();
                const bool whole = (type == QMetaType::UInt || type == QMetaType::Short || type == QMetaType::UShort)
                                   && !v.isNull();
                code = whole ? c.dict.internInteger(v.toLongLong()) : c.dict.intern(values::toDictValue(v));
                break;
            }
            }
            c.codes.push(code);
            FieldDef& d = m_fields[i];
            if (code == before && (!d.pendingHidden.isEmpty() || !d.pendingCaptions.isEmpty()))
                adoptPendingItem(d, code, c.dict.value(code).name);
        }
    }
    // Counted after the columns have their value, so that rows tells how many entries the columns
    // hold.
    ++data.rows;
}

// Applies settings that were recorded by name before the item existed, as adoptFetched does when a
// fetch brings no data. The code has just been created, so it is not hidden yet and the count can
// go up by one without a test. What has been applied leaves the pending lists.
void PivotCube::adoptPendingItem(FieldDef& d, std::uint32_t code, const QString& name)
{
    if (d.pendingHidden.removeAll(name) > 0) {
        if (d.hidden.size() <= code)
            d.hidden.resize(code + 1, 0);
        d.hidden[code] = 1;
        ++d.hiddenCount;
        d.subsetsValid = false;
    }
    const auto it = d.pendingCaptions.constFind(name);
    if (it != d.pendingCaptions.constEnd()) {
        d.captions.insert(code, it.value());
        d.pendingCaptions.erase(it);
    }
}

// Appends one row. The record must have one value per field, and the row count stays within a
// signed 32-bit number; both are tested before the data is touched. Item handles become invalid
// with the append, so they have to be fetched anew afterwards.
void PivotCube::AddRow(const QVariantList& record)
{
    if (std::size_t(record.size()) != m_fields.size() || m_fields.empty())
        invalid();
    if (m_data && m_data->rows >= std::size_t(std::numeric_limits<qint32>::max()))
        invalid();
    appendRecord(mutableData(), record);
    ++m_itemGen;
    markStale();
}

// Appends many rows at the cost of one detach and one change signal, where AddRow has both per
// row. The 32-bit row limit is checked against the sum of present and new rows, also ahead of the
// first append.
void PivotCube::AddRowEx(const QVariantList& records)
{
    if (m_fields.empty())
        invalid();
    // Check every record first so that a bad one appends nothing.
    // Records are read in place (a QVariant holding a list hands it out without a copy).
    const auto recordOf = [](const QVariant& r) -> const QVariantList& {
        // The cast is valid only for a variant that holds a QVariantList. In the loop below the
        // type test stands first in the condition, so the cast is not reached for another type;
        // the append loop runs after the whole list has passed.
        return *static_cast<const QVariantList*>(r.constData());
    };
    for (const QVariant& r : records) {
        if (r.metaType().id() != QMetaType::QVariantList || std::size_t(recordOf(r).size()) != m_fields.size())
            invalid();
    }
    const std::size_t have = m_data ? m_data->rows : 0;
    if (have + std::size_t(records.size()) > std::size_t(std::numeric_limits<qint32>::max()))
        invalid();
    CubeData& data = mutableData();
    for (const QVariant& r : records)
        appendRecord(data, recordOf(r));
    ++m_itemGen;
    markStale();
}

// ---- cube file -------------------------------------------------------------------------------

bool PivotCube::Load(const QString& file)
{
    // Load never throws: a machine without the memory the file needs is a status of its own.
    LoadStatus status = LoadStatus::Malformed;
    try {
        // Errors during reading end up as a status: a failed allocation as OutOfMemory, other
        // exceptions as Malformed. The status is then also what decides whether the steps below
        // take over the loaded fields.
        status = CubeFile::load(*this, file);
    } catch (const std::bad_alloc&) {
        status = LoadStatus::OutOfMemory;
    } catch (...) {
        status = LoadStatus::Malformed;
    }
    if (status == LoadStatus::Ok) {
        // The lists allocate and the fetch can run short of memory, hence a second try block.
        // m_itemOrder and m_itemRank are sized to the loaded fields before markStale, which walks
        // the first and reaches into m_fields by its positions. fetchDynamic gets false because
        // LoadCompleted is emitted at the end of this method anyway.
        try {
            ++m_fieldGen;
            ++m_itemGen;
            m_expandOverrides.clear();
            m_itemOrder.assign(m_fields.size(), {});
            m_itemRank.assign(m_fields.size(), {});
            m_cache.reset();
            m_result.reset();
            markStale();
            if (m_dynamic && m_autoDataRefresh)
                fetchDynamic(false);
        } catch (const std::bad_alloc&) {
            status = LoadStatus::OutOfMemory;
        }
    }
    // The status is stored before the signal, so a listener can read it. LoadCompleted is emitted
    // after a failed load too; it says that the attempt is over, not that it succeeded.
    m_lastLoadStatus = status;
    if (m_suppressDepth == 0)
        emit LoadCompleted();
    return status == LoadStatus::Ok;
}

QString PivotCube::loadStatusText(LoadStatus status)
{
    switch (status) {
    case LoadStatus::Ok: return QString();
    case LoadStatus::NotACube: return QStringLiteral("the file is not a cube file");
    case LoadStatus::FutureVersion: return QStringLiteral("the file was written by a newer program");
    case LoadStatus::Authentication: return QStringLiteral("the password does not match or the file was altered");
    case LoadStatus::Truncated: return QStringLiteral("the file is incomplete");
    case LoadStatus::Io: return QStringLiteral("the file could not be read");
    case LoadStatus::TooLarge: return QStringLiteral("the file needs more memory than the load limits allow");
    case LoadStatus::OutOfMemory: return QStringLiteral("there is not enough memory to load the file");
    // Shares the return after the switch, which also serves a value outside the enumeration.
    // Leaving out a default label lets the compiler point at a status added later without a text.
    case LoadStatus::Malformed: break;
    }
    return QStringLiteral("the file is damaged");
}

void PivotCube::setLoadMemoryLimit(std::size_t bytes)
{
    g_loadMemoryLimit = bytes;
}

std::size_t PivotCube::loadMemoryLimit()
{
    // The atomic is read once into a local, so the test and the returned value agree even if
    // another thread sets the limit in between.
    const std::size_t set = g_loadMemoryLimit;
    return set ? set : defaultLoadMemoryLimit();
}

void PivotCube::setLoadExpansion(std::size_t ratio, std::size_t floorBytes)
{
    g_loadRatio = ratio;
    g_loadFloor = floorBytes;
}

std::size_t PivotCube::loadExpansionRatio()
{
    const std::size_t set = g_loadRatio;
    // A ratio of 1 is raised to 2; zero, meaning not set, gives the default.
    return set ? std::max<std::size_t>(set, 2) : kDefaultLoadRatio;
}

// Tells how much memory a file of the given size may take: its size times the ratio, at least the
// floor, at most the memory limit. With the default ratio and floor and a limit of 2 GiB, a file
// of 100 KiB gets 64 MiB, one of 10 MiB gets 640 MiB and one of 100 MiB gets 2 GiB.
std::size_t PivotCube::loadBudget(quint64 fileBytes)
{
    const std::size_t floor = g_loadFloor ? std::size_t(g_loadFloor) : kDefaultLoadFloor;
    const std::size_t ratio = loadExpansionRatio();
    // Compared by division, since the product itself could wrap round to a small number; a file
    // that large counts as the largest size, and the limit then decides.
    const std::size_t scaled = fileBytes > std::numeric_limits<std::size_t>::max() / ratio ? std::numeric_limits<std::size_t>::max()
                                                                                              : std::size_t(fileBytes) * ratio;
    return std::min(loadMemoryLimit(), std::max(floor, scaled));
}

bool PivotCube::Save(const QString& file, int* options)
{
    // The option must point to 2 or 3; null and other values throw before the file is touched. It
    // selects the last argument of CubeFile::save, true for 3 and false for 2.
    if (!options || (*options != 2 && *options != 3))
        invalid();
    CubeFile::save(*this, file, *options == 3);
    return true;
}

// ---- data fetch ------------------------------------------------------------------------------

void PivotCube::RefreshData()
{
    // Exceptions of the fetch pass through to the caller, and LoadCompleted is then not emitted.
    // fetchDynamic is the counterpart that stores the error text instead.
    fetchRows();
    if (m_suppressDepth == 0)
        emit LoadCompleted();
}

void PivotCube::fetchRows()
{
    // The fetch emits signals, and their listeners can call back into the cube. A second fetch
    // started from one of them is refused here, before it can replace data under the first.
    if (m_fetching)
        throw PivotError(PivotError::Fail, QStringLiteral("A fetch of this cube is already running."));
    m_fetching = true;
    // Clears the flag on each way out, exceptions included; otherwise one failed fetch would block
    // those that follow.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_fetching};

    // Emitted before the request is filled, so a listener can still set the connection, the record
    // source or the fields, and this fetch uses them.
    if (m_suppressDepth == 0)
        emit FetchData();
    CubeFetcher::Request request;
    request.connectText = m_DCConnect;
    request.packageFolder = m_sourceFolder;
    request.recordSource = m_DCRecordSource;
    request.timeoutSeconds = m_DCQueryTimeOut;
    request.notifyDelay = m_LoadProgressNotifyDelay;
    // The rows fetched count against what loading a cube may take.
    request.memoryLimit = loadMemoryLimit();
    // The statement runs whatever the layout, so that a fault in it or in the connection is reported;
    // with no column requested the fetcher only checks it and hands back no rows.
    for (const FieldDef& d : m_fields)
        request.fields.push_back({d.name, d.measure, d.measure && d.calculated});
    CubeFetcher::Listener listener;
    // The listener gets the statement by pointer and can change its text before the fetcher goes
    // on.
    listener.beforeQuery = [this](QString* sql) {
        if (m_suppressDepth == 0)
            emit BeforeQuery(sql);
    };
    listener.queryCompleted = [this] {
        if (m_suppressDepth == 0)
            emit QueryCompleted();
    };
    // The return value is the cancel flag as the listener left it. While events are suppressed
    // nobody is asked, and the flag keeps its initial value.
    listener.progress = [this](qint32 rows) {
        CancelFlag cancel;
        if (m_suppressDepth == 0)
            emit LoadProgress(rows, &cancel);
        return cancel.Value;
    };
    listener.clock = m_fetchClock;
    // Taken after the FetchData event, so fields changed in that event are fine and later changes
    // are caught. Both tests after the run are needed: clearFields and Load raise the generation,
    // while addField leaves it alone and shows only in the number of fields.
    const quint64 generation = m_fieldGen;
    try {
        std::shared_ptr<CubeData> data = CubeFetcher::run(request, listener);
        // A listener may have redefined the fields meanwhile; the rows no longer fit them then.
        if (generation != m_fieldGen || m_fields.size() != request.fields.size())
            throw PivotError(PivotError::Fail,
                             QStringLiteral("The fields of the cube changed during the fetch; the data was not replaced."));
        // Inside the try block, so running out of memory while the item settings are carried over
        // is reported like running out of it during the fetch.
        adoptFetched(std::move(data));
    } catch (const std::bad_alloc&) {
        throw PivotError(PivotError::Fail, CubeFetcher::outOfMemoryText());
    } catch (const std::length_error&) {
        throw PivotError(PivotError::Fail, CubeFetcher::outOfMemoryText());
    }
}

// Replaces the data and carries hidden items and captions over to the new dictionaries. Codes of
// the old and new dictionary have nothing in common, so the settings travel by item name. Code 3
// hidden under the name North leads to whatever code North has in the new data.
void PivotCube::adoptFetched(std::shared_ptr<CubeData> data)
{
    // Each dimension's visibility and captions for the new items are worked out aside, so that running out of
    // memory here leaves the cube as it was; they are swapped in afterwards, which allocates nothing.
    struct Items {
        std::vector<std::uint8_t> hidden;
        int hiddenCount = 0;
        QHash<std::uint32_t, QString> captions;
        QStringList pendingHidden;
        QHash<QString, QString> pendingCaptions;
    };
    std::vector<Items> adopted(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDef& d = m_fields[i];
        if (d.measure)
            continue;
        Items& items = adopted[i];
        // Starts from the settings still waiting for their item and adds those of the present
        // items. For captions, insert replaces, so the caption of a present item wins over a
        // pending one of the same name.
        QStringList hidden = d.pendingHidden;
        QHash<QString, QString> captions = d.pendingCaptions;
        if (const Column* old = column(int(i)); old && !old->measure) {
            for (std::uint32_t code = 0; code < old->dict.size(); ++code)
                if (d.isHidden(code))
                    hidden << old->dict.value(code).name;
            for (auto it = d.captions.constBegin(); it != d.captions.constEnd(); ++it)
                captions.insert(old->dict.value(it.key()).name, it.value());
        }
        // Without new data there are no codes to attach the settings to. They stay pending by
        // name, and adoptPendingItem applies them when a row brings the item.
        if (!data) {
            items.pendingHidden = std::move(hidden);
            items.pendingCaptions = std::move(captions);
            continue;
        }
        // Items that vanished from the source are dropped with their settings; new ones are visible.
        const Dictionary& dict = data->columns[i].dict;
        for (const QString& name : hidden) {
            const qint64 code = dict.find(name);
            if (code < 0)
                continue;
            if (items.hidden.size() < dict.size())
                items.hidden.resize(dict.size(), 0);
            // A name can be in the list twice, once pending and once from a present item. Testing
            // the flag first keeps hiddenCount equal to the number of hidden items.
            if (!items.hidden[std::size_t(code)]) {
                items.hidden[std::size_t(code)] = 1;
                ++items.hiddenCount;
            }
        }
        for (auto it = captions.constBegin(); it != captions.constEnd(); ++it) {
            const qint64 code = dict.find(it.key());
            if (code >= 0)
                items.captions.insert(std::uint32_t(code), it.value());
        }
    }
    // From here on the settings are exchanged by swap. If new data came, the pending lists
    // prepared above are empty, so the old pending entries go away as well.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        FieldDef& d = m_fields[i];
        if (d.measure)
            continue;
        Items& items = adopted[i];
        d.hidden.swap(items.hidden);
        d.hiddenCount = items.hiddenCount;
        d.captions.swap(items.captions);
        d.subsetsValid = false;
        d.pendingHidden.swap(items.pendingHidden);
        d.pendingCaptions.swap(items.pendingCaptions);
    }
    m_data = std::move(data);
    ++m_itemGen;
    m_expandOverrides.clear();
    // The cache key compares the data by address, and new data can lie where freed data lay.
    // Dropping the cache rules out a false match. The expand overrides go for a similar reason:
    // their keys are made of the old codes.
    m_cache.reset();
    m_dynamic = false;
    markStale();
}

// Runs the fetch that a cube still owes, without throwing on failure: the text of the error goes
// to m_lastFetchError, and the data held so far stays. The flag is cleared before the attempt, so
// a fetch that failed is not tried again on its own.
void PivotCube::fetchDynamic(bool raiseLoadCompleted)
{
    m_dynamic = false;
    m_lastFetchError.clear();
    try {
        fetchRows();
    } catch (const platform::RuntimeError& e) {
        m_lastFetchError = e.description();
        return;
    } catch (const std::exception& e) {
        m_lastFetchError = QString::fromLocal8Bit(e.what());
        return;
    } catch (...) {
        m_lastFetchError = QStringLiteral("The data could not be fetched.");
        return;
    }
    if (raiseLoadCompleted && m_suppressDepth == 0)
        emit LoadCompleted();
}

// ---- change tracking and recompute -----------------------------------------------------------

void PivotCube::markDirty(int kind)
{
    // Look-only changes (widths) leave every computed cell as it is: they ask for a repaint only.
    if (kind != LookChanged)
        m_dirty = true;
    // The signal goes out even while events are suppressed; its second argument tells the receiver
    // so, and the receiver decides what to do with it.
    emit changed(kind, m_suppressDepth > 0);
}

// For changes to the rows or columns, as opposed to the layout. m_stale forces the next read to
// recompute whatever m_autoDataRefresh says, while m_dirty waits for that flag. The item orders
// are dropped too, since the dictionaries may have changed; the loop needs m_itemOrder to be no
// longer than m_fields.
void PivotCube::markStale()
{
    m_stale = true;
    for (std::size_t i = 0; i < m_itemOrder.size(); ++i)
        invalidateItemOrder(int(i));
    emit changed(DataChanged, m_suppressDepth > 0);
}

// Raises Filter, or notes it for the end of a batch, so that many changes between beginUpdate and
// endUpdate give one event. Suppression is tested first: an event suppressed here is lost and not
// made up for later.
void PivotCube::filterChanged()
{
    if (m_suppressDepth > 0)
        return;
    if (m_updateDepth > 0) {
        m_batchFilter = true;
        return;
    }
    emit Filter();
}

void PivotCube::beginUpdate()
{
    ++m_updateDepth;
}

// Closes one level of a batch; a call without an open batch does nothing. The outermost one
// recomputes if due and then raises Filter, so that listeners find the new result. The note is
// cleared before the emit, so a listener that runs a batch of its own does not raise the same
// event again.
void PivotCube::endUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    if (recomputeDue())
        recompute();
    if (m_batchFilter) {
        m_batchFilter = false;
        if (m_suppressDepth == 0)
            emit Filter();
    }
}

// Counts up for its lifetime instead of setting a flag, so suppressors may be nested and events
// resume when the last one is gone. A null cube is accepted and does nothing.
PivotCube::EventSuppressor::EventSuppressor(PivotCube* cube)
    : m_cube(cube)
{
    if (m_cube)
        ++m_cube->m_suppressDepth;
}

PivotCube::EventSuppressor::~EventSuppressor()
{
    if (m_cube)
        --m_cube->m_suppressDepth;
}

// With neither a missing result nor stale data, a layout or filter change alone leads to a
// recompute only when m_autoDataRefresh is on. Otherwise the reads go on showing the old result
// until RecalcData, and its axes can then differ from the present areas.
bool PivotCube::recomputeDue() const
{
    return !m_result || m_stale || (m_dirty && m_autoDataRefresh);
}

// Brings the result up to date and returns it. recompute leaves m_result set in both its outcomes,
// an empty one after a failure, so the dereference holds. The reference ends with the next
// recompute, which takes the object apart.
const CubeResult& PivotCube::result()
{
    if (recomputeDue())
        recompute();
    return *m_result;
}

// Both limits influence how the groups are computed, so the cache and the result are dropped. A
// minimum of 0 rows per thread is stored as 1.
void PivotCube::setAggregateLimits(std::size_t denseCellLimit, std::size_t minRowsPerThread)
{
    m_denseCellLimit = denseCellLimit;
    m_minRowsPerThread = minRowsPerThread ? minRowsPerThread : 1;
    m_cache.reset();
    m_result.reset();
    m_stale = true;
}

// Recomputes even when nothing is due, then turns the outcome into an exception: lack of memory
// first, then the first formula error. When a formula is at fault the result has been stored
// before the throw, and the other cells can be read.
void PivotCube::RecalcData()
{
    recompute();
    if (m_computeStatus == ComputeStatus::OutOfMemory)
        throw PivotError::outOfMemory(lastComputeError());
    if (!m_formulaError.isEmpty())
        throw PivotError::formula(m_formulaError);
}

QString PivotCube::lastComputeError() const
{
    if (m_computeStatus == ComputeStatus::OutOfMemory)
        return QStringLiteral("There is not enough memory to compute this view.");
    return {};
}

// Level 1 belongs to the first field of the axis, hence the minus one; the root has level 0 and
// must not be passed in. An override for this heading wins over the field's flag. The test for no
// overrides at all saves building a string key per node in the usual case.
bool PivotCube::isNodeExpanded(const Axis& axis, int node) const
{
    const int field = axis.fields[std::size_t(axis.nodes[node].level - 1)];
    if (!m_expandOverrides.isEmpty()) {
        auto it = m_expandOverrides.constFind(overrideKey(axis, node));
        if (it != m_expandOverrides.constEnd())
            return it.value().second;
    }
    return m_fields[std::size_t(field)].expanded;
}

// Names a heading by its path from the root, so the same item under two parents has two keys. A
// node with code 2 of field 5, under code 7 of field 3, gives 3:7/5:2/. The walk goes upwards and
// prepends, and stops at the root, which adds nothing.
QString PivotCube::overrideKey(const Axis& axis, int node) const
{
    QString key;
    for (int n = node; n > 0; n = axis.nodes[n].parent) {
        key.prepend(QString::number(axis.fields[std::size_t(axis.nodes[n].level - 1)]) + QLatin1Char(':')
                    + QString::number(axis.nodes[n].code) + QLatin1Char('/'));
    }
    return key;
}

// What a recompute keeps for the next one: the finest groups of the last aggregation (before the filters of row
// and column fields, which are applied to the groups) with what they were computed from.
struct PivotCube::ComputeCache {
    struct Key {
        // Compared by address, not by content. Rows appended in place keep the address, and the
        // row count below then tells the difference; likewise the column count for an added field.
        const CubeData* data = nullptr;
        std::size_t rows = 0, columns = 0;
        std::vector<int> keyColumns;
        std::vector<AggregateInput::Measure> measures;
        // Copies of the hidden flags. The aggregation input has mere pointers to the fields'
        // vectors, which setItemVisible changes in place, so comparing pointers would miss the
        // change.
        std::vector<std::pair<int, std::vector<std::uint8_t>>> pageFilters;
        std::size_t denseCellLimit = 0, minRowsPerThread = 0;
        int threads = 0;
        bool operator==(const Key&) const = default;
    };
    Key key;
    bool valid = false;
    GroupSet groups;
};

PivotCube::~PivotCube() = default;

void PivotCube::recompute()
{
    // Cleared before the work, so a recompute that runs out of memory is not started again by each
    // read that follows. The next change sets a flag again.
    m_stale = false;
    m_dirty = false;
    m_formulaError.clear();
    ++m_recomputes;
    try {
        computeResult();
        m_computeStatus = ComputeStatus::Ok;
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Out of memory: what the failed recompute held goes, and the cube shows nothing until a change computes it
    // again. The widget shows the message.
    m_cache.reset();
    // The old result is released before the empty one is allocated, which gives that small
    // allocation the best chance. result() depends on there being an object here.
    m_result.reset();
    m_result = std::make_unique<CubeResult>();
    m_computeStatus = ComputeStatus::OutOfMemory;
    emit changed(ComputeFailed, m_suppressDepth > 0);
}

namespace {

// An axis built from groups merged up to its shown levels drops the levels below them.
void truncateLevels(AxisLayout& a, std::size_t levels)
{
    // The vectors are parallel, one entry per level. A vector added to AxisLayout with an entry
    // per level has to be cut here as well, or its length would no longer fit the shown levels.
    a.fields.resize(levels);
    a.cardinality.resize(levels);
    a.rank.resize(levels);
    a.footerVisible.resize(levels);
    a.rankData.resize(levels);
    a.rankDescending.resize(levels);
    a.rankDecimals.resize(levels);
}

} // namespace

// What one recompute asks of the aggregation and of the builder. Requests: the shown data fields first (layout d =
// shown field d), then every other field that a formula, a footer or a ranking reads.
struct PivotCube::ComputePlan {
    // Gathers the work of one recompute before the aggregation starts. It points into the fields'
    // hidden lists and so must not outlive a change to them.
    explicit ComputePlan(PivotCube& owner)
        : cube(owner), requestOf(owner.m_fields.size(), -1),
          visited(owner.m_fields.size(), false)
    {
    }
    // Adds the request of a field once; a measure's states are aggregated once for all its requests.
    void addRequest(int id);
    // Adds the fields a formula reads, transitively.
    void addReferences(const QString& text, bool groups);
    // Adds what a calculated field reads, once (the visited set stops cycles; they are reported later).
    void addCalculated(int id);

    PivotCube& cube;
    AggregateInput in;
    std::vector<DataRequest> requests;
    // Index of a field's request in requests, by field id, or -1 for none; this is also what makes
    // addRequest add a field once.
    std::vector<int> requestOf;
    std::vector<bool> visited;
    // Per key column: the hidden items of a row or column field, applied to the groups.
    std::vector<const std::vector<std::uint8_t>*> hiddenByKey;
    bool axisFilters = false;
};

// A stored measure can take up to three measure entries in the aggregation. If the first field's
// map is of the High kind and counts beyond, its parts get the indexes measure 0, low 1 and beyond
// 2. A calculated field gets a request without a measure entry, as its values come from its
// formula later.
void PivotCube::ComputePlan::addRequest(int id)
{
    if (requestOf[std::size_t(id)] >= 0)
        return;
    const FieldDef& d = cube.m_fields[std::size_t(id)];
    DataRequest s;
    s.fieldId = id;
    s.aggregate = d.effectiveAggregate();
    if (d.measure && !d.calculated) {
        // The states a field's aggregate needs, its numbers entering them as its map says: sums at the decimals of
        // the column's numbers; deviations, least and greatest values as they are.
        const MeasureColumn& column = cube.m_data->columns[std::size_t(id)].values;
        const MeasureSummary summary = column.summary(resolveThreads(cube.m_workerThreads));
        const bool minMax = s.aggregate == Maximum || s.aggregate == Minimum;
        // The range test uses the order of the Aggregate codes: 5 to 8 are the two deviations and
        // the two variances.
        const bool variance = s.aggregate >= StdDevSample && s.aggregate <= VariancePopulation;
        s.decimals = summary.decimal ? summary.decimals : -1;
        s.map = s.aggregate == Sum || s.aggregate == Average ? ValueMap::forSums(summary, column.size()) : ValueMap();
        s.measure = int(in.measures.size());
        in.measures.push_back({id, minMax, variance, s.map});
        if (s.map.kind == ValueMap::Kind::High) {
            s.low = int(in.measures.size());
            in.measures.push_back({id, false, false, s.map.low()});
        }
        if (s.map.countsBeyond) {
            s.beyond = int(in.measures.size());
            in.measures.push_back({id, false, false, s.map.beyond()});
        }
    }
    requestOf[std::size_t(id)] = int(requests.size());
    requests.push_back(s);
}

// Names that match no field or a dimension are passed over here; the evaluation deals with them.
// The request comes first and the descent second, so a calculated field that is read gets a
// request of its own as well as those of the fields behind it.
void PivotCube::ComputePlan::addReferences(const QString& text, bool groups)
{
    const Formula f = Formula::parse(text, groups);
    for (const QString& name : f.names()) {
        const int ref = cube.fieldByVarName(name);
        if (ref < 0 || !cube.m_fields[std::size_t(ref)].measure)
            continue;
        addRequest(ref);
        addCalculated(ref);
    }
}

void PivotCube::ComputePlan::addCalculated(int id)
{
    const FieldDef& d = cube.m_fields[std::size_t(id)];
    if (!d.calculated || visited[std::size_t(id)])
        return;
    // Set before the descent: if a reads b and b reads a, the second visit to a returns at once.
    visited[std::size_t(id)] = true;
    addReferences(d.name, false);
}

// Takes the last result out of m_result, so from here until the end of computeResult the cube has
// none; recompute puts an empty one there if an exception gets in between. After the reusable
// arrays are moved over, the rest of the old result is freed before the new one is built.
std::unique_ptr<CubeResult> PivotCube::startResult()
{
    // The last result's arrays are reused, so a recompute does not fault in fresh pages for the same sizes.
    std::unique_ptr<CubeResult> old = std::move(m_result);
    auto res = std::make_unique<CubeResult>();
    if (old) {
        res->cellRows = std::move(old->cellRows);
        res->slotCol = std::move(old->slotCol);
        res->values = std::move(old->values);
        res->states = std::move(old->states);
        old.reset();
    }
    for (int id : m_areas[DataArea])
        if (m_fields[std::size_t(id)].visible)
            res->dataFields.push_back(id);
    // The number of grid columns per column line. It stays 1 with no data field at all, because
    // columnOf divides by it.
    res->dataSplit = res->dataFields.size() >= 2 ? int(res->dataFields.size()) : 1;
    res->errors.assign(res->dataFields.size(), CellError::None);
    res->rows.fields = m_areas[RowArea];
    res->cols.fields = m_areas[ColumnArea];
    return res;
}

void PivotCube::planAggregation(ComputePlan& plan) const
{
    AggregateInput& in = plan.in;
    in.data = m_data.get();
    in.threads = m_workerThreads;
    in.denseCellLimit = m_denseCellLimit;
    in.minRowsPerThread = m_minRowsPerThread;
    // Row fields first, then column fields. rollUpOrFilter tells the two apart by position, and
    // hiddenByKey is filled in this same order below.
    in.keyColumns = m_areas[RowArea];
    in.keyColumns.insert(in.keyColumns.end(), m_areas[ColumnArea].begin(), m_areas[ColumnArea].end());
    // Page fields filter the fact rows; row and column fields filter the groups, so that showing or hiding one of
    // their items reuses the last aggregation.
    for (int id : m_areas[PageArea]) {
        const FieldDef& d = m_fields[std::size_t(id)];
        if (d.hiddenCount > 0)
            in.filters.push_back({id, &d.hidden});
    }
    for (int id : in.keyColumns) {
        const FieldDef& d = m_fields[std::size_t(id)];
        plan.hiddenByKey.push_back(d.hiddenCount > 0 ? &d.hidden : nullptr);
        plan.axisFilters = plan.axisFilters || d.hiddenCount > 0;
    }
}

void PivotCube::planRequests(ComputePlan& plan, const CubeResult& res) const
{
    // The two loops must stay apart. With one loop the fields read by the first formula would get
    // requests ahead of the second shown field, and markExactSums, which reads plan.requests[d]
    // for shown field d, would look at the wrong one.
    for (int id : res.dataFields)
        plan.addRequest(id);
    for (int id : res.dataFields)
        plan.addCalculated(id);
    for (int id : m_areas[RowArea]) {
        const FieldDef& r = m_fields[std::size_t(id)];
        for (int did : res.dataFields) {
            const QString& v = m_fields[std::size_t(did)].varName;
            if (r.footerType.value(v, 0) == 4)
                plan.addReferences(r.footerExpression.value(v), true);
        }
    }
}

// Collects per level what the builder needs to order and label one axis. Ranking may add requests
// to the plan, so both layouts have to be made before aggregateOrReuse runs; a request added later
// would have no aggregated states.
AxisLayout PivotCube::axisLayout(ComputePlan& plan, const std::vector<int>& fields)
{
    AxisLayout a;
    a.fields = fields;
    const auto& dataArea = m_areas[DataArea];
    for (int id : fields) {
        const FieldDef& d = m_fields[std::size_t(id)];
        a.rank.push_back(&itemRank(id));
        a.cardinality.push_back(m_data->columns[std::size_t(id)].dict.size());
        a.footerVisible.push_back(d.footerVisible);
        int rankRequest = -1, rankDecimals = platform::VbFormat::GeneralDecimals;
        // rankOn is a position in the data area, not a field id, and one outside the area switches
        // ranking off. The area also holds data fields that are not visible, so the field ranked
        // by may have no request yet. A field shown as a percentage keeps the general decimals.
        if (d.effectiveRankStyle() != 0 && d.rankOn >= 0 && std::size_t(d.rankOn) < dataArea.size()) {
            const int rf = dataArea[std::size_t(d.rankOn)];
            const FieldDef& ranked = m_fields[std::size_t(rf)];
            if (ranked.effectiveDisplayAs() == 0)
                rankDecimals = platform::VbFormat::shownDecimals(ranked.numberFormat);
            plan.addRequest(rf);
            rankRequest = plan.requestOf[std::size_t(rf)];
            plan.addCalculated(rf);
        }
        a.rankData.push_back(rankRequest);
        a.rankDescending.push_back(d.effectiveRankStyle() == 2);
        a.rankDecimals.push_back(rankDecimals);
    }
    a.expanded = [this](const Axis& axis, int node) { return isNodeExpanded(axis, node); };
    return a;
}

double PivotCube::derivedNodeValue(const ComputePlan& plan, const ResultBuilder& builder, bool isRow, int field,
                                   int node, int depth) const
{
    // The value of one axis node over the whole other axis, used to rank. A plain measure comes
    // from the builder; a calculated field is evaluated on the node values of the fields it reads,
    // by recursion. The depth limit of 64 ends a cycle with an empty value. Unknown names and
    // dimensions count as empty.
    const FieldDef& f = m_fields[std::size_t(field)];
    if (!f.calculated) {
        const int req = plan.requestOf[std::size_t(field)];
        if (req < 0)
            return CubeResult::Empty;
        return isRow ? builder.rowNodeValue(req, node) : builder.colNodeValue(req, node);
    }
    if (depth > 64)
        return CubeResult::Empty;   // a cycle; reported by the cell evaluation
    const Formula formula = Formula::parse(f.name, false);
    std::vector<int> refs;
    for (const QString& name : formula.names())
        refs.push_back(fieldByVarName(name));
    Formula::Context ctx;
    ctx.value = [&](int i) {
        const int ref = refs[std::size_t(i)];
        return ref < 0 || !m_fields[std::size_t(ref)].measure
            ? CubeResult::Empty
            : derivedNodeValue(plan, builder, isRow, ref, node, depth + 1);
    };
    return formula.evaluate(ctx);
}

void PivotCube::aggregateOrReuse(const ComputePlan& plan)
{
    // Decides whether the last groups can serve again. The key takes in what the grouping depends
    // on; filters of row and column fields are left out, so hiding a row item changes nothing here
    // and is handled by rollUpOrFilter.
    const AggregateInput& in = plan.in;
    ComputeCache::Key key;
    key.data = m_data.get();
    key.rows = m_data->rows;
    key.columns = m_data->columns.size();
    key.keyColumns = in.keyColumns;
    key.measures = in.measures;
    for (const auto& f : in.filters)
        key.pageFilters.emplace_back(f.column, *f.hidden);
    key.denseCellLimit = m_denseCellLimit;
    key.minRowsPerThread = m_minRowsPerThread;
    key.threads = m_workerThreads;
    if (!m_cache->valid || !(m_cache->key == key)) {
        // Marked invalid before the groups are cleared, so that an exception from the aggregation
        // cannot leave emptied groups behind under a key that still matches.
        m_cache->valid = false;
        // The old groups go first: their memory serves the new aggregation.
        m_cache->groups = {};
        m_cache->groups = aggregate(in);
        m_cache->key = std::move(key);
        m_cache->valid = true;
    }
}

// An axis whose field at some level is collapsed everywhere (no per-heading override on the axis) shows no level
// below it: the groups are then merged up to the levels it shows, and the axes are built from those few groups.
// Footer types read the innermost row cells, so a row axis with any keeps all its levels.
std::size_t PivotCube::shownLevels(const std::vector<int>& fields, bool footers) const
{
    for (int id : fields) {
        const auto& types = m_fields[std::size_t(id)].footerType;
        if (footers && std::any_of(types.cbegin(), types.cend(), [](int t) { return t != 0; }))
            return fields.size();
    }
    for (auto it = m_expandOverrides.cbegin(); it != m_expandOverrides.cend(); ++it)
        if (std::find(fields.begin(), fields.end(), it.value().first) != fields.end())
            return fields.size();
    // The first collapsed field is the last level shown: with three fields and the second
    // collapsed, l is 1 and the answer 2. The last field is not tested, since there is nothing
    // below it to leave out.
    for (std::size_t l = 0; l + 1 < fields.size(); ++l)
        if (!m_fields[std::size_t(fields[l])].expanded)
            return l + 1;
    return fields.size();
}

bool PivotCube::rollUpOrFilter(const ComputePlan& plan, std::size_t rowLevels, std::size_t colLevels,
                               GroupSet& reduced) const
{
    // Picks the key columns that belong to shown levels. With three row fields of which one level
    // is shown, and two column fields shown in full, keys 0, 3 and 4 are kept.
    const std::vector<int>& keyColumns = plan.in.keyColumns;
    const std::size_t rowFields = m_areas[RowArea].size();
    std::vector<std::size_t> keep;
    std::vector<std::uint32_t> keptCardinality;
    for (std::size_t k = 0; k < keyColumns.size(); ++k) {
        if (k < rowLevels || (k >= rowFields && k < rowFields + colLevels)) {
            keep.push_back(k);
            keptCardinality.push_back(m_data->columns[std::size_t(keyColumns[k])].dict.size());
        }
    }
    const GroupSet& all = m_cache->groups;
    const double keptCells = GroupSet::rollUpCells(keptCardinality);
    // Merging pays only if a level really drops out and the cells of the merged groups number at
    // most 4194304 and no more than the present groups. The merge applies the hidden items in the
    // same pass. If it is not chosen, the hidden items are filtered out on their own; with nothing
    // hidden, reduced stays empty and the cached groups are used.
    const bool rollUp = keep.size() < keyColumns.size() && keptCells <= double(std::size_t(1) << 22)
        && keptCells <= double(all.size());
    if (rollUp)
        reduced = all.rolledUp(keep, keptCardinality, plan.hiddenByKey, m_workerThreads);
    else if (plan.axisFilters)
        reduced = all.filtered(plan.hiddenByKey, m_workerThreads);
    return rollUp;
}

void PivotCube::computeResult()
{
    std::unique_ptr<CubeResult> res = startResult();
    if (!m_cache)
        m_cache = std::make_unique<ComputeCache>();
    // Without rows the result gets its fields and an empty value array per data field, and no
    // exactSums, which exactAt tests for.
    if (!m_data || m_data->rows == 0 || m_fields.empty()) {
        res->values.assign(res->dataFields.size(), {});
        m_result = std::move(res);
        return;
    }
    const std::vector<int>& rowFields = m_areas[RowArea];
    const std::vector<int>& colFields = m_areas[ColumnArea];
    ComputePlan plan(*this);
    planAggregation(plan);
    planRequests(plan, *res);
    AxisLayout rowLayout = axisLayout(plan, rowFields);
    AxisLayout colLayout = axisLayout(plan, colFields);
    // Ranking by a calculated field evaluates its formula on the whole-node values of the fields it reads.
    const ResultBuilder* builderRef = nullptr;
    // The layouts move into the builder's constructor, so these callbacks exist before the builder
    // does. They reach it through builderRef, which is set right after construction; before that
    // they must not be called.
    rowLayout.derivedValue = [&](int request, int node) {
        return derivedNodeValue(plan, *builderRef, true, plan.requests[std::size_t(request)].fieldId, node, 0);
    };
    colLayout.derivedValue = [&](int request, int node) {
        return derivedNodeValue(plan, *builderRef, false, plan.requests[std::size_t(request)].fieldId, node, 0);
    };

    aggregateOrReuse(plan);
    const std::size_t rowLevels = shownLevels(rowFields, true);
    const std::size_t colLevels = shownLevels(colFields, false);
    GroupSet reduced;
    const bool rollUp = rollUpOrFilter(plan, rowLevels, colLevels, reduced);
    // The builder works on the reduced groups or on the cached ones, by reference. reduced is
    // declared in this scope so that it lives as long as the builder, and the cached groups must
    // not be replaced meanwhile.
    const GroupSet& groups = rollUp || plan.axisFilters ? reduced : m_cache->groups;
    if (rollUp) {
        truncateLevels(rowLayout, rowLevels);
        truncateLevels(colLayout, colLevels);
    }

    res->anyPassing = groups.size() > 0;
    ResultBuilder builder(groups, std::move(rowLayout), std::move(colLayout), plan.requests, res->states,
                          resolveThreads(m_workerThreads), std::min<std::size_t>(65536, m_minRowsPerThread));
    builderRef = &builder;
    builder.setDenseMatrixLimit(std::min({m_denseCellLimit, m_denseMatrixLimit, std::size_t(1) << 24}));
    builder.build(*res);
    // Reads address levels by the axes' fields, whether or not the levels below a collapsed one were built.
    res->rows.fields = rowFields;
    res->cols.fields = colFields;
    // Has to come before the formulas: the footers look at exactSums for each data field and mark
    // the levels whose sums they replace.
    markExactSums(plan, *res);
    if (res->anyPassing)
        evaluateFormulas(*res, builder, plan.requestOf);
    // Stored at the very end, so an exception on the way leaves no half-built result behind.
    m_result = std::move(res);
}

void PivotCube::markExactSums(const ComputePlan& plan, CubeResult& res) const
{
    // Entries left at their default count as not exact. A field gets a real entry if it is a
    // stored measure, summed, shown as itself and not as a percentage, and its map keeps whole
    // units. footerLevels is indexed by the number that footerLevel gives, with 0 for ordinary
    // lines, hence one entry more than there are row fields.
    res.exactSums.assign(res.dataFields.size(), {});
    for (std::size_t d = 0; d < res.dataFields.size(); ++d) {
        const FieldDef& f = m_fields[std::size_t(res.dataFields[d])];
        const DataRequest& r = plan.requests[d];
        const bool units = r.map.kind == ValueMap::Kind::Units || r.map.kind == ValueMap::Kind::High;
        if (f.calculated || r.aggregate != Sum || f.effectiveDisplayAs() != 0 || !units)
            continue;
        res.exactSums[d] = {r.measure, r.low, r.beyond, r.map, std::vector<bool>(res.rows.fields.size() + 1, false)};
    }
}

namespace {

// The row level whose footer type a line shows in place of its cells: the level of a total line, or of an item line
// above the last level (a collapsed item stands for its total), and 1 for the grand total; 0 for the other lines.
int footerLevel(const Axis& rows, const AxisLine& line)
{
    // With three row fields, a total line at level 2 gives 2, a collapsed item line at level 2
    // also gives 2, and an item line at level 3 gives 0.
    if (line.node == 0)
        return line.total ? 1 : 0;
    const int level = rows.nodes[std::size_t(line.node)].level;
    return line.total || level < int(rows.fields.size()) ? level : 0;
}

} // namespace

// Values per slot of any field a formula reads: measures from the aggregated states, calculated fields evaluated on
// them (memoised; a field met again while being evaluated is a cycle).
struct PivotCube::FormulaPass {
    // Borrows the result, the builder and the request table, so it must not outlive them. The
    // arrays below have one entry per field of the cube, by field id, unlike the result's arrays,
    // which go by position among the shown data fields.
    FormulaPass(PivotCube& owner, CubeResult& result, const ResultBuilder& b, const std::vector<int>& requests)
        : cube(owner), res(result), builder(b), requestOf(requests), nSlots(result.slotCount()),
          state(owner.m_fields.size(), State::None), values(owner.m_fields.size()),
          error(owner.m_fields.size(), CellError::None)
    {
    }
    // The parsed expression of a row field's footer and the fields it reads.
    struct FooterExpression {
        Formula formula;
        std::vector<int> refs;
        CellError error = CellError::None;
    };

    void evaluate(int id);
    void evaluateCalculated(int id);
    void reportError(const QString& message);
    void shownCalculated();
    void footers();
    FooterExpression footerExpression(const QString& text);
    void footer(int level, std::size_t d, int type, const FooterExpression& fx);
    double footerCell(int type, std::size_t d, std::size_t slot, std::size_t colNode, const std::vector<int>& under,
                      const FooterExpression& fx);
    // A group function over the leaf cells under a total, in one column node.
    double group(Formula::GroupFunction fn, int field, const std::vector<int>& under, std::size_t colNode);
    // The decimals every value of a field has (-1 none known): a measure's sums, least and greatest values have its
    // numbers' decimals, counts none; averages, deviations and formulas have no known decimals.
    int valueDecimals(int field) const;
    void percentages(const std::vector<Buffer<double>>& plain);

    // None has not been looked at, Busy is being evaluated further up the call chain, and Done has
    // its values and error settled.
    enum class State { None, Busy, Done };
    PivotCube& cube;
    CubeResult& res;
    const ResultBuilder& builder;
    const std::vector<int>& requestOf;
    const std::size_t nSlots;
    std::vector<State> state;
    std::vector<Buffer<double>> values;
    std::vector<CellError> error;
};

// Keeps the first message of a recompute; RecalcData throws it. Later ones often follow from the
// first.
void PivotCube::FormulaPass::reportError(const QString& message)
{
    if (cube.m_formulaError.isEmpty())
        cube.m_formulaError = message;
}

void PivotCube::FormulaPass::evaluate(int id)
{
    if (state[std::size_t(id)] == State::Done)
        return;
    // Meeting a Busy field means its own formula led back to it. If a reads b and b reads a, the
    // second call for a marks a with Syntax, b sees the failed reference and takes the same error,
    // and then a stops as well.
    if (state[std::size_t(id)] == State::Busy) {
        error[std::size_t(id)] = CellError::Syntax;
        reportError(QStringLiteral("circular reference in %1").arg(cube.m_fields[std::size_t(id)].varName));
        return;
    }
    state[std::size_t(id)] = State::Busy;
    // The reference stays good during the recursion because the outer vector has its full size
    // from the constructor on. Slots without rows keep the empty value filled in here.
    Buffer<double>& out = values[std::size_t(id)];
    out.assign(nSlots, CubeResult::Empty);
    if (cube.m_fields[std::size_t(id)].calculated) {
        evaluateCalculated(id);
    } else {
        // The field must have a request, which the plan made sure of by following the same names
        // through the formulas and footers.
        const int request = requestOf[std::size_t(id)];
        for (std::size_t s = 0; s < nSlots; ++s)
            if (res.slotHasRows(s))
                out[s] = builder.slotValue(request, std::int32_t(s));
    }
    state[std::size_t(id)] = State::Done;
}

// Settles the fields a formula reads first, each through evaluate, then computes the formula slot
// by slot. refs follows the order of the formula's names, because the formula asks for a value by
// the index of the name. A dimension is allowed as a name and reads as empty.
void PivotCube::FormulaPass::evaluateCalculated(int id)
{
    const Formula f = Formula::parse(cube.m_fields[std::size_t(id)].name, false);
    if (!f.ok()) {
        error[std::size_t(id)] = CellError::Syntax;
        reportError(f.error());
        return;
    }
    std::vector<int> refs;
    for (const QString& name : f.names()) {
        const int ref = cube.fieldByVarName(name);
        if (ref < 0) {
            // An unknown name shows in the cells but is not passed to reportError, so RecalcData
            // does not throw for it.
            error[std::size_t(id)] = CellError::UnknownName;
            return;
        }
        if (cube.m_fields[std::size_t(ref)].measure)
            evaluate(ref);
        // A failed reference, or a cycle that came back here and already marked this field.
        if (error[std::size_t(ref)] != CellError::None || state[std::size_t(id)] == State::Done) {
            if (error[std::size_t(id)] == CellError::None)
                error[std::size_t(id)] = error[std::size_t(ref)] == CellError::None ? CellError::Syntax
                                                                                    : error[std::size_t(ref)];
            return;
        }
        refs.push_back(ref);
    }
    // Captured by reference below: the loop moves it on, and the same context then reads the next
    // slot.
    std::size_t slot = 0;
    Formula::Context ctx;
    ctx.value = [&](int name) {
        const int ref = refs[std::size_t(name)];
        return cube.m_fields[std::size_t(ref)].measure ? values[std::size_t(ref)][slot] : CubeResult::Empty;
    };
    Buffer<double>& out = values[std::size_t(id)];
    for (slot = 0; slot < nSlots; ++slot)
        if (res.slotHasRows(slot))
            out[slot] = f.evaluate(ctx);
}

// Plain values of the shown fields: measures were filled by the builder; calculated fields now.
void PivotCube::FormulaPass::shownCalculated()
{
    // The values are copied into the result and not moved, because footers and other formulas read
    // the field's own array later. After an error the cells become empty, and TextValue shows the
    // error in their place.
    for (std::size_t d = 0; d < res.dataFields.size(); ++d) {
        const int id = res.dataFields[d];
        if (!cube.m_fields[std::size_t(id)].calculated)
            continue;
        evaluate(id);
        res.errors[d] = error[std::size_t(id)];
        if (res.errors[d] == CellError::None)
            res.values[d] = values[std::size_t(id)];
        else
            res.values[d].assign(nSlots, CubeResult::Empty);
    }
}

// Footer types of row fields replace the data field's cells on that field's total lines. Total-row functions read
// the leaf cells (innermost row level) under the total; every row node has its cells in both layouts.
void PivotCube::FormulaPass::footers()
{
    const Axis& rows = res.rows;
    // Goes over the row fields from the outside in. Footer types are stored per data field under
    // its variable name: 1, 2, 3, 5 and 6 are sum, average, count, least and greatest, 4 is an
    // expression, and anything else leaves the cells alone. An expression is parsed once per level
    // and data field, not once per cell.
    for (int level = 1; level <= int(rows.fields.size()); ++level) {
        const FieldDef& rf = cube.m_fields[std::size_t(rows.fields[std::size_t(level - 1)])];
        if (rf.footerType.isEmpty())
            continue;
        for (std::size_t d = 0; d < res.dataFields.size(); ++d) {
            const FieldDef& df = cube.m_fields[std::size_t(res.dataFields[d])];
            const int type = rf.footerType.value(df.varName, 0);
            if (type < 1 || type > 6 || res.errors[d] != CellError::None)
                continue;
            const FooterExpression fx =
                type == 4 ? footerExpression(rf.footerExpression.value(df.varName)) : FooterExpression{};
            footer(level, d, type, fx);
        }
    }
}

// Parses a footer's expression and evaluates the fields it reads, so that footerCell just looks
// values up. Unlike in a calculated field, a dimension here counts as an unknown name.
PivotCube::FormulaPass::FooterExpression PivotCube::FormulaPass::footerExpression(const QString& text)
{
    FooterExpression fx;
    fx.formula = Formula::parse(text, true);
    if (!fx.formula.ok()) {
        fx.error = CellError::Syntax;
        reportError(fx.formula.error());
    }
    for (const QString& name : fx.formula.names()) {
        const int ref = cube.fieldByVarName(name);
        if (ref < 0 || !cube.m_fields[std::size_t(ref)].measure) {
            fx.error = fx.error == CellError::None ? CellError::UnknownName : fx.error;
            // refs is then shorter than the list of names. That does no harm, since footerCell
            // checks the error before it evaluates the expression.
            break;
        }
        evaluate(ref);
        if (error[std::size_t(ref)] != CellError::None)
            fx.error = CellError::Syntax;
        fx.refs.push_back(ref);
    }
    return fx;
}

namespace {

// Leaf nodes (innermost row level) under a row node, in the order the group functions add them up.
std::vector<int> leavesUnder(const Axis& rows, int node)
{
    // Walks down with a stack, so the last child is taken first: a node with leaves 2 and 3 gives
    // 3, 2. The fixed order matters because sums of doubles depend on it to the last bit. A node
    // on the innermost level gives itself, and the root gives the leaves of the whole axis.
    const int depth = int(rows.fields.size());
    std::vector<int> under;
    std::vector<int> stack{node};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (rows.nodes[std::size_t(n)].level == depth)
            under.push_back(n);
        for (int c : rows.nodes[std::size_t(n)].children)
            stack.push_back(c);
    }
    return under;
}

} // namespace

void PivotCube::FormulaPass::footer(int level, std::size_t d, int type, const FooterExpression& fx)
{
    const Axis& rows = res.rows;
    // From here on the cells of this level hold the footer's value, and exactAt must not offer the
    // sum of the rows for them.
    if (res.exactSums[d].measure >= 0)
        res.exactSums[d].footerLevels[std::size_t(level)] = true;
    for (const AxisLine& line : rows.lines) {
        const int node = line.node;
        if (footerLevel(rows, line) != level)
            continue;
        // Gathered once per line and used for its columns. A row and column pair without a slot
        // has no cell to replace. The writes go to the result alone; the pass's own arrays keep
        // the plain values, so a footer does not see what another level's footer has written.
        const std::vector<int> under = leavesUnder(rows, node);
        for (const AxisLine& colLine : res.cols.lines) {
            const std::size_t cn = std::size_t(colLine.node);
            const std::int32_t found = res.nodeSlot(std::size_t(node), cn);
            if (found >= 0)
                res.values[d][std::size_t(found)] = footerCell(type, d, std::size_t(found), cn, under, fx);
        }
    }
}

double PivotCube::FormulaPass::footerCell(int type, std::size_t d, std::size_t slot, std::size_t colNode,
                                          const std::vector<int>& under, const FooterExpression& fx)
{
    const int dataField = res.dataFields[d];
    switch (type) {
    case 1: return group(Formula::GroupSum, dataField, under, colNode);
    case 2: return group(Formula::GroupAvg, dataField, under, colNode);
    case 3: return group(Formula::GroupCount, dataField, under, colNode);
    case 5: return group(Formula::GroupMin, dataField, under, colNode);
    case 6: return group(Formula::GroupMax, dataField, under, colNode);
    default: break;
    }
    if (fx.error != CellError::None) {
        // The data field goes above bit 40 and the slot, a 32-bit number, below it, so the two
        // cannot overlap. TextValue builds its key in the same way, and the two have to change
        // together.
        res.cellErrors[std::uint64_t(d) << 40 | slot] = fx.error;
        return CubeResult::Empty;
    }
    Formula::Context ctx;
    // A bare name reads the total's own slot, while a group function goes through the leaves under
    // it. An expression can so set a total against the sum of its parts.
    ctx.value = [&](int name) { return values[std::size_t(fx.refs[std::size_t(name)])][slot]; };
    ctx.group = [&](Formula::GroupFunction fn, int name) {
        return group(fn, fx.refs[std::size_t(name)], under, colNode);
    };
    return fx.formula.evaluate(ctx);
}

// Applies a group function to a field's values in the leaves under a total. Empty cells are
// skipped and not counted: for 10, empty and 20 the sum is 30, the count 2 and the average 15.
// With no value at all the count is 0 and the other functions give empty.
double PivotCube::FormulaPass::group(Formula::GroupFunction fn, int field, const std::vector<int>& under,
                                     std::size_t colNode)
{
    evaluate(field);
    DecimalSum sum(fn == Formula::GroupSum || fn == Formula::GroupAvg ? valueDecimals(field) : -1);
    double best = CubeResult::Empty;
    int n = 0;
    bool undefined = false;
    for (int leaf : under) {
        const std::int32_t s = res.nodeSlot(std::size_t(leaf), colNode);
        const double v = s < 0 ? CubeResult::Empty : values[std::size_t(field)][std::size_t(s)];
        if (CubeResult::isEmpty(v))
            continue;
        ++n;
        undefined = undefined || CubeResult::isUndefined(v);
        sum.add(v);
        // best starts as the empty value, which is a NaN, so the first value is taken without a
        // comparison; compared directly, it would lose, since comparisons with a NaN are false.
        if (std::isnan(best) || (fn == Formula::GroupMin ? v < best : v > best))
            best = v;
    }
    // The count is answered before the test for undefined values, because an undefined value is
    // still a value to count. For the other functions one undefined leaf makes the answer
    // undefined.
    if (fn == Formula::GroupCount)
        return double(n);
    if (n == 0)
        return CubeResult::Empty;
    if (undefined)
        return CubeResult::Undefined;
    switch (fn) {
    case Formula::GroupSum: return CubeResult::defined(sum.value());
    case Formula::GroupAvg: return CubeResult::defined(sum.value() / n);
    default: return best;
    }
}

int PivotCube::FormulaPass::valueDecimals(int field) const
{
    const int request = requestOf[std::size_t(field)];
    if (request < 0 || cube.m_fields[std::size_t(field)].calculated)
        return -1;
    const DataRequest& r = builder.request(request);
    switch (r.aggregate) {
    case Sum:
    case Minimum:
    case Maximum: return r.decimals;
    case Count: return 0;
    default: return -1;
    }
}

// Percentages of the row's, the column's or the grand total, over the values before the footers.
void PivotCube::FormulaPass::percentages(const std::vector<Buffer<double>>& plain)
{
    // Node 0 is the root of an axis, so (row, 0) is the row's total, (0, column) the column's
    // total and (0, 0) the grand total. Mode 1 divides by the first, mode 2 by the second, other
    // modes by the third. A cell of 30 in a row of 120 becomes 0.25; a zero or empty denominator
    // gives an empty cell.
    for (std::size_t d = 0; d < res.dataFields.size(); ++d) {
        const int mode = cube.m_fields[std::size_t(res.dataFields[d])].effectiveDisplayAs();
        if (mode == 0)
            continue;
        const auto plainAt = [&](std::size_t rn, std::size_t cn) -> double {
            const std::int32_t s = res.nodeSlot(rn, cn);
            return s >= 0 ? plain[d][std::size_t(s)] : CubeResult::Empty;
        };
        res.forEachFilledSlot([&](std::size_t s, std::size_t rn, std::size_t cn) {
            const double den = mode == 1 ? plainAt(rn, 0) : mode == 2 ? plainAt(0, cn) : plainAt(0, 0);
            const double v = res.values[d][s];
            res.values[d][s] = CubeResult::isEmpty(den) || den == 0 || CubeResult::isEmpty(v)
                ? CubeResult::Empty : CubeResult::defined(v / den);
        });
    }
}

void PivotCube::evaluateFormulas(CubeResult& res, const ResultBuilder& builder, const std::vector<int>& requestOf)
{
    // The calculated fields come first because the footers look at their errors. The percentages
    // come last, so that they divide what the footers put into the total cells as well.
    FormulaPass pass(*this, res, builder, requestOf);
    pass.shownCalculated();
    // Denominators of percentages come from the plain values, before footers replace total cells.
    std::vector<Buffer<double>> plain(res.dataFields.size());
    for (std::size_t d = 0; d < res.dataFields.size(); ++d)
        if (m_fields[std::size_t(res.dataFields[d])].effectiveDisplayAs() != 0)
            plain[d] = res.values[d];
    pass.footers();
    pass.percentages(plain);
}


// ---- computed-state reads --------------------------------------------------------------------

int PivotCube::RowCount()
{
    // Like the other reads, this may run a recompute first, so a call that looks cheap can take as
    // long as the aggregation.
    return result().rowCount();
}

int PivotCube::ColCount()
{
    return result().colCount();
}

// The reference leads into the current result. RowHeading takes a copy of the line; other callers
// use it before anything can recompute.
const AxisLine& PivotCube::rowLine(int row)
{
    const CubeResult& r = result();
    if (row < 0 || row >= r.rowCount())
        invalid();
    return r.rows.lines[std::size_t(row)];
}

void PivotCube::columnOf(int col, std::size_t* line, int* dataIndex)
{
    const CubeResult& r = result();
    if (col < 0 || col >= r.colCount())
        invalid();
    *line = std::size_t(col / r.dataSplit);
    *dataIndex = r.dataFields.empty() ? -1 : col % r.dataSplit;
}

// Checks the range and, by calling result(), brings the result up to date. The methods that call
// it then read m_result directly.
void PivotCube::checkCell(int row, int col)
{
    const CubeResult& r = result();
    if (row < 0 || row >= r.rowCount() || col < 0 || col >= r.colCount())
        invalid();
}

QVariant PivotCube::heading(const Axis& axis, const AxisLine& line, int level, int dataIndex)
{
    // Gives the data field's caption one level below the line's own, and also at the level under
    // the last field, where lines that end early line up with the full ones. A total line of level
    // 1 over two fields has it at levels 2 and 3. Other levels must be between 1 and the line's
    // level.
    const CubeResult& r = *m_result;
    const int k = axis.nodes[line.node].level;
    if (dataIndex >= 0 && (level == k + 1 || level == int(axis.fields.size()) + 1))
        return m_fields[std::size_t(r.dataFields[std::size_t(dataIndex)])].caption;
    if (level < 1 || level > k)
        invalid();
    const int node = axis.ancestorAt(line.node, level);
    const int field = axis.fields[std::size_t(level - 1)];
    const std::uint32_t code = axis.nodes[node].code;
    // A total's own heading is a text made of the item's caption, or its name if it has none, and
    // the field's footer caption. The levels above it are items, as on ordinary lines.
    if (line.total && level == k) {
        const FieldDef& d = m_fields[std::size_t(field)];
        const QString caption = d.captions.value(code, m_data->columns[std::size_t(field)].dict.value(code).name);
        return QString(caption + QLatin1Char(' ') + d.footerCaption);
    }
    return QVariant::fromValue(makeItem(field, code));
}

QVariant PivotCube::RowHeading(int row, int level)
{
    const AxisLine line = rowLine(row);
    return heading(m_result->rows, line, level, -1);
}

QVariant PivotCube::ColHeading(int col, int level)
{
    std::size_t l = 0;
    int d = -1;
    columnOf(col, &l, &d);
    const CubeResult& r = *m_result;
    return heading(r.cols, r.cols.lines[l], level, r.dataSplit > 1 ? d : -1);
}

// Gives 0 for an empty cell, for one without a slot and when there is no data field, the same as
// for a real zero; IsNull tells them apart.
double PivotCube::DataValue(int row, int col)
{
    checkCell(row, col);
    const CubeResult& r = *m_result;
    std::size_t line = 0;
    int d = -1;
    columnOf(col, &line, &d);
    if (d < 0)
        return 0;
    const std::int32_t slot = r.slot(std::size_t(row), line);
    const double v = slot < 0 ? CubeResult::Empty : r.values[std::size_t(d)][std::size_t(slot)];
    return CubeResult::isEmpty(v) ? 0 : v;
}

bool PivotCube::IsNull(int row, int col)
{
    checkCell(row, col);
    const CubeResult& r = *m_result;
    std::size_t line = 0;
    int d = -1;
    columnOf(col, &line, &d);
    if (d < 0)
        return true;
    const std::int32_t slot = r.slot(std::size_t(row), line);
    return slot < 0 || CubeResult::isEmpty(r.values[std::size_t(d)][std::size_t(slot)]);
}

namespace {

// The text of a value no number format shows: an overflow shows as an infinity, an undefined value as the
// spreadsheets' error for it.
QString nonFiniteText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("#NUM!");
    return v > 0 ? QStringLiteral("\u221E") : QStringLiteral("-\u221E");
}

} // namespace

QString PivotCube::TextValue(int row, int col)
{
    checkCell(row, col);
    const CubeResult& r = *m_result;
    std::size_t line = 0;
    int d = -1;
    columnOf(col, &line, &d);
    if (d < 0)
        return m_DataNotAvailableCaption;
    const FieldDef& f = m_fields[std::size_t(r.dataFields[std::size_t(d)])];
    const std::int32_t slot = r.slot(std::size_t(row), line);
    // An error of the whole data field comes before one of a single cell, and an error before the
    // value. cellErrors is searched only if it has entries, which saves the lookup for views
    // without failing footer expressions.
    CellError error = r.errors[std::size_t(d)];
    if (error == CellError::None && slot >= 0 && !r.cellErrors.empty()) {
        auto it = r.cellErrors.find(std::uint64_t(d) << 40 | std::uint64_t(slot));
        if (it != r.cellErrors.end())
            error = it->second;
    }
    if (error == CellError::Syntax)
        return QStringLiteral("#ERROR");
    if (error == CellError::UnknownName)
        return QStringLiteral("#NAME?");
    // A field shown as a percentage uses its own format only if that has a percent sign; otherwise
    // a value such as 0.25 would be shown as a plain fraction.
    const QString format = f.effectiveDisplayAs() == 0 || f.numberFormat.contains(QLatin1Char('%'))
        ? f.numberFormat : QStringLiteral("0.00%");
    const double v = slot < 0 ? CubeResult::Empty : r.values[std::size_t(d)][std::size_t(slot)];
    if (CubeResult::isEmpty(v))
        return platform::VbFormat::formatEmpty(format, m_DataNotAvailableCaption);
    if (!std::isfinite(v))
        return nonFiniteText(v);
    // Comes after the tests for empty and non-finite values. If the sum is known exactly, its
    // digits are formatted from the decimal and not from the double, which may have rounded them.
    if (const std::optional<platform::Decimal> exact = exactAt(row, d, slot))
        return platform::VbFormat::format(*exact, format);
    return platform::VbFormat::format(v, format);
}

std::optional<platform::Decimal> PivotCube::exactValue(int row, int col)
{
    checkCell(row, col);
    std::size_t line = 0;
    int d = -1;
    columnOf(col, &line, &d);
    return d < 0 ? std::nullopt : exactAt(row, d, m_result->slot(std::size_t(row), line));
}

// Gives a cell's sum as a decimal, or nothing if the cell is no exact sum: the field was not
// marked for it, a footer replaced the cell, the cell is empty, or the map cannot put the units
// together. TextValue then falls back to the double.
std::optional<platform::Decimal> PivotCube::exactAt(int row, int dataIndex, std::int32_t slot) const
{
    const CubeResult& r = *m_result;
    if (slot < 0 || r.exactSums.empty())
        return std::nullopt;
    const CubeResult::ExactSums& e = r.exactSums[std::size_t(dataIndex)];
    if (e.measure < 0 || e.footerLevels[std::size_t(footerLevel(r.rows, r.rows.lines[std::size_t(row)]))]
        || CubeResult::isEmpty(r.values[std::size_t(dataIndex)][std::size_t(slot)]))
        return std::nullopt;
    decimals::Int128 units = 0;
    const double high = r.states[std::size_t(e.measure)].sum[std::size_t(slot)];
    // A map without a low part or without a count of numbers beyond has the index -1 for it, and 0
    // stands in for the missing sum.
    const double low = e.low < 0 ? 0.0 : r.states[std::size_t(e.low)].sum[std::size_t(slot)];
    const double beyond = e.beyond < 0 ? 0.0 : r.states[std::size_t(e.beyond)].sum[std::size_t(slot)];
    if (!e.map.exactUnits(high, low, beyond, &units))
        return std::nullopt;
    return platform::Decimal(units, e.map.decimals);
}

qint32 PivotCube::DataPosition(int row, int col)
{
    checkCell(row, col);
    // Cells are numbered row by row: with 10 columns, row 3 and column 4 give 34. The product is
    // formed in 64 bits.
    return qint32(qint64(row) * ColCount() + col);
}

int PivotCube::GetRowDepth(int row)
{
    const AxisLine& line = rowLine(row);
    return m_result->rows.nodes[line.node].level;
}

int PivotCube::GetColDepth(int col)
{
    std::size_t l = 0;
    int d = -1;
    columnOf(col, &l, &d);
    const CubeResult& r = *m_result;
    // With two or more data fields their captions take a heading level of their own, hence the
    // extra one, as in GetMaxColDepth.
    return r.cols.nodes[r.cols.lines[l].node].level + (r.dataSplit > 1 ? 1 : 0);
}

int PivotCube::GetMaxRowDepth()
{
    const CubeResult& r = result();
    return r.rowCount() ? r.rows.maxDepth : 0;
}

int PivotCube::GetMaxColDepth()
{
    const CubeResult& r = result();
    return r.colCount() ? r.cols.maxDepth + (r.dataSplit > 1 ? 1 : 0) : 0;
}

Field PivotCube::GetDataFieldFromColumn(int col)
{
    std::size_t l = 0;
    int d = -1;
    columnOf(col, &l, &d);
    if (d < 0)
        return Field();
    return makeField(m_result->dataFields[std::size_t(d)]);
}

bool PivotCube::IsRowHasTotal(int row)
{
    return rowLine(row).total;
}

bool PivotCube::IsColumnHasTotal(int col)
{
    std::size_t l = 0;
    int d = -1;
    columnOf(col, &l, &d);
    return m_result->cols.lines[l].total;
}

bool PivotCube::headingExpanded(const Axis& axis, int line, int pos, int fieldCount)
{
    // pos counts from 0 while levels count from 1. fieldCount comes from the present area and the
    // axis from the last result; the two can differ while a layout change waits for its recompute,
    // so both bounds are tested.
    if (pos < 0 || pos >= fieldCount)
        invalid();
    const AxisLine& l = axis.lines[std::size_t(line)];
    const int level = axis.nodes[l.node].level;
    if (pos + 1 >= int(axis.fields.size()))
        return false;
    // A heading above the line's own level must be open, or the line would not be there. At the
    // line's own level just a total proves it. For a line of level 2 on three fields, position 0
    // is open, and position 1 is open only if the line is a total.
    return pos + 1 < level || (l.total && pos + 1 == level);
}

bool PivotCube::IsRowHeadingExpanded(int row, int pos)
{
    rowLine(row);
    return headingExpanded(m_result->rows, row, pos, int(m_areas[RowArea].size()));
}

bool PivotCube::IsColumnHeadingExpanded(int col, int pos)
{
    std::size_t l = 0;
    int d = -1;
    columnOf(col, &l, &d);
    return headingExpanded(m_result->cols, int(l), pos, int(m_areas[ColumnArea].size()));
}

// Stores an override for the heading above or at the given line, replacing an earlier one. Nothing
// happens for the last level or when the line ends above that level. An override is stored even if
// it equals the field's flag, and while it is there shownLevels keeps the full depth of that axis.
void PivotCube::setExpandOverride(const Axis& axis, int line, int pos, bool flag, int orientation)
{
    if (pos < 0 || pos >= int(m_areas[orientation].size()))
        invalid();
    const AxisLine& l = axis.lines[std::size_t(line)];
    if (pos + 1 >= int(axis.fields.size()))
        return;   // the last level has no children
    const int node = axis.ancestorAt(l.node, pos + 1);
    if (node < 0)
        return;
    const int field = axis.fields[std::size_t(pos)];
    m_expandOverrides.insert(overrideKey(axis, node), {field, flag});
    markDirty(LayoutChanged);
}

void PivotCube::ExpandRow(int row, int pos, bool flag)
{
    // Called for its range check and for the recompute it may run; the line it returns is not
    // needed. Only after it is m_result certain to match the row number.
    rowLine(row);
    setExpandOverride(m_result->rows, row, pos, flag, RowArea);
}

void PivotCube::ExpandColumn(int col, int pos, bool flag)
{
    std::size_t l = 0;
    int d = -1;
    columnOf(col, &l, &d);
    setExpandOverride(m_result->cols, int(l), pos, flag, ColumnArea);
}

} // namespace pivot

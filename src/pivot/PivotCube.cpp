#include "pivot/PivotCube.h"

#include "pivot/Aggregator.h"
#include "pivot/DataItem.h"
#include "pivot/PivotError.h"
#include "pivot/ResultBuilder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace pivot {

namespace {

void registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<DataItem>();
        qRegisterMetaType<Field>();
        qRegisterMetaType<FieldCollection>();
        qRegisterMetaType<ItemCollection>();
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

[[noreturn]] void invalid()
{
    throw PivotError::invalidCall();
}

} // namespace

PivotCube::PivotCube(QObject* parent)
    : QObject(parent)
{
    registerTypes();
#define LUMETRA_INIT_FONT(name) set##name(QSharedPointer<PivotFont>::create());
    LUMETRA_PIVOT_FONTS(LUMETRA_INIT_FONT)
#undef LUMETRA_INIT_FONT
}

PivotCube::~PivotCube() = default;

// ---- plain properties -------------------------------------------------------------------------

#define LUMETRA_DEFINE_PROPERTY(type, name, def, group) \
    void PivotCube::set##name(const type& v)             \
    {                                                    \
        if (m_##name == v)                               \
            return;                                      \
        m_##name = v;                                    \
        emit changed(LookChanged, m_suppressDepth > 0);  \
    }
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
    m_autoDataRefresh = v;
}

// ---- fields ----------------------------------------------------------------------------------

void PivotCube::checkField(int id, quint64 gen) const
{
    if (gen != m_fieldGen || id < 0 || std::size_t(id) >= m_fields.size())
        invalid();
}

FieldDef& PivotCube::fieldDef(int id, quint64 gen)
{
    checkField(id, gen);
    return m_fields[std::size_t(id)];
}

int PivotCube::positionOf(int id) const
{
    const auto& a = m_areas[m_fields[std::size_t(id)].orientation];
    return int(std::find(a.begin(), a.end(), id) - a.begin());
}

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
    // Writing the field's flag drops its per-heading overrides, even when the value stays.
    for (auto it = m_expandOverrides.begin(); it != m_expandOverrides.end();) {
        if (it.value().first == id)
            it = m_expandOverrides.erase(it);
        else
            ++it;
    }
    d.expanded = expanded;
    markDirty(LayoutChanged);
}

void PivotCube::clearFields()
{
    m_fields.clear();
    for (auto& a : m_areas)
        a.clear();
    m_data.reset();
    m_scratch.clear();
    m_itemOrder.clear();
    m_itemRank.clear();
    m_expandOverrides.clear();
    ++m_fieldGen;
    ++m_itemGen;
    markStale();
}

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
    if (m_data) {
        // Rows already held get a null value in the new column until the next fetch.
        CubeData& data = mutableData();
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

void PivotCube::fieldDefinitionChanged(int id)
{
    Q_UNUSED(id);
    markDirty(LayoutChanged);
}

void PivotCube::footerExpressionChanged(int id, const QString& dataVarName)
{
    Q_UNUSED(id);
    Q_UNUSED(dataVarName);
    markDirty(LayoutChanged);
}

const Column* PivotCube::column(int field) const
{
    if (!m_data || std::size_t(field) >= m_data->columns.size())
        return nullptr;
    return &m_data->columns[std::size_t(field)];
}

void PivotCube::invalidateItemOrder(int field)
{
    m_itemOrder[std::size_t(field)].clear();
    m_itemRank[std::size_t(field)].clear();
}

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
        if (v.kind() == ItemKind::Text && d.numericText() && values::parseCNumber(v.name, &parsed)) {
            k.kind = int(ItemKind::Number);
            k.num = parsed;
        }
        keys[i] = k;
    }
    QCollator collator{QLocale::system()};
    collator.setNumericMode(false);
    order.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        if (x.kind != y.kind)
            return x.kind < y.kind;
        if (x.kind == int(ItemKind::Text)) {
            const int c = collator.compare(*x.text, *y.text);
            if (c != 0)
                return c < 0;
            return *x.text < *y.text;   // distinct texts never tie
        }
        if (x.num != y.num)
            return x.num < y.num;
        return *x.text < *y.text;
    });
    if (d.descending())
        std::reverse(order.begin(), order.end());
    auto& rank = m_itemRank[std::size_t(field)];
    rank.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        rank[order[i]] = i;
    return order;
}

const std::vector<std::uint32_t>& PivotCube::itemRank(int field)
{
    itemOrder(field);
    return m_itemRank[std::size_t(field)];
}

// ---- items -----------------------------------------------------------------------------------

void PivotCube::checkItem(int field, std::uint32_t code, quint64 gen) const
{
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
    if (d.hidden.size() <= code)
        d.hidden.resize(column(field)->dict.size(), 0);
    d.hidden[code] = visible ? 0 : 1;
    d.hiddenCount += visible ? -1 : 1;
    markDirty(FilterChanged);
    filterChanged();
}

void PivotCube::setItemCaption(int field, std::uint32_t code, quint64 gen, const QString& caption)
{
    checkItem(field, code, gen);
    FieldDef& d = m_fields[std::size_t(field)];
    if (caption == column(field)->dict.value(code).name)
        d.captions.remove(code);
    else
        d.captions.insert(code, caption);
    markDirty(LayoutChanged);
}

// ---- data ------------------------------------------------------------------------------------

CubeData& PivotCube::mutableData()
{
    if (!m_data) {
        m_data = std::make_shared<CubeData>();
        for (const FieldDef& d : m_fields) {
            Column c;
            c.measure = d.measure;
            m_data->columns.push_back(std::move(c));
        }
    } else if (m_data.use_count() > 1) {
        m_data = std::make_shared<CubeData>(*m_data);   // detach from data shared with other cubes
    }
    return *m_data;
}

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

void PivotCube::appendRecord(CubeData& data, const QVariantList& record)
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Column& c = data.columns[i];
        if (c.measure) {
            MeasureColumn::Kind kind;
            const double v = m_fields[i].calculated ? 0.0 : values::toMeasure(record[int(i)], &kind);
            c.values.push(v, m_fields[i].calculated ? MeasureColumn::Kind::Null : kind);
        } else {
            c.codes.push(c.dict.intern(values::toDictValue(record[int(i)])));
        }
    }
    ++data.rows;
}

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

void PivotCube::AddRowEx(const QVariantList& records)
{
    if (m_fields.empty())
        invalid();
    // Check every record first so that a bad one appends nothing.
    for (const QVariant& r : records) {
        if (r.metaType().id() != QMetaType::QVariantList || std::size_t(r.toList().size()) != m_fields.size())
            invalid();
    }
    const std::size_t have = m_data ? m_data->rows : 0;
    if (have + std::size_t(records.size()) > std::size_t(std::numeric_limits<qint32>::max()))
        invalid();
    CubeData& data = mutableData();
    for (const QVariant& r : records)
        appendRecord(data, r.toList());
    ++m_itemGen;
    markStale();
}

// ---- change tracking and recompute -----------------------------------------------------------

void PivotCube::markDirty(int kind)
{
    m_dirty = true;
    emit changed(kind, m_suppressDepth > 0);
}

void PivotCube::markStale()
{
    m_stale = true;
    for (std::size_t i = 0; i < m_itemOrder.size(); ++i)
        invalidateItemOrder(int(i));
    emit changed(DataChanged, m_suppressDepth > 0);
}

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

bool PivotCube::recomputeDue() const
{
    return !m_result || m_stale || (m_dirty && m_autoDataRefresh);
}

const CubeResult& PivotCube::result()
{
    if (recomputeDue())
        recompute();
    return *m_result;
}

void PivotCube::RecalcData()
{
    recompute();
}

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

QString PivotCube::overrideKey(const Axis& axis, int node) const
{
    QString key;
    for (int n = node; n > 0; n = axis.nodes[n].parent) {
        key.prepend(QString::number(axis.fields[std::size_t(axis.nodes[n].level - 1)]) + QLatin1Char(':')
                    + QString::number(axis.nodes[n].code) + QLatin1Char('/'));
    }
    return key;
}

void PivotCube::recompute()
{
    auto res = std::make_unique<CubeResult>();
    m_stale = false;
    m_dirty = false;
    ++m_recomputes;
    const bool haveRows = m_data && m_data->rows > 0 && !m_fields.empty();
    res->hasFactRows = haveRows;
    const std::vector<int>& rowFields = m_areas[RowArea];
    const std::vector<int>& colFields = m_areas[ColumnArea];
    for (int id : m_areas[DataArea])
        if (m_fields[std::size_t(id)].visible)
            res->dataFields.push_back(id);
    res->dataSplit = res->dataFields.size() >= 2 ? int(res->dataFields.size()) : 1;
    res->errors.assign(res->dataFields.size(), CellError::None);
    res->rows.fields = rowFields;
    res->cols.fields = colFields;
    if (!haveRows) {
        res->values.assign(res->dataFields.size(), {});
        m_result = std::move(res);
        return;
    }

    AggregateInput in;
    in.data = m_data.get();
    in.threads = m_workerThreads;
    in.denseCellLimit = m_denseCellLimit;
    in.minRowsPerThread = m_minRowsPerThread;
    in.scratch = &m_scratch;
    in.keyColumns = rowFields;
    in.keyColumns.insert(in.keyColumns.end(), colFields.begin(), colFields.end());
    for (int o : {RowArea, ColumnArea, PageArea}) {
        for (int id : m_areas[o]) {
            const FieldDef& d = m_fields[std::size_t(id)];
            if (d.hiddenCount > 0)
                in.filters.push_back({id, &d.hidden});
        }
    }
    std::vector<DataSpec> specs;
    std::vector<int> measureOf(m_fields.size(), -1);
    for (int id : res->dataFields) {
        const FieldDef& d = m_fields[std::size_t(id)];
        DataSpec s;
        s.fieldId = id;
        s.aggregate = d.effectiveAggregate();
        if (!d.calculated) {
            if (measureOf[std::size_t(id)] < 0) {
                measureOf[std::size_t(id)] = int(in.measures.size());
                in.measures.push_back({id, false, false});
            }
            s.measure = measureOf[std::size_t(id)];
            auto& m = in.measures[std::size_t(s.measure)];
            m.minMax |= s.aggregate == Maximum || s.aggregate == Minimum;
            m.variance |= s.aggregate >= StdDevSample && s.aggregate <= VariancePopulation;
        }
        specs.push_back(s);
    }
    const GroupSet groups = aggregate(in);
    res->anyPassing = groups.size() > 0;

    const auto axisSpec = [&](const std::vector<int>& fields) {
        AxisSpec a;
        a.fields = fields;
        for (int id : fields) {
            a.rank.push_back(&itemRank(id));
            a.cardinality.push_back(m_data->columns[std::size_t(id)].dict.size());
            a.footerVisible.push_back(m_fields[std::size_t(id)].footerVisible);
        }
        a.expanded = [this](const Axis& axis, int node) { return isNodeExpanded(axis, node); };
        return a;
    };
    ResultBuilder builder(groups, axisSpec(rowFields), axisSpec(colFields), specs);
    builder.build(*res, false);
    m_result = std::move(res);
}

// ---- computed-state reads --------------------------------------------------------------------

int PivotCube::RowCount()
{
    return result().rowCount();
}

int PivotCube::ColCount()
{
    return result().colCount();
}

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

void PivotCube::checkCell(int row, int col)
{
    const CubeResult& r = result();
    if (row < 0 || row >= r.rowCount() || col < 0 || col >= r.colCount())
        invalid();
}

QVariant PivotCube::heading(const Axis& axis, const AxisLine& line, int level, int dataIndex)
{
    const CubeResult& r = *m_result;
    const int k = axis.nodes[line.node].level;
    if (dataIndex >= 0 && (level == k + 1 || level == int(axis.fields.size()) + 1))
        return m_fields[std::size_t(r.dataFields[std::size_t(dataIndex)])].caption;
    if (level < 1 || level > k)
        invalid();
    const int node = axis.ancestorAt(line.node, level);
    const int field = axis.fields[std::size_t(level - 1)];
    const std::uint32_t code = axis.nodes[node].code;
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
    return std::isnan(v) ? 0 : v;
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
    return slot < 0 || std::isnan(r.values[std::size_t(d)][std::size_t(slot)]);
}

QString PivotCube::TextValue(int row, int col)
{
    if (IsNull(row, col))
        return m_DataNotAvailableCaption;
    return QString::number(DataValue(row, col), 'g', 15);
}

qint32 PivotCube::DataPosition(int row, int col)
{
    checkCell(row, col);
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
    if (pos < 0 || pos >= fieldCount)
        invalid();
    const AxisLine& l = axis.lines[std::size_t(line)];
    const int level = axis.nodes[l.node].level;
    if (pos + 1 >= int(axis.fields.size()))
        return false;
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

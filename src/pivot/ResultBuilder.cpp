#include "pivot/ResultBuilder.h"

#include "pivot/FlatMap64.h"
#include "pivot/Parallel.h"

#include <algorithm>
#include <cmath>

namespace pivot {

ResultBuilder::ResultBuilder(const GroupSet& groups, AxisLayout rows, AxisLayout cols, std::vector<DataRequest> data,
                             int threads, std::size_t minWork)
    : m_groups(groups), m_rowLayout(std::move(rows)), m_colLayout(std::move(cols)), m_data(std::move(data)),
      m_threads(threads < 1 ? 1 : threads), m_minWork(minWork)
{
}

void ResultBuilder::initStates(std::vector<std::uint32_t>& rows, std::vector<MeasureStates>& states,
                               std::size_t n) const
{
    rows.assign(n, 0);
    states.assign(m_groups.measures.size(), MeasureStates{});
    for (std::size_t m = 0; m < states.size(); ++m) {
        states[m].layout = m_groups.measures[m].layout;
        states[m].resize(n);
    }
}

void ResultBuilder::buildTree(Axis& axis, const AxisLayout& layout, std::size_t keyOffset, std::vector<int>& leafOfGroup)
{
    const std::size_t L = layout.fields.size();
    axis.fields = layout.fields;
    axis.nodes.assign(1, AxisNode{});
    const std::size_t G = m_groups.size();
    leafOfGroup.assign(G, 0);
    if (L == 0 || G == 0)
        return;
    // Child lookup per level: a dense (parent, code) table while parents x codes stay small, else a hash map.
    std::vector<std::vector<std::int32_t>> dense(L);
    std::vector<FlatMap64> sparse(L);
    std::vector<std::size_t> parentsAtLevel(L + 1, 0);
    std::vector<int> levelBase(L + 1, 0);   // first node index of each level for the dense tables
    parentsAtLevel[0] = 1;
    std::vector<std::vector<int>> levelNodes(L + 1);
    levelNodes[0].push_back(0);
    std::vector<int> indexInLevel(1, 0);

    // Levels are built one after the other so that each dense table knows how many parents it has.
    std::vector<int> current(G, 0);
    for (std::size_t l = 0; l < L; ++l) {
        const std::size_t parents = levelNodes[l].size();
        const std::size_t card = std::max<std::uint32_t>(1, layout.cardinality[l]);
        const bool useDense = double(parents) * double(card) <= double(std::size_t(1) << 24);
        if (useDense)
            dense[l].assign(parents * card, -1);
        else
            sparse[l] = FlatMap64(G);
        for (std::size_t g = 0; g < G; ++g) {
            const std::uint32_t code = m_groups.keys[g * m_groups.keyWidth + keyOffset + l];
            const int parent = current[g];
            const std::size_t pi = std::size_t(indexInLevel[std::size_t(parent)]);
            std::int32_t child;
            bool inserted = false;
            const std::int32_t next = std::int32_t(axis.nodes.size());
            if (useDense) {
                std::int32_t& slot = dense[l][pi * card + code];
                inserted = slot < 0;
                if (inserted)
                    slot = next;
                child = slot;
            } else {
                child = sparse[l].findOrInsert(std::uint64_t(pi) << 32 | code, next, &inserted);
            }
            if (inserted) {
                AxisNode n;
                n.parent = parent;
                n.level = int(l) + 1;
                n.code = code;
                axis.nodes.push_back(std::move(n));
                axis.nodes[std::size_t(parent)].children.push_back(child);
                indexInLevel.push_back(int(levelNodes[l + 1].size()));
                levelNodes[l + 1].push_back(child);
            }
            current[g] = child;
        }
        dense[l] = {};
        sparse[l] = FlatMap64();
    }
    leafOfGroup = std::move(current);
}

void ResultBuilder::buildMatrix(const Axis& rows, const Axis& cols)
{
    const std::size_t RN = rows.nodes.size();
    const std::size_t CN = cols.nodes.size();
    m_colNodes = CN;
    initStates(m_slotRows, m_slotStates, RN * CN);
    const bool sumsOnly = std::all_of(m_slotStates.begin(), m_slotStates.end(), [](const MeasureStates& st) {
        return !st.layout.counts && !st.layout.minMax && !st.layout.variance;
    });
    std::uint32_t* rowsOf = m_slotRows.data();
    // Few cells are not worth threads.
    const int threads = RN * CN < m_minWork ? 1 : m_threads;
    // The finest cells first: each group has its own cell, so groups split over threads freely.
    parallelFor(threads, m_groups.size(), [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t g = lo; g < hi; ++g) {
            const std::size_t s = std::size_t(m_rowLeaf[g]) * CN + std::size_t(m_colLeaf[g]);
            if (sumsOnly) {
                for (std::size_t m = 0; m < m_slotStates.size(); ++m)
                    m_slotStates[m].sum[s] += m_groups.measures[m].sum[g];
            } else {
                for (std::size_t m = 0; m < m_slotStates.size(); ++m)
                    m_slotStates[m].merge(s, rowsOf[s], m_groups.measures[m], g, m_groups.rows[g]);
            }
            rowsOf[s] += m_groups.rows[g];
        }
    });
    // Roll rows up into their parents, deepest level first; within a level every parent gathers its own
    // children, so parents split over threads.
    std::vector<std::vector<int>> byLevel;
    for (std::size_t n = 0; n < RN; ++n) {
        const std::size_t level = std::size_t(rows.nodes[n].level);
        if (byLevel.size() <= level)
            byLevel.resize(level + 1);
        if (!rows.nodes[n].children.empty())
            byLevel[level].push_back(int(n));
    }
    for (std::size_t level = byLevel.size(); level-- > 0;) {
        const std::vector<int>& parents = byLevel[level];
        parallelFor(parents.size() * CN < m_minWork ? 1 : threads, parents.size(), [&](int, std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const std::size_t p = std::size_t(parents[i]);
                for (int child : rows.nodes[p].children) {
                    const std::size_t n = std::size_t(child);
                    for (std::size_t m = 0; m < m_slotStates.size(); ++m)
                        mergeRange(m_slotStates[m], p * CN, rowsOf + p * CN, m_slotStates[m], n * CN, rowsOf + n * CN, CN);
                    for (std::size_t c = 0; c < CN; ++c)
                        rowsOf[p * CN + c] += rowsOf[n * CN + c];
                }
            }
        });
    }
    // Then columns into their parents, within every matrix row (rows split over threads).
    if (CN <= 1)
        return;
    std::vector<std::size_t> parentOf(CN, 0);
    for (std::size_t c = 1; c < CN; ++c)
        parentOf[c] = std::size_t(cols.nodes[c].parent);
    parallelFor(threads, RN, [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t r = lo; r < hi; ++r) {
            const std::size_t base = r * CN;
            if (sumsOnly) {
                for (MeasureStates& st : m_slotStates) {
                    double* sum = st.sum.data() + base;
                    for (std::size_t c = CN; c-- > 1;)
                        sum[parentOf[c]] += sum[c];
                }
                std::uint32_t* rr = rowsOf + base;
                for (std::size_t c = CN; c-- > 1;)
                    rr[parentOf[c]] += rr[c];
                continue;
            }
            for (std::size_t c = CN; c-- > 1;) {
                const std::size_t src = base + c;
                if (!rowsOf[src])
                    continue;
                const std::size_t dst = base + parentOf[c];
                for (std::size_t m = 0; m < m_slotStates.size(); ++m)
                    m_slotStates[m].merge(dst, rowsOf[dst], m_slotStates[m], src, rowsOf[src]);
                rowsOf[dst] += rowsOf[src];
            }
        }
    });
}

void ResultBuilder::computeNodeTotals(const Axis& rows, const Axis& cols)
{
    initStates(m_rowNodeRows, m_rowNodeStates, rows.nodes.size());
    initStates(m_colNodeRows, m_colNodeStates, cols.nodes.size());
    const auto add = [&](std::vector<std::uint32_t>& r, std::vector<MeasureStates>& s, int node, std::size_t g) {
        for (std::size_t m = 0; m < s.size(); ++m)
            s[m].merge(std::size_t(node), r[std::size_t(node)], m_groups.measures[m], g, m_groups.rows[g]);
        r[std::size_t(node)] += m_groups.rows[g];
    };
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (int n = m_rowLeaf[g]; n >= 0; n = rows.nodes[std::size_t(n)].parent)
            add(m_rowNodeRows, m_rowNodeStates, n, g);
        for (int n = m_colLeaf[g]; n >= 0; n = cols.nodes[std::size_t(n)].parent)
            add(m_colNodeRows, m_colNodeStates, n, g);
    }
}

double ResultBuilder::slotValue(int d, std::int32_t slot) const
{
    const DataRequest& ds = m_data[std::size_t(d)];
    if (slot < 0 || ds.measure < 0 || !m_slotRows[std::size_t(slot)])
        return CubeResult::Empty;
    return finalValue(m_slotStates[std::size_t(ds.measure)], std::size_t(slot), m_slotRows[std::size_t(slot)],
                      ds.aggregate);
}

ResultBuilder::LeafCells ResultBuilder::leafCells(const Axis& cols) const
{
    LeafCells out;
    out.index = FlatMap64(m_groups.size() * 2);
    out.states.assign(m_groups.measures.size(), MeasureStates{});
    for (std::size_t m = 0; m < out.states.size(); ++m)
        out.states[m].layout = m_groups.measures[m].layout;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (int cn = m_colLeaf[g]; cn >= 0; cn = cols.nodes[std::size_t(cn)].parent) {
            if (cols.nodeLine[std::size_t(cn)] < 0)
                continue;
            bool inserted = false;
            const std::int32_t cell = out.index.findOrInsert(std::uint64_t(m_rowLeaf[g]) << 32 | std::uint32_t(cn),
                                                             std::int32_t(out.rows.size()), &inserted);
            if (inserted) {
                out.rows.push_back(0);
                for (MeasureStates& st : out.states)
                    st.resize(out.rows.size());
            }
            for (std::size_t m = 0; m < out.states.size(); ++m)
                out.states[m].merge(std::size_t(cell), out.rows[std::size_t(cell)], m_groups.measures[m], g,
                                    m_groups.rows[g]);
            out.rows[std::size_t(cell)] += m_groups.rows[g];
        }
    }
    return out;
}

double ResultBuilder::leafValue(const LeafCells& cells, int request, std::int32_t cell) const
{
    const DataRequest& ds = m_data[std::size_t(request)];
    if (cell < 0 || ds.measure < 0)
        return CubeResult::Empty;
    return finalValue(cells.states[std::size_t(ds.measure)], std::size_t(cell), cells.rows[std::size_t(cell)],
                      ds.aggregate);
}

double ResultBuilder::rowNodeValue(int d, int node) const
{
    if (m_dense)
        return slotValue(d, std::int32_t(std::size_t(node) * m_colNodes));
    const DataRequest& ds = m_data[std::size_t(d)];
    if (ds.measure < 0 || m_rowNodeRows.empty() || !m_rowNodeRows[std::size_t(node)])
        return CubeResult::Empty;
    return finalValue(m_rowNodeStates[std::size_t(ds.measure)], std::size_t(node), m_rowNodeRows[std::size_t(node)],
                      ds.aggregate);
}

double ResultBuilder::colNodeValue(int d, int node) const
{
    if (m_dense)
        return slotValue(d, std::int32_t(node));
    const DataRequest& ds = m_data[std::size_t(d)];
    if (ds.measure < 0 || m_colNodeRows.empty() || !m_colNodeRows[std::size_t(node)])
        return CubeResult::Empty;
    return finalValue(m_colNodeStates[std::size_t(ds.measure)], std::size_t(node), m_colNodeRows[std::size_t(node)],
                      ds.aggregate);
}

void ResultBuilder::orderChildren(Axis& axis, const AxisLayout& layout, bool isRow)
{
    for (AxisNode& n : axis.nodes) {
        if (n.children.size() < 2)
            continue;
        const std::size_t level = std::size_t(n.level);   // children sit at level + 1, index level
        const std::vector<std::uint32_t>& rank = *layout.rank[level];
        const auto byItem = [&](int a, int b) {
            return rank[axis.nodes[std::size_t(a)].code] < rank[axis.nodes[std::size_t(b)].code];
        };
        const int rd = level < layout.rankData.size() ? layout.rankData[level] : -1;
        if (rd < 0) {
            std::sort(n.children.begin(), n.children.end(), byItem);
            continue;
        }
        const bool desc = layout.rankDescending[level];
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(n.children.size());
        const bool derived = m_data[std::size_t(rd)].measure < 0 && layout.derivedValue;
        for (int c : n.children)
            keyed.emplace_back(derived ? layout.derivedValue(rd, c) : isRow ? rowNodeValue(rd, c) : colNodeValue(rd, c), c);
        std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            const bool ea = std::isnan(a.first), eb = std::isnan(b.first);
            if (ea != eb)
                return eb;   // empty values last either way
            if (!ea && a.first != b.first)
                return desc ? a.first > b.first : a.first < b.first;
            return byItem(a.second, b.second);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            n.children[i] = keyed[i].second;
    }
}

void ResultBuilder::walk(Axis& axis, const AxisLayout& layout, int node)
{
    const int L = int(layout.fields.size());
    const int level = axis.nodes[std::size_t(node)].level;
    if (node != 0 && (level == L || !layout.expanded(axis, node))) {
        axis.lines.push_back(AxisLine{node, false});
        return;
    }
    for (std::size_t i = 0; i < axis.nodes[std::size_t(node)].children.size(); ++i)
        walk(axis, layout, axis.nodes[std::size_t(node)].children[i]);
    const bool footer = node == 0 ? (L == 0 || layout.footerVisible[0]) : layout.footerVisible[std::size_t(level - 1)];
    if (footer)
        axis.lines.push_back(AxisLine{node, true});
}

void ResultBuilder::buildLines(Axis& axis, const AxisLayout& layout)
{
    axis.lines.clear();
    walk(axis, layout, 0);
    axis.nodeLine.assign(axis.nodes.size(), -1);
    axis.maxDepth = 0;
    for (std::size_t i = 0; i < axis.lines.size(); ++i) {
        axis.nodeLine[std::size_t(axis.lines[i].node)] = int(i);
        axis.maxDepth = std::max(axis.maxDepth, axis.nodes[std::size_t(axis.lines[i].node)].level);
    }
}

void ResultBuilder::buildSparseCells(CubeResult& out)
{
    out.sparse = FlatMap64(m_groups.size() * 4);
    out.sparseKeys.clear();
    m_slotRows.clear();
    m_slotStates.assign(m_groups.measures.size(), MeasureStates{});
    for (std::size_t m = 0; m < m_slotStates.size(); ++m)
        m_slotStates[m].layout = m_groups.measures[m].layout;
    std::vector<int> rowNodes, colNodes;
    int lastRowLeaf = -1, lastColLeaf = -1;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        if (m_rowLeaf[g] != lastRowLeaf) {
            rowNodes.clear();
            for (int n = m_rowLeaf[g]; n >= 0; n = out.rows.nodes[std::size_t(n)].parent)
                if (out.rows.nodeLine[std::size_t(n)] >= 0)
                    rowNodes.push_back(n);
            lastRowLeaf = m_rowLeaf[g];
        }
        if (m_colLeaf[g] != lastColLeaf) {
            colNodes.clear();
            for (int n = m_colLeaf[g]; n >= 0; n = out.cols.nodes[std::size_t(n)].parent)
                if (out.cols.nodeLine[std::size_t(n)] >= 0)
                    colNodes.push_back(n);
            lastColLeaf = m_colLeaf[g];
        }
        for (int rn : rowNodes) {
            for (int cn : colNodes) {
                bool inserted = false;
                const std::int32_t slot = out.sparse.findOrInsert(std::uint64_t(rn) << 32 | std::uint32_t(cn),
                                                                  std::int32_t(m_slotRows.size()), &inserted);
                if (inserted) {
                    out.sparseKeys.push_back(std::uint64_t(rn) << 32 | std::uint32_t(cn));
                    m_slotRows.push_back(0);
                    for (MeasureStates& s : m_slotStates)
                        s.resize(m_slotRows.size());
                }
                for (std::size_t m = 0; m < m_slotStates.size(); ++m)
                    m_slotStates[m].merge(std::size_t(slot), m_slotRows[std::size_t(slot)], m_groups.measures[m], g,
                                          m_groups.rows[g]);
                m_slotRows[std::size_t(slot)] += m_groups.rows[g];
            }
        }
    }
}

void ResultBuilder::build(CubeResult& out, bool nodeTotals)
{
    buildTree(out.rows, m_rowLayout, 0, m_rowLeaf);
    buildTree(out.cols, m_colLayout, m_rowLayout.fields.size(), m_colLeaf);
    m_dense = double(out.rows.nodes.size()) * double(out.cols.nodes.size()) <= double(m_denseLimit);
    if (m_dense)
        buildMatrix(out.rows, out.cols);

    else if (nodeTotals)
        computeNodeTotals(out.rows, out.cols);
    orderChildren(out.rows, m_rowLayout, true);
    orderChildren(out.cols, m_colLayout, false);
    out.denseCells = m_dense;
    out.colNodes = m_colNodes;
    if (m_groups.size() == 0) {
        // Nothing passes: both axes are empty.
        out.rows.nodeLine.assign(out.rows.nodes.size(), -1);
        out.cols.nodeLine.assign(out.cols.nodes.size(), -1);
        out.colLines = 0;
        out.values.assign(m_data.size(), {});
        return;
    }
    buildLines(out.rows, m_rowLayout);
    buildLines(out.cols, m_colLayout);
    out.colLines = out.cols.lines.size();
    if (!m_dense)
        buildSparseCells(out);
    out.values.assign(m_data.size(), std::vector<double>(m_slotRows.size(), CubeResult::Empty));
    for (std::size_t d = 0; d < m_data.size(); ++d) {
        if (m_data[d].measure < 0)
            continue;
        const MeasureStates& st = m_slotStates[std::size_t(m_data[d].measure)];
        double* v = out.values[d].data();
        parallelFor(m_slotRows.size() < m_minWork ? 1 : m_threads, m_slotRows.size(), [&](int, std::size_t lo, std::size_t hi) {
            for (std::size_t s = lo; s < hi; ++s)
                if (m_slotRows[s])
                    v[s] = finalValue(st, s, m_slotRows[s], m_data[d].aggregate);
        });
    }
    if (m_dense)
        out.cellRows = m_slotRows;
}

} // namespace pivot

#include "pivot/ResultBuilder.h"

#include "pivot/FlatMap64.h"

#include <algorithm>
#include <cmath>

namespace pivot {

ResultBuilder::ResultBuilder(const GroupSet& groups, AxisSpec rows, AxisSpec cols, std::vector<DataSpec> data)
    : m_groups(groups), m_rowSpec(std::move(rows)), m_colSpec(std::move(cols)), m_data(std::move(data))
{
}

void ResultBuilder::buildTree(Axis& axis, const AxisSpec& spec, std::size_t keyOffset, std::vector<int>& leafOfGroup)
{
    const std::size_t L = spec.fields.size();
    axis.fields = spec.fields;
    axis.nodes.clear();
    axis.nodes.push_back(AxisNode{});
    const std::size_t G = m_groups.size();
    leafOfGroup.assign(G, 0);
    if (L == 0)
        return;
    FlatMap64 children(G * L + 16);
    // Consecutive groups often share a prefix; remember the previous path to skip lookups.
    std::vector<std::uint32_t> prevCodes(L, 0xFFFFFFFFu);
    std::vector<int> prevNodes(L, -1);
    for (std::size_t g = 0; g < G; ++g) {
        const std::uint32_t* key = m_groups.keys.data() + g * m_groups.keyWidth + keyOffset;
        int node = 0;
        bool same = true;
        for (std::size_t l = 0; l < L; ++l) {
            if (same && prevCodes[l] == key[l]) {
                node = prevNodes[l];
                continue;
            }
            same = false;
            bool inserted = false;
            const std::uint64_t k = std::uint64_t(node) << 32 | key[l];
            const int child = children.findOrInsert(k, std::int32_t(axis.nodes.size()), &inserted);
            if (inserted) {
                AxisNode n;
                n.parent = node;
                n.level = int(l) + 1;
                n.code = key[l];
                axis.nodes.push_back(std::move(n));
                axis.nodes[node].children.push_back(child);
            }
            node = child;
            prevCodes[l] = key[l];
            prevNodes[l] = node;
        }
        leafOfGroup[g] = node;
    }
}

void ResultBuilder::computeNodeTotals(const Axis& rows, const Axis& cols)
{
    const auto init = [&](std::vector<std::uint32_t>& r, std::vector<MeasureStates>& s, std::size_t n) {
        r.assign(n, 0);
        s.resize(m_groups.measures.size());
        for (std::size_t m = 0; m < s.size(); ++m) {
            s[m] = MeasureStates{};
            s[m].layout = m_groups.measures[m].layout;
            s[m].resize(n);
        }
    };
    init(m_rowNodeRows, m_rowNodeStates, rows.nodes.size());
    init(m_colNodeRows, m_colNodeStates, cols.nodes.size());
    const auto add = [&](std::vector<std::uint32_t>& r, std::vector<MeasureStates>& s, int node, std::size_t g) {
        for (std::size_t m = 0; m < s.size(); ++m)
            s[m].merge(std::size_t(node), r[node], m_groups.measures[m], g, m_groups.rows[g]);
        r[node] += m_groups.rows[g];
    };
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (int n = m_rowLeaf[g]; n >= 0; n = rows.nodes[n].parent)
            add(m_rowNodeRows, m_rowNodeStates, n, g);
        for (int n = m_colLeaf[g]; n >= 0; n = cols.nodes[n].parent)
            add(m_colNodeRows, m_colNodeStates, n, g);
    }
}

double ResultBuilder::rowNodeValue(int d, int node) const
{
    const DataSpec& ds = m_data[d];
    if (ds.measure < 0 || m_rowNodeRows.empty() || !m_rowNodeRows[node])
        return CubeResult::Empty;
    return finalValue(m_rowNodeStates[ds.measure], std::size_t(node), m_rowNodeRows[node], ds.aggregate);
}

double ResultBuilder::colNodeValue(int d, int node) const
{
    const DataSpec& ds = m_data[d];
    if (ds.measure < 0 || m_colNodeRows.empty() || !m_colNodeRows[node])
        return CubeResult::Empty;
    return finalValue(m_colNodeStates[ds.measure], std::size_t(node), m_colNodeRows[node], ds.aggregate);
}

void ResultBuilder::orderChildren(Axis& axis, const AxisSpec& spec, bool isRow)
{
    for (AxisNode& n : axis.nodes) {
        if (n.children.size() < 2)
            continue;
        const std::size_t level = std::size_t(n.level);   // children sit at level + 1, index level
        const std::vector<std::uint32_t>& rank = *spec.rank[level];
        const auto byItem = [&](int a, int b) { return rank[axis.nodes[a].code] < rank[axis.nodes[b].code]; };
        const int rd = level < spec.rankData.size() ? spec.rankData[level] : -1;
        if (rd < 0 || m_rowNodeRows.empty()) {
            std::sort(n.children.begin(), n.children.end(), byItem);
            continue;
        }
        const bool desc = spec.rankDescending[level];
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(n.children.size());
        for (int c : n.children)
            keyed.emplace_back(isRow ? rowNodeValue(rd, c) : colNodeValue(rd, c), c);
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

void ResultBuilder::walk(Axis& axis, const AxisSpec& spec, int node)
{
    const AxisNode& n = axis.nodes[node];
    const int L = int(spec.fields.size());
    if (node != 0 && (n.level == L || !spec.expanded(axis, node))) {
        axis.lines.push_back(AxisLine{node, false});
        return;
    }
    for (std::size_t i = 0; i < axis.nodes[node].children.size(); ++i)
        walk(axis, spec, axis.nodes[node].children[i]);
    const bool footer = node == 0 ? (L == 0 || spec.footerVisible[0]) : spec.footerVisible[n.level - 1];
    if (footer)
        axis.lines.push_back(AxisLine{node, true});
}

void ResultBuilder::buildLines(Axis& axis, const AxisSpec& spec)
{
    axis.lines.clear();
    walk(axis, spec, 0);
    axis.nodeLine.assign(axis.nodes.size(), -1);
    axis.maxDepth = 0;
    for (std::size_t i = 0; i < axis.lines.size(); ++i) {
        axis.nodeLine[axis.lines[i].node] = int(i);
        axis.maxDepth = std::max(axis.maxDepth, axis.nodes[axis.lines[i].node].level);
    }
}

void ResultBuilder::buildCells(CubeResult& out)
{
    const std::size_t R = out.rows.lines.size();
    const std::size_t C = out.colLines;
    out.denseCells = R * C <= (std::size_t(1) << 22);
    if (out.denseCells)
        out.dense.assign(R * C, -1);
    else
        out.sparse = FlatMap64(m_groups.size() * 4);
    m_slotRows.clear();
    m_slotStates.assign(m_groups.measures.size(), MeasureStates{});
    for (std::size_t m = 0; m < m_slotStates.size(); ++m)
        m_slotStates[m].layout = m_groups.measures[m].layout;

    std::vector<int> rowLines, colLines;
    int lastRowLeaf = -1, lastColLeaf = -1;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        if (m_rowLeaf[g] != lastRowLeaf) {
            rowLines.clear();
            for (int n = m_rowLeaf[g]; n >= 0; n = out.rows.nodes[n].parent)
                if (out.rows.nodeLine[n] >= 0)
                    rowLines.push_back(out.rows.nodeLine[n]);
            lastRowLeaf = m_rowLeaf[g];
        }
        if (m_colLeaf[g] != lastColLeaf) {
            colLines.clear();
            for (int n = m_colLeaf[g]; n >= 0; n = out.cols.nodes[n].parent)
                if (out.cols.nodeLine[n] >= 0)
                    colLines.push_back(out.cols.nodeLine[n]);
            lastColLeaf = m_colLeaf[g];
        }
        for (int rl : rowLines) {
            for (int cl : colLines) {
                std::int32_t slot;
                const std::int32_t next = std::int32_t(m_slotRows.size());
                bool inserted = false;
                if (out.denseCells) {
                    std::int32_t& s = out.dense[std::size_t(rl) * C + std::size_t(cl)];
                    inserted = s < 0;
                    if (inserted)
                        s = next;
                    slot = s;
                } else {
                    slot = out.sparse.findOrInsert(std::uint64_t(rl) << 32 | std::uint32_t(cl), next, &inserted);
                }
                if (inserted) {
                    m_slotRows.push_back(0);
                    for (MeasureStates& s : m_slotStates)
                        s.resize(m_slotRows.size());
                }
                for (std::size_t m = 0; m < m_slotStates.size(); ++m)
                    m_slotStates[m].merge(std::size_t(slot), m_slotRows[slot], m_groups.measures[m], g, m_groups.rows[g]);
                m_slotRows[slot] += m_groups.rows[g];
            }
        }
    }
}

double ResultBuilder::slotValue(int d, std::int32_t slot) const
{
    const DataSpec& ds = m_data[d];
    if (slot < 0 || ds.measure < 0)
        return CubeResult::Empty;
    return finalValue(m_slotStates[ds.measure], std::size_t(slot), m_slotRows[slot], ds.aggregate);
}

void ResultBuilder::forEachGroupLeaf(const std::function<void(int, int, std::size_t)>& fn) const
{
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        fn(m_rowLeaf[g], m_colLeaf[g], g);
}

void ResultBuilder::build(CubeResult& out, bool nodeTotals)
{
    buildTree(out.rows, m_rowSpec, 0, m_rowLeaf);
    buildTree(out.cols, m_colSpec, m_rowSpec.fields.size(), m_colLeaf);
    if (nodeTotals)
        computeNodeTotals(out.rows, out.cols);
    orderChildren(out.rows, m_rowSpec, true);
    orderChildren(out.cols, m_colSpec, false);
    if (m_groups.size() == 0) {
        // Nothing passes: both axes are empty.
        out.rows.lines.clear();
        out.cols.lines.clear();
        out.rows.nodeLine.assign(out.rows.nodes.size(), -1);
        out.cols.nodeLine.assign(out.cols.nodes.size(), -1);
        out.colLines = 0;
        out.values.assign(m_data.size(), {});
        return;
    }
    buildLines(out.rows, m_rowSpec);
    buildLines(out.cols, m_colSpec);
    out.colLines = out.cols.lines.size();
    buildCells(out);
    out.values.assign(m_data.size(), std::vector<double>(m_slotRows.size(), CubeResult::Empty));
    for (std::size_t d = 0; d < m_data.size(); ++d)
        for (std::size_t s = 0; s < m_slotRows.size(); ++s)
            out.values[d][s] = slotValue(int(d), std::int32_t(s));
}

} // namespace pivot

#pragma once

#include "pivot/Aggregator.h"
#include "pivot/CubeResult.h"

#include <functional>
#include <vector>

namespace pivot {

// How one axis is laid out: its fields by level and their order, totals and expansion.
struct AxisLayout {
    std::vector<int> fields;                             // field ids by level
    std::vector<std::uint32_t> cardinality;              // dictionary size per level
    std::vector<const std::vector<std::uint32_t>*> rank; // per level: position of each code in item order
    std::vector<bool> footerVisible;                     // per level
    std::function<bool(const Axis& axis, int node)> expanded;
    // Ranking per level: data layout index to order siblings by (-1 none) and direction.
    std::vector<int> rankData;
    std::vector<bool> rankDescending;
    // Decimals the ranked values show (VbFormat::shownDecimals): values that show alike tie.
    std::vector<int> rankDecimals;
    // Whole-node value of a data request that has no measure of its own (a calculated field); optional.
    std::function<double(int request, int node)> derivedValue;
};

// One shown data field: which measure states it reads and how it aggregates them.
struct DataRequest {
    int fieldId = -1;
    int measure = -1;      // index in GroupSet::measures; -1 for a field without a column
    int low = -1;          // the Low part of a High map's sums, else -1
    int beyond = -1;       // beside them, the count of numbers beyond the units where the map counts them, else -1
    int aggregate = 0;
    ValueMap map;          // how the column's numbers entered the states of `measure`
    int decimals = -1;     // of the measure's numbers (MeasureSummary::decimals), -1 when none hold any
};

// Turns the finest groups into both axes and the cells of every node pair. Totals are rolled up level by level
// from the finest cells: into a dense node matrix when it fits, else into per-row-node lists of cells (each row
// node a small group-by of its children's cells), built level by level in parallel. The sparse cells cover every
// row node and the column nodes that can show (the root included), so whole-node totals are cells as well.
class ResultBuilder {
public:
    // threads: workers for the roll-ups; minWork: fewer cells than this use one thread. states: the slot states,
    // kept by the caller so that the next recompute reuses their memory.
    ResultBuilder(const GroupSet& groups, AxisLayout rows, AxisLayout cols, std::vector<DataRequest> data,
                  std::vector<MeasureStates>& states, int threads = 1, std::size_t minWork = 65536);

    // Builds the axes and the cells, then the values of every data layout (by index).
    void build(CubeResult& out);

    const DataRequest& request(int d) const { return m_data[std::size_t(d)]; }
    // Value of data layout d in a slot of the result.
    double slotValue(int d, std::int32_t slot) const;
    // Value of data layout d over a whole row node (all columns) or a whole column node (all rows).
    double rowNodeValue(int d, int node) const;
    double colNodeValue(int d, int node) const;

    // Node pairs up to this many use the dense node matrix.
    void setDenseMatrixLimit(std::size_t limit) { m_denseLimit = limit; }

private:
    // An axis whose level tables, indexed by key prefix, all fit: built with the other such axis in two walks.
    struct PrefixAxis {
        Axis* axis;
        std::size_t keyOffset;
        Buffer<int>* leafOfGroup;
        std::vector<std::size_t> cards;
        std::vector<std::vector<std::int32_t>> tables;
    };

    // Builds the axis level by level, or queues it in `prefixed` when its prefix tables fit.
    void buildTree(Axis& axis, const AxisLayout& layout, std::size_t keyOffset, Buffer<int>& leafOfGroup,
                   std::vector<PrefixAxis>& prefixed);
    void buildPrefixTrees(std::vector<PrefixAxis>& axes);
    // Numbers the marked (>= 0) entries of a (parent, code) table as the nodes of the next level, in table order,
    // appends those nodes with their parents' child lists, and leaves each entry holding its node. The parent of
    // table row i is node parentOf[i] when given (-1: no such parent), else node parentBase + i.
    void numberMarked(Axis& axis, std::vector<std::int32_t>& dense, std::size_t card, std::size_t parentBase,
                      int level, const std::int32_t* parentOf = nullptr) const;
    // Numbers the distinct (parent, code) pairs of the groups, whose parents are current[g] (nodes from parentBase),
    // as the nodes of the next level in (parent, code) order, and leaves each group's node in current. For levels
    // too large for a dense table.
    template <typename CodeOf>
    void numberSparse(Axis& axis, Buffer<int>& current, std::size_t parentBase, int level, CodeOf codeOf) const;
    void buildMatrix(const Axis& rows, const Axis& cols);
    struct SparseBuild;
    void buildSparse(const Axis& rows, const Axis& cols);
    void orderChildren(Axis& axis, const AxisLayout& layout, bool isRow);
    // Orders children by item rank (a place per item, byRank: work space).
    void placeByRank(const Axis& axis, std::vector<int>& children, const std::vector<std::uint32_t>& rank,
                     Buffer<int>& byRank) const;
    void buildLines(Axis& axis, const AxisLayout& layout);
    void walk(Axis& axis, const AxisLayout& layout, int node, int level);
    void initStates(std::vector<MeasureStates>& states, std::size_t n) const;

    const GroupSet& m_groups;
    AxisLayout m_rowLayout;
    AxisLayout m_colLayout;
    std::vector<DataRequest> m_data;
    std::vector<MeasureStates>& m_states;   // per measure, one cell per slot
    CubeResult* m_out = nullptr;
    Buffer<int> m_rowLeaf;   // per group
    Buffer<int> m_colLeaf;
    bool m_dense = false;
    std::size_t m_denseLimit = std::size_t(1) << 24;
    int m_threads = 1;
    std::size_t m_minWork = 65536;
    std::size_t m_colNodes = 0;
};

} // namespace pivot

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
    // Whole-node value of a data request that has no measure of its own (a calculated field); optional.
    std::function<double(int request, int node)> derivedValue;
};

// One shown data field: which measure states it reads and how it aggregates them.
struct DataRequest {
    int fieldId = -1;
    int measure = -1;      // index in GroupSet::measures; -1 for a field without a column
    int aggregate = 0;
};

// Turns the finest groups into both axes and the cells of every node pair. Totals are rolled up level by level
// from the finest cells (a dense node matrix when it fits, else per group into a sparse map).
class ResultBuilder {
public:
    // threads: workers for the matrix roll-up; minWork: fewer cells than this use one thread.
    ResultBuilder(const GroupSet& groups, AxisLayout rows, AxisLayout cols, std::vector<DataRequest> data,
                  int threads = 1, std::size_t minWork = 65536);

    // Builds the axes and the cells, then the values of every data layout (by index). nodeTotals asks for
    // whole-node values (ranking, percentages) also in the sparse case.
    void build(CubeResult& out, bool nodeTotals);

    // Value of data layout d in a slot of the result.
    double slotValue(int d, std::int32_t slot) const;
    // Value of data layout d over a whole row node (all columns) or a whole column node (all rows).
    double rowNodeValue(int d, int node) const;
    double colNodeValue(int d, int node) const;
    // States of the innermost row level (row leaf x column node with a line), for total-row functions when
    // the cells are sparse and leaf cells of collapsed items are not kept.
    struct LeafCells {
        FlatMap64 index;   // rowLeaf << 32 | colNode -> cell
        std::vector<std::uint32_t> rows;
        std::vector<MeasureStates> states;
    };
    LeafCells leafCells(const Axis& cols) const;
    double leafValue(const LeafCells& cells, int request, std::int32_t cell) const;

    // Node pairs up to this many use the dense node matrix.
    void setDenseMatrixLimit(std::size_t limit) { m_denseLimit = limit; }

private:
    void buildTree(Axis& axis, const AxisLayout& layout, std::size_t keyOffset, std::vector<int>& leafOfGroup);
    void buildMatrix(const Axis& rows, const Axis& cols);
    void computeNodeTotals(const Axis& rows, const Axis& cols);
    void orderChildren(Axis& axis, const AxisLayout& layout, bool isRow);
    void buildLines(Axis& axis, const AxisLayout& layout);
    void walk(Axis& axis, const AxisLayout& layout, int node);
    void buildSparseCells(CubeResult& out);
    void initStates(std::vector<std::uint32_t>& rows, std::vector<MeasureStates>& states, std::size_t n) const;

    const GroupSet& m_groups;
    AxisLayout m_rowLayout;
    AxisLayout m_colLayout;
    std::vector<DataRequest> m_data;
    std::vector<int> m_rowLeaf;   // per group
    std::vector<int> m_colLeaf;
    bool m_dense = false;
    std::size_t m_denseLimit = std::size_t(1) << 24;
    int m_threads = 1;
    std::size_t m_minWork = 65536;
    std::size_t m_colNodes = 0;
    // Cell states: the node matrix (dense) or the slots of the sparse map.
    std::vector<std::uint32_t> m_slotRows;
    std::vector<MeasureStates> m_slotStates;
    // Sparse case only: states over whole row nodes and whole column nodes.
    std::vector<std::uint32_t> m_rowNodeRows, m_colNodeRows;
    std::vector<MeasureStates> m_rowNodeStates, m_colNodeStates;
};

} // namespace pivot

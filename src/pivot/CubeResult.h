#pragma once

#include "pivot/DefaultInitAllocator.h"
#include "pivot/MeasureStates.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pivot {

// One node of an axis tree: an item path prefix. Node 0 is the root (the grand total). A parent always has
// a smaller index than its children.
struct AxisNode {
    int parent = -1;
    int level = 0;               // 0 root, L = the item of the field at position L - 1
    std::uint32_t code = 0;      // dictionary code of the item at this level
    std::vector<int> children;   // in axis order
};

// One line of an axis: an item line (collapsed or last level) or the total line of its node.
struct AxisLine {
    int node = 0;
    bool total = false;
};

struct Axis {
    std::vector<int> fields;     // field ids by level (position order at compute time)
    // A large axis is rebuilt by every recompute: its arrays sit on huge pages, reused from the last one.
    std::vector<AxisNode, LargePageAllocator<AxisNode>> nodes;
    std::vector<AxisLine, LargePageAllocator<AxisLine>> lines;
    Buffer<int> nodeLine;        // line of each node, or -1
    int maxDepth = 0;

    // Node shown at level (1-based) on the path of node, or -1 when the node is shallower.
    int ancestorAt(int node, int level) const
    {
        if (level > nodes[node].level)
            return -1;
        while (nodes[node].level > level)
            node = nodes[node].parent;
        return node;
    }
};

// Reasons a data field's cells show an error text instead of a number.
enum class CellError : std::uint8_t { None = 0, Syntax = 1, UnknownName = 2 };

// The computed state of a cube: both axes and every cell of every visible data field.
struct CubeResult {
    // A cell with no value, and one whose value is undefined (an infinity of each sign added up, the deviation of an
    // infinity): two NaNs told apart by their bits. Values computed are checked with defined(): any NaN they come to
    // is Undefined, so Empty is only ever what the engine writes for a cell without a value.
    static constexpr double Empty = std::numeric_limits<double>::quiet_NaN();
    static constexpr double Undefined = std::bit_cast<double>(std::uint64_t(0x7FF8000000000DEFu));
    static bool isEmpty(double v) { return std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(Empty); }
    static bool isUndefined(double v) { return v != v && !isEmpty(v); }
    static double defined(double v) { return v != v ? Undefined : v; }

    Axis rows;
    Axis cols;
    std::vector<int> dataFields;             // visible data fields, DataFields order
    int dataSplit = 1;                       // columns per column line (number of data fields when >= 2)
    std::size_t colLines = 0;
    bool anyPassing = false;                 // at least one fact row passes the filters

    // Cells are addressed by (row node, column node), so every total and every collapsed line has one.
    // Dense: slot = rowNode * colNodes + colNode over all node pairs. Sparse: the slots of each row node are a
    // run sorted by column node (rowBegin, rowSlots), holding only the pairs that have rows.
    bool denseCells = true;
    std::size_t colNodes = 0;
    Buffer<std::uint32_t> cellRows;          // fact rows per slot (dense: 0 = empty cell)
    Buffer<std::uint32_t> slotCol;           // sparse only: column node of each slot
    Buffer<std::uint64_t> rowBegin;          // sparse only: first slot of each row node
    Buffer<std::uint32_t> rowSlots;          // sparse only: slots of each row node
    std::vector<Buffer<double>> values;      // [data field][slot]; NaN marks an empty cell
    std::vector<MeasureStates> states;       // [measure][slot]: the aggregate states the values come from
    // Per data field whose cells are sums taken at its measure's decimals: the states of its sums and how its
    // numbers entered them (ValueMap), and the row levels whose footer types replace the sums on their total lines.
    // measure -1 for the other fields (other aggregates, formulas, percentages).
    struct ExactSums {
        int measure = -1;
        int low = -1;
        int beyond = -1;
        ValueMap map;
        std::vector<bool> footerLevels;
    };
    std::vector<ExactSums> exactSums;
    std::vector<CellError> errors;           // per data field: every cell of the field shows the error
    std::unordered_map<std::uint64_t, CellError> cellErrors;   // (data field << 40 | slot): single cells

    // Calls fn(slot, row node, column node) for every slot that holds rows: a sparse slot's row node is the run it
    // lies in, so no slot stores it.
    template <typename Fn>
    void forEachFilledSlot(Fn&& fn) const
    {
        if (denseCells) {
            for (std::size_t s = 0; s < cellRows.size(); ++s)
                if (cellRows[s])
                    fn(s, s / colNodes, s % colNodes);
            return;
        }
        for (std::size_t rn = 0; rn < rowSlots.size(); ++rn)
            for (std::uint64_t s = rowBegin[rn], e = s + rowSlots[rn]; s < e; ++s)
                fn(std::size_t(s), rn, std::size_t(slotCol[s]));
    }
    std::size_t slotCount() const { return denseCells ? cellRows.size() : slotCol.size(); }
    bool slotHasRows(std::size_t slot) const { return !denseCells || cellRows[slot] != 0; }

    std::int32_t nodeSlot(std::size_t rowNode, std::size_t colNode) const
    {
        if (denseCells) {
            const std::size_t s = rowNode * colNodes + colNode;
            return s < cellRows.size() && cellRows[s] ? std::int32_t(s) : -1;
        }
        if (rowNode >= rowSlots.size())
            return -1;
        const std::uint32_t* first = slotCol.data() + rowBegin[rowNode];
        const std::uint32_t* last = first + rowSlots[rowNode];
        const std::uint32_t* at = std::lower_bound(first, last, std::uint32_t(colNode));
        return at != last && *at == colNode ? std::int32_t(at - slotCol.data()) : -1;
    }
    std::int32_t slot(std::size_t rowLine, std::size_t colLine) const
    {
        return nodeSlot(std::size_t(rows.lines[rowLine].node), std::size_t(cols.lines[colLine].node));
    }

    int rowCount() const { return int(rows.lines.size()); }
    int colCount() const { return int(colLines * std::size_t(dataSplit)); }
};

} // namespace pivot

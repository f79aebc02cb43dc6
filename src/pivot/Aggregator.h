#pragma once

#include "pivot/CubeData.h"
#include "pivot/DefaultInitAllocator.h"
#include "pivot/MeasureStates.h"

#include <cstdint>
#include <vector>

namespace pivot {

// What one aggregation pass reads: the key columns (row fields, then column fields), the filters and the
// measures whose states are needed.
struct AggregateInput {
    const CubeData* data = nullptr;
    std::vector<int> keyColumns;
    struct FilterColumn {
        int column;
        const std::vector<std::uint8_t>* hidden;   // by code; codes beyond the end are kept
    };
    std::vector<FilterColumn> filters;
    struct Measure {
        int column;
        bool minMax;
        bool variance;
        ValueMap map = {};   // how the column's numbers enter the states
        bool operator==(const Measure&) const = default;
    };
    std::vector<Measure> measures;
    int threads = 1;                               // 0 = all cores
    std::size_t denseCellLimit = std::size_t(1) << 24;
    std::size_t denseBytes = std::size_t(64) << 20; // the one dense state array of a pass
    std::size_t minRowsPerThread = 100000;         // smaller inputs are not worth a thread
};

// The finest cells that hold at least one passing fact row: their key codes and their states.
struct GroupSet {
    std::size_t keyWidth = 0;
    Buffer<std::uint32_t> keys;          // keyWidth codes per group
    Buffer<std::uint32_t> rows;          // passing fact rows per group
    std::vector<MeasureStates> measures; // one per input measure, same order

    std::size_t size() const { return rows.size(); }
    // The groups none of whose key codes is hidden (per key column: its hidden flags by code, or null), in order;
    // threads as for aggregate (0 = all cores).
    GroupSet filtered(const std::vector<const std::vector<std::uint8_t>*>& hiddenByKey, int threads) const;
    // The groups none of whose key codes is hidden, merged by the codes of the key positions `keep` alone (in that
    // order; cardinality: the code count of each kept position), in ascending order of those codes. Meant for
    // small results: the caller checks rollUpCells first.
    GroupSet rolledUp(const std::vector<std::size_t>& keep, const std::vector<std::uint32_t>& cardinality,
                      const std::vector<const std::vector<std::uint8_t>*>& hiddenByKey, int threads) const;
    // Cells of the dense key space rolledUp works in.
    static double rollUpCells(const std::vector<std::uint32_t>& cardinality);
};

// One pass over the fact rows. Rows are keyed by the mixed-radix index of their codes. Small key spaces are
// accumulated by each thread into its own array; larger ones are partitioned by key range: rows are sorted by
// partition, then whole partitions are accumulated by one thread each (into one shared dense array, in rounds
// of chunks of rows, or, when the key space is sparse, into a dense index or a hash table per partition), so no
// state is held twice and the partitions stay cache-sized.
GroupSet aggregate(const AggregateInput& input);

// Worker threads to use for a request of n (0 = all cores).
int resolveThreads(int n);

} // namespace pivot

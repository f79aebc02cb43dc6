#pragma once

#include "pivot/CubeData.h"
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
    };
    std::vector<Measure> measures;
    int threads = 1;                               // 0 = all cores
    std::size_t denseCellLimit = std::size_t(1) << 24;
    std::size_t denseBytesPerThread = std::size_t(64) << 20;
    std::size_t minRowsPerThread = 100000;         // smaller inputs are not worth a thread
    // Work arrays kept by the caller between passes, so that repeated recomputes of a large cube do not pay
    // for fresh pages (first-touch faults serialise the worker threads). May be null.
    std::vector<std::vector<double>>* scratch = nullptr;
};

// The finest cells that hold at least one passing fact row: their key codes and their states.
struct GroupSet {
    std::size_t keyWidth = 0;
    std::vector<std::uint32_t> keys;     // keyWidth codes per group
    std::vector<std::uint32_t> rows;     // passing fact rows per group
    std::vector<MeasureStates> measures; // one per input measure, same order

    std::size_t size() const { return rows.size(); }
};

// One pass over the fact rows: dense mixed-radix arrays when the key space fits the budget, else group
// ids assigned through a hash map; rows split over worker threads with partial states merged at the end.
GroupSet aggregate(const AggregateInput& input);

// Worker threads to use for a request of n (0 = all cores).
int resolveThreads(int n);

} // namespace pivot

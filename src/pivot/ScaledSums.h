#pragma once

#include "pivot/ValueMap.h"

#include <cstddef>
#include <cstdint>

namespace pivot {

// The values of cells [lo, hi) of a sum kept in whole units of a power of ten: each sum over `scale` rounded once, the
// bits the division gives (the double nearest to the exact decimal); CubeResult::Empty for a cell without rows and
// CubeResult::Undefined where the quotient is not a number; never -0.
void scaledSums(const double* sums, const std::uint32_t* rows, double scale, double* out, std::size_t lo,
                std::size_t hi);

// The same for sums cut into a high and a low part (ValueMap::Kind::High; beyond: the counts of numbers beyond the
// units, or null): the bits of map.sum(), those of most cells (whose parts add up below 2^53) taken as above.
void wideScaledSums(const double* high, const double* low, const double* beyond, const std::uint32_t* rows,
                    const ValueMap& map, double* out, std::size_t lo, std::size_t hi);

} // namespace pivot

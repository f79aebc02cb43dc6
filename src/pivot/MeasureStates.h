#pragma once

#include "pivot/DefaultInitAllocator.h"
#include "pivot/ValueMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace pivot {

// Which parts of the mergeable state a measure needs.
struct StateLayout {
    bool counts = false;   // the column has null or non-numeric rows: keep non-null and numeric counts
    bool minMax = false;
    bool variance = false; // Welford mean and M2, and their shift
};

// Deviations of numbers near the largest double keep their squares finite: a cell's Welford state (mean, M2) holds its
// numbers divided by 2^shift, the least power of two that brings every one of them within 2^kRange. The shift is the
// cell's own: a cell of ordinary numbers has none, so a number in one cell never changes another's bits, and scaling
// a state by a power of two changes no bit of it short of the smallest numbers.
namespace welford {

// A cell of up to 2^32 numbers within 2^kRange keeps its squared deviations, and their merges, within 2^1023.
inline constexpr int kRange = 490;

// The shift a number needs: none for one within 2^kRange, an infinity or a NaN.
inline double shiftFor(double x)
{
    const double m = std::fabs(x);
    if (!(m > std::ldexp(1.0, kRange)) || !(m <= std::numeric_limits<double>::max()))
        return 0;
    return double(std::ilogb(m) - (kRange - 1));
}

// A state at shift `from` brought to the larger shift `to`.
inline void rescale(double& mean, double& m2, double from, double to)
{
    const int k = int(from - to);
    mean = std::ldexp(mean, k);
    m2 = std::ldexp(m2, 2 * k);
}

// Adds x to a cell's state; n: the cell's numbers with x.
inline void add(double& mean, double& m2, double& shift, double n, double x)
{
    const double need = shiftFor(x);
    if (need > shift) {
        rescale(mean, m2, shift, need);
        shift = need;
    }
    const double xs = shift == 0 ? x : std::ldexp(x, -int(shift));
    const double delta = xs - mean;
    mean += delta / n;
    m2 += delta * (xs - mean);
}

// Merges the state of nb numbers into one of na (nb > 0).
inline void merge(double& mean, double& m2, double& shift, double na, double meanB, double m2B, double shiftB, double nb)
{
    if (shiftB > shift) {
        rescale(mean, m2, shift, shiftB);
        shift = shiftB;
    } else if (shift > shiftB) {
        rescale(meanB, m2B, shiftB, shift);
    }
    const double n = na + nb;
    const double delta = meanB - mean;
    mean += delta * nb / n;
    m2 += m2B + delta * delta * na * nb / n;
}

} // namespace welford

// Mergeable aggregate states of one measure over many cells, as parallel arrays (only the parts the
// layout asks for). Without counts, the non-null and numeric counts equal the cell's row count.
struct MeasureStates {
    StateLayout layout;
    Buffer<double> sum;
    Buffer<std::uint32_t> nonNull;
    Buffer<std::uint32_t> numeric;
    Buffer<double> min;
    Buffer<double> max;
    Buffer<double> mean;
    Buffer<double> m2;
    Buffer<double> shift;

    // Grows to n cells without setting the new ones (the caller writes every one).
    void resizeUnset(std::size_t cells)
    {
        sum.resize(cells);
        if (layout.counts) {
            nonNull.resize(cells);
            numeric.resize(cells);
        }
        if (layout.minMax) {
            min.resize(cells);
            max.resize(cells);
        }
        if (layout.variance) {
            mean.resize(cells);
            m2.resize(cells);
            shift.resize(cells);
        }
    }

    void reserve(std::size_t cells)
    {
        sum.reserve(cells);
        if (layout.counts) {
            nonNull.reserve(cells);
            numeric.reserve(cells);
        }
        if (layout.minMax) {
            min.reserve(cells);
            max.reserve(cells);
        }
        if (layout.variance) {
            mean.reserve(cells);
            m2.reserve(cells);
            shift.reserve(cells);
        }
    }

    // Sets every cell empty, keeping the arrays' memory (a recompute reuses the pages of the last one).
    void reset(std::size_t cells)
    {
        resizeUnset(cells);
        clearRange(0, cells);
    }

    // Sets cells [lo, hi) empty.
    void clearRange(std::size_t lo, std::size_t hi)
    {
        std::fill(sum.begin() + std::ptrdiff_t(lo), sum.begin() + std::ptrdiff_t(hi), 0.0);
        if (layout.counts) {
            std::fill(nonNull.begin() + std::ptrdiff_t(lo), nonNull.begin() + std::ptrdiff_t(hi), 0u);
            std::fill(numeric.begin() + std::ptrdiff_t(lo), numeric.begin() + std::ptrdiff_t(hi), 0u);
        }
        if (layout.minMax) {
            std::fill(min.begin() + std::ptrdiff_t(lo), min.begin() + std::ptrdiff_t(hi),
                      std::numeric_limits<double>::infinity());
            std::fill(max.begin() + std::ptrdiff_t(lo), max.begin() + std::ptrdiff_t(hi),
                      -std::numeric_limits<double>::infinity());
        }
        if (layout.variance) {
            std::fill(mean.begin() + std::ptrdiff_t(lo), mean.begin() + std::ptrdiff_t(hi), 0.0);
            std::fill(m2.begin() + std::ptrdiff_t(lo), m2.begin() + std::ptrdiff_t(hi), 0.0);
            std::fill(shift.begin() + std::ptrdiff_t(lo), shift.begin() + std::ptrdiff_t(hi), 0.0);
        }
    }

    // Sets cell i empty.
    void clearCell(std::size_t i)
    {
        sum[i] = 0;
        if (layout.counts)
            nonNull[i] = numeric[i] = 0;
        if (layout.minMax) {
            min[i] = std::numeric_limits<double>::infinity();
            max[i] = -std::numeric_limits<double>::infinity();
        }
        if (layout.variance)
            mean[i] = m2[i] = shift[i] = 0;
    }

    // Copies cell s of src into cell d.
    void copyCell(std::size_t d, const MeasureStates& src, std::size_t s)
    {
        sum[d] = src.sum[s];
        if (layout.counts) {
            nonNull[d] = src.nonNull[s];
            numeric[d] = src.numeric[s];
        }
        if (layout.minMax) {
            min[d] = src.min[s];
            max[d] = src.max[s];
        }
        if (layout.variance) {
            mean[d] = src.mean[s];
            m2[d] = src.m2[s];
            shift[d] = src.shift[s];
        }
    }

    void resize(std::size_t cells)
    {
        sum.resize(cells, 0.0);
        if (layout.counts) {
            nonNull.resize(cells, 0);
            numeric.resize(cells, 0);
        }
        if (layout.minMax) {
            min.resize(cells, std::numeric_limits<double>::infinity());
            max.resize(cells, -std::numeric_limits<double>::infinity());
        }
        if (layout.variance) {
            mean.resize(cells, 0.0);
            m2.resize(cells, 0.0);
            shift.resize(cells, 0.0);
        }
    }

    std::size_t bytesPerCell() const
    {
        return 8 + (layout.counts ? 8 : 0) + (layout.minMax ? 16 : 0) + (layout.variance ? 24 : 0);
    }

    // Merges the state of src cell s (with srcRows rows) into cell d (with dstRows rows before the merge).
    void merge(std::size_t d, std::uint32_t dstRows, const MeasureStates& src, std::size_t s, std::uint32_t srcRows)
    {
        const std::uint32_t na = layout.counts ? numeric[d] : dstRows;
        const std::uint32_t nb = src.layout.counts ? src.numeric[s] : srcRows;
        sum[d] += src.sum[s];
        if (layout.counts) {
            nonNull[d] += src.nonNull[s];
            numeric[d] += src.numeric[s];
        }
        if (layout.minMax) {
            if (src.min[s] < min[d])
                min[d] = src.min[s];
            if (src.max[s] > max[d])
                max[d] = src.max[s];
        }
        if (layout.variance && nb > 0)
            welford::merge(mean[d], m2[d], shift[d], double(na), src.mean[s], src.m2[s], src.shift[s], double(nb));
    }
};

// Merges n consecutive cells of src (from s) into n consecutive cells of dst (from d); rows arrays give the
// row counts before the merge and are not updated here.
inline void mergeRange(MeasureStates& dst, std::size_t d, const std::uint32_t* dstRows, const MeasureStates& src,
                       std::size_t s, const std::uint32_t* srcRows, std::size_t n)
{
    if (dst.layout.variance) {
        for (std::size_t i = 0; i < n; ++i)
            if (srcRows[i])
                dst.merge(d + i, dstRows[i], src, s + i, srcRows[i]);
        return;
    }
    double* ds = dst.sum.data() + d;
    const double* ss = src.sum.data() + s;
    for (std::size_t i = 0; i < n; ++i)
        ds[i] += ss[i];
    if (dst.layout.counts) {
        for (std::size_t i = 0; i < n; ++i) {
            dst.nonNull[d + i] += src.nonNull[s + i];
            dst.numeric[d + i] += src.numeric[s + i];
        }
    }
    if (dst.layout.minMax) {
        for (std::size_t i = 0; i < n; ++i) {
            dst.min[d + i] = std::min(dst.min[d + i], src.min[s + i]);
            dst.max[d + i] = std::max(dst.max[d + i], src.max[s + i]);
        }
    }
}

// The aggregate codes of a data field (AggregateFunc).
enum Aggregate : int { Sum = 0, Count = 1, Average = 2, Maximum = 3, Minimum = 4, StdDevSample = 5,
                       StdDevPopulation = 6, VarianceSample = 7, VariancePopulation = 8 };

// The value of one aggregate from a cell's state: CubeResult::Empty when the cell has no value, CubeResult::Undefined
// when the value is (an infinity of each sign added up, the deviation of an infinity). The states' values entered
// through `map`; `low` holds the Low part of a High map's sums (else null), `beyond` the count of its numbers beyond the
// units where the map counts them (else null).
double finalValue(const MeasureStates& s, const MeasureStates* low, const MeasureStates* beyond, std::size_t cell,
                  std::uint32_t rows, int aggregate, const ValueMap& map);

} // namespace pivot

#include "pivot/ScaledSums.h"

#include "pivot/CubeResult.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pivot {

namespace {

// a where `take`, else b: a select without a branch, so that the loops below run on vectors.
inline double pick(bool take, double a, double b)
{
    const std::uint64_t mask = std::uint64_t(0) - std::uint64_t(take);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) | (std::bit_cast<std::uint64_t>(b) & ~mask));
}

// Whole numbers: nothing to divide.
[[gnu::always_inline]] inline void wholeSums(const double* sums, const std::uint32_t* rows, double* out,
                                              std::size_t lo, std::size_t hi)
{
    for (std::size_t s = lo; s < hi; ++s) {
        const double x = sums[s] + 0.0;
        out[s] = pick(rows[s] != 0, CubeResult::defined(x), CubeResult::Empty);
    }
}

void dividedSums(const double* sums, const std::uint32_t* rows, double scale, double* out, std::size_t lo,
                 std::size_t hi)
{
    for (std::size_t s = lo; s < hi; ++s)
        out[s] = rows[s] ? CubeResult::defined(sums[s] / scale + 0.0) : CubeResult::Empty;
}

#if defined(__x86_64__)
// The binary exponents of the sums whose quotient by a power of ten neither overflows on the way nor falls among the
// subnormal numbers: [-900, 900).
constexpr std::uint64_t kFusedLowest = 1023 - 900;
constexpr std::uint64_t kFusedExponents = 1800;

inline bool fusedRange(double a)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    return (((bits >> 52) & 0x7FF) - kFusedLowest < kFusedExponents) | ((bits << 1) == 0);
}

// A division costs several times a multiplication, and a recompute divides every cell of every sum. With a fused
// multiply-add the quotient comes from the reciprocal y (the double nearest to 1/scale, scale = 10^d, d <= 9):
// q = a * y rounded, r = a - q * scale, and q + r * y rounded once, which is a / scale rounded once for any double a
// in range. y is within 2^-53 of 1/scale relatively, so q lies within 2 ulps of a / scale (not always within one);
// r, a multiple of the smaller of a's last place and 2^d times q's, counts fewer than 4 * 5^d of them, so the fused
// multiply-add holds it exactly; and q + r * y = a / scale + r * (y - 1/scale) lies within 2^-52 ulp of a / scale.
// a / scale is never halfway between two doubles (it is a binary fraction only when 5^d divides a's significand,
// and then it has fewer than 53 bits), so for a halfway point m of its binade [2^e, 2^(e+1)), (a / scale - m) *
// scale * 2^(53 - e) is a whole number other than 0: a / scale lies at least ulp / (2 * scale) from every halfway
// point, farther than 2^-52 ulp while scale <= 2^51, and both round alike.
// False when some sum is out of the range where that holds (an infinity or a NaN among them); the caller divides
// those.
__attribute__((target("avx2,fma"))) bool fusedSums(const double* sums, const std::uint32_t* rows, double scale,
                                                   double* out, std::size_t lo, std::size_t hi)
{
    const double y = 1.0 / scale;
    std::uint64_t outside = 0;
    for (std::size_t s = lo; s < hi; ++s) {
        const double a = sums[s];
        const double q = a * y;
        const double r = __builtin_fma(-q, scale, a);
        const double quotient = __builtin_fma(r, y, q) + 0.0;
        outside |= std::uint64_t(!fusedRange(a));
        out[s] = pick(rows[s] != 0, quotient, CubeResult::Empty);
    }
    return outside == 0;
}

__attribute__((target("avx2,fma"))) void wideWholeSums(const double* sums, const std::uint32_t* rows, double* out,
                                                       std::size_t lo, std::size_t hi)
{
    wholeSums(sums, rows, out, lo, hi);
}

bool hasFusedMultiplyAdd()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

} // namespace

void scaledSums(const double* sums, const std::uint32_t* rows, double scale, double* out, std::size_t lo,
                std::size_t hi)
{
#if defined(__x86_64__)
    if (hasFusedMultiplyAdd()) {
        if (scale == 1) {
            wideWholeSums(sums, rows, out, lo, hi);
            return;
        }
        if (fusedSums(sums, rows, scale, out, lo, hi))
            return;
        for (std::size_t s = lo; s < hi; ++s)
            if (!fusedRange(sums[s]))
                dividedSums(sums, rows, scale, out, s, s + 1);
        return;
    }
#endif
    if (scale == 1)
        wholeSums(sums, rows, out, lo, hi);
    else
        dividedSums(sums, rows, scale, out, lo, hi);
}

void wideScaledSums(const double* high, const double* low, const double* beyond, const std::uint32_t* rows,
                    const ValueMap& map, double* out, std::size_t lo, std::size_t hi)
{
    // The parts added up, which is exact below 2^53, over the scale as above: the map's sum there. A block of cells at
    // a time, so that the few cells whose parts reach 2^53 (or add up to no number) take the map's own sum while the
    // block's units are still at hand.
    constexpr std::size_t kBlock = 256;
    const double unit = map.unit();
    double units[kBlock];
    for (std::size_t b = lo; b < hi; b += kBlock) {
        const std::size_t n = std::min(kBlock, hi - b);
        bool below = true;
        for (std::size_t i = 0; i < n; ++i) {
            units[i] = high[b + i] * unit + low[b + i];
            below &= std::fabs(units[i]) < 0x1p53;
        }
        scaledSums(units, rows + b, map.scale, out + b, 0, n);
        if (below)
            continue;
        for (std::size_t i = 0; i < n; ++i)
            if (rows[b + i] && !(std::fabs(units[i]) < 0x1p53))
                out[b + i] = CubeResult::defined(map.sum(high[b + i], low[b + i], beyond ? beyond[b + i] : 0));
    }
}

} // namespace pivot

#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace pivot {

// Sums taken exactly at the decimals of the numbers they add. A sum of numbers of two decimals has two decimals, but
// adding their binary approximations leaves an error in the last bits that grows with every row (86 times 0.99 adds
// up to 85.13999999999993, which shows as 85.1399999999999). So each number counts as the whole number of units of
// its measure's decimals nearest to it (0.99 as 99 hundredths), those are added exactly, and the sum comes back as the
// double nearest to the exact decimal sum. A measure's decimals are found from its numbers alone
// (MeasureColumn::summary); ValueMap says how its numbers enter the aggregation.
namespace decimals {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// The most decimals told apart; a number that needs more holds none of them (fewest gives -1).
inline constexpr int kMost = 9;
inline constexpr double kScale[kMost + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// a rounded to a whole number, half to even, without a library call: adding 2^52 to a magnitude below it leaves no
// bit below the units, and from 2^52 on every double is whole. Infinities and NaNs come back as they are.
inline double whole(double a)
{
    constexpr double k = 0x1p52;
    const double m = std::fabs(a);
    const double r = (m + k) - k;   // worked out either way, so that loops over it vectorize
    return std::copysign(m < k ? r : m, a);
}

// x * scale in units, for a scale of decimals (10^0 .. 10^kMost) and an x that fits it: the whole number nearest to the
// exact product, as two whole doubles (high + low: exact as a sum of integers), and the product's distance from it.
// The product is taken exactly: x is cut into two halves of 26 significant bits (Veltkamp), and a power of ten up
// to 10^9 has 21 significant bits beside its power of two (5^9 < 2^21), so each half's product is a double.
struct Units {
    double high, low;
    double distance;
};
inline Units unitsOf(double x, double scale)
{
    const double c = x * 134217729.0;   // 2^27 + 1
    const double xh = c - (c - x);
    const double ph = xh * scale, pl = (x - xh) * scale;
    const double h = whole(ph);
    const double f = (ph - h) + pl;
    const double g = whole(f);
    return {h, g, std::fabs(f - g)};
}

// Whether x holds the decimals of scale: it lies within half its own last place of a number of those decimals, so
// that it is the double nearest that number, give or take the few units in the last place that a source's own
// arithmetic leaves (0.07 * 3 is 0.21000000000000002), never more than 1/512 of a unit. 1500000000000.25 holds two
// decimals and not one. Magnitudes of 2^60 and more are whole numbers; infinities and NaNs hold any decimals
// (a sum holding one is not finite anyway).
inline bool holds(double x, double scale)
{
    const double m = std::fabs(x);
    if (!(m < 0x1p60))
        return true;
    const Units u = unitsOf(x, scale);
    const double ulp = std::bit_cast<double>(std::bit_cast<std::uint64_t>(m) & 0x7FF0000000000000u) * 0x1p-52;
    return u.distance <= 0.5 * ulp * scale + std::min(m * scale * 0x1p-49, 0x1p-9);
}

// A quick test that implies holds(x, scale), for the loops over every number of a column: a product below 2^40 units
// whose rounding, give or take its own last place, is half the slack away from a whole number. Free of branches.
inline bool holdsQuickly(double x, double scale)
{
    const double s = std::fabs(x) * scale;
    const double d = std::fabs(s - whole(s));
    return (s < 0x1p40) & (d <= s * 0x1p-50);
}

// The fewest decimals x holds, -1 when it needs more than kMost (a third, a number of twelve decimals).
inline int fewest(double x)
{
    for (int d = 0; d <= kMost; ++d)
        if (holds(x, kScale[d]))
            return d;
    return -1;
}

// Whether x has fewer than 2^62 units at the decimals of scale, so that its units are a 64-bit integer and enter
// the exact sums. A number beyond (1e17 beside cents, 1e300, an infinity or a NaN) enters as its plain product.
inline bool fits(double x, double scale)
{
    return std::fabs(x) * scale < 0x1p62;
}

} // namespace decimals

} // namespace pivot

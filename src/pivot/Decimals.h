#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pivot {

// Sums taken at the decimals of the numbers they add. A sum of numbers of two decimals has two decimals, but adding
// their binary approximations leaves an error in the last bits that grows with every row (86 times 0.99 adds up to
// 85.13999999999993, which shows as 85.1399999999999): rounding the sum at the numbers' decimals gives the double
// nearest to the exact decimal sum. A measure's decimals are found once from its rows (MeasureColumn::decimals).
namespace decimals {

// The most decimals told apart; numbers with more keep their sums as added.
inline constexpr int kMost = 9;
inline constexpr double kScale[kMost + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// a (0 <= a < 2^52) rounded to a whole number, half to even: adding 2^52 leaves no bit below the units.
inline double roundWhole(double a)
{
    constexpr double k = 4503599627370496.0;   // 2^52
    return (a + k) - k;
}

// Whether x has at most the decimals that scale (a power of ten) stands for: x times scale lies within a few units in
// its last place of a whole number, so the noise a source's own arithmetic leaves (0.07 * 3 is 0.21000000000000002)
// does not count. A number of 2^40 units or more at that scale never passes: there the slack would swallow a
// sizeable part of a unit (1500000000000.25 is no whole number), so its column keeps its sums as added. Infinities
// and NaNs pass, since sums holding one stay as added anyway.
inline bool holdsDecimals(double x, double scale)
{
    constexpr double tellable = 1099511627776.0;   // 2^40: here the slack below reaches 1/512 of a unit
    constexpr double slack = 1.0 / 562949953421312.0;   // 2^-49, 8 to 16 units in the last place
    constexpr double finite = std::numeric_limits<double>::max();
    const double s = std::fabs(x) * scale;
    return !(s <= finite) || (s < tellable && std::fabs(s - roundWhole(s)) <= s * slack);
}

// The sum at `places` decimals (0..kMost), or as added when places is negative (decimals not known) or the sum is too
// large for its decimals to be held. Never -0 (adding +0 makes it +0): a sum of numbers that cancel is 0. Free of
// branches on the sum, for the loops over every cell of a result: both outcomes are worked out, and the choice
// compares bits (a comparison of doubles would keep the compiler from turning it into a select).
inline double sumAt(double sum, int places)
{
    if (places < 0)
        return sum;
    const double scale = kScale[places];
    const double s = sum * scale;
    const double rounded = std::copysign(roundWhole(std::fabs(s)) / scale, s) + 0.0;
    constexpr double whole = 4503599627370496.0;   // 2^52: from here on (and for infinities and NaNs) as added
    return std::bit_cast<std::uint64_t>(std::fabs(s)) < std::bit_cast<std::uint64_t>(whole) ? rounded : sum;
}

} // namespace decimals

} // namespace pivot

#include "pivot/Decimals.h"

#include <charconv>

namespace pivot {

namespace decimals {

double nearest(Int128 units, int places)
{
    constexpr Int128 exact = Int128(1) << 53;
    if (units >= -exact && units <= exact)
        return double(std::int64_t(units)) / kScale[places];   // two exact operands: one rounding
    // Written as a decimal and read back, which rounds once, to the nearest.
    char text[48];
    char* end = text + sizeof text;
    char* at = end;
    UInt128 rest = units < 0 ? UInt128(0) - UInt128(units) : UInt128(units);
    for (int digit = 0; rest != 0 || digit <= places; ++digit) {
        if (digit == places && places > 0)
            *--at = '.';
        *--at = char('0' + int(rest % 10));
        rest /= 10;
    }
    if (units < 0)
        *--at = '-';
    double value = 0;
    std::from_chars(at, end, value);
    return value;
}

} // namespace decimals

} // namespace pivot

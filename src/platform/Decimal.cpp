#include "platform/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace platform {

namespace {

__extension__ typedef unsigned __int128 UInt128;

// Room for the digits of any units (39), a sign, a point and the zeros before the first digit.
constexpr std::size_t kTextRoom = 48 + Decimal::kMostPlaces;

// Writes the decimal before `end` with `places` digits after the point (trailing zeros kept), a "0" before the point
// when nothing else is there; returns the start.
char* writeText(const Decimal& d, char* end)
{
    char* at = d.writeDigits(end);
    const int places = d.places();
    while (end - at < places + 1)
        *--at = '0';
    if (places > 0) {
        char* point = end - places;
        std::copy(at, point, at - 1);
        *(point - 1) = '.';
        --at;
    }
    if (d.negative())
        *--at = '-';
    return at;
}

} // namespace

char* Decimal::writeDigits(char* end) const
{
    UInt128 rest = m_units < 0 ? UInt128(0) - UInt128(m_units) : UInt128(m_units);
    char* at = end;
    while (rest != 0) {
        *--at = char('0' + int(rest % 10));
        rest /= 10;
    }
    return at;
}

QString Decimal::toString() const
{
    char text[kTextRoom];
    char* end = text + sizeof text;
    const char* at = writeText(*this, end);
    if (m_places > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // A zero is "0", never "-0".
    return QString::fromLatin1(at, end - at);
}

double Decimal::toDouble() const
{
    constexpr Int128 exact = Int128(1) << 53;
    constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m_units >= -exact && m_units <= exact && m_places < int(std::size(powers)))
        return double(std::int64_t(m_units)) / powers[m_places] + 0.0;   // two exact operands: one rounding
    // Written as a decimal and read back, which rounds once, to the nearest.
    char text[kTextRoom];
    char* end = text + sizeof text;
    const char* at = writeText(*this, end);
    double value = 0;
    std::from_chars(at, end, value);
    return value;
}

} // namespace platform

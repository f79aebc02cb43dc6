#include "pivot/ValueMap.h"

#include <algorithm>
#include <bit>

namespace pivot {

ValueMap ValueMap::forSums(const MeasureSummary& s, std::size_t rows)
{
    if (s.decimal) {
        ValueMap m;
        m.decimals = s.decimals;
        m.scale = decimals::kScale[s.decimals];
        m.checked = !s.exact;
        m.exactProduct = s.largest * m.scale >= 0x1p50;
        // A bound on the magnitudes of all the units together, and so on every partial sum of any cell.
        const double units = double(s.magnitude) * 0x1p-10 * m.scale * (1 + 0x1p-40) + double(rows);
        if (units <= 0x1p53) {
            m.kind = Kind::Units;
            return m;
        }
        // High and low parts: the low parts of all rows add up below 2^53, and so do the high parts while the units
        // do below (2^53 - rows) * 2^shift; each number's units stay within 64 bits.
        m.shift = std::max(0, 53 - int(std::bit_width(rows)));
        if (s.largest * m.scale < 0x1p62 && units <= std::ldexp(0x1p53 - double(rows), m.shift)) {
            m.kind = Kind::High;
            return m;
        }
    }
    return plain(s, rows, false);
}

ValueMap ValueMap::plain(const MeasureSummary& s, std::size_t rows, bool squares)
{
    // A power of two changes no bit of a number (short of the smallest ones): the sum of `rows` numbers of the
    // largest magnitude, or of as many squares of twice it, stays below 2^1020.
    ValueMap m;
    if (s.largest > 0) {
        const double top = std::log2(s.largest), many = std::log2(double(std::max<std::size_t>(rows, 1)));
        const double over = squares ? (2 * (top + 1) + many - 1020) / 2 : top + many - 1020;
        if (over > 0)
            m.scale = std::ldexp(1.0, -int(std::ceil(over)));
    }
    return m;
}

ValueMap ValueMap::low() const
{
    ValueMap m = *this;
    m.kind = Kind::Low;
    return m;
}

double ValueMap::units(double x) const
{
    if ((checked && !decimals::holds(x, scale)) || !(std::fabs(x) < 0x1p60))
        return x * scale;
    const decimals::Units u = decimals::unitsOf(x, scale);
    return u.high + u.low;
}

double ValueMap::part(double x) const
{
    const double p = x * scale;
    if (!(std::fabs(x) < 0x1p60))
        return kind == Kind::High ? p : 0.0;   // an infinity or a NaN: the high part carries it
    if (checked && !decimals::holds(x, scale)) {
        const double high = std::floor(std::ldexp(p, -shift));
        return kind == Kind::High ? high : p - std::ldexp(high, shift);
    }
    const decimals::Units u = decimals::unitsOf(x, scale);
    const std::int64_t units = std::int64_t(u.high) + std::int64_t(u.low);
    const std::int64_t low = std::int64_t(std::uint64_t(units) & ((std::uint64_t(1) << shift) - 1));
    return kind == Kind::High ? double((units - low) >> shift) : double(low);
}

double ValueMap::wideSum(double high, double low) const
{
    if (decimals::whole(high) == high && decimals::whole(low) == low && std::fabs(high) < 0x1p53) {
        const decimals::Int128 units = decimals::Int128(std::int64_t(high)) * (decimals::Int128(1) << shift)
            + decimals::Int128(std::int64_t(low));
        return decimals::nearest(units, decimals) + 0.0;
    }
    return (std::ldexp(high, shift) + low) / scale;
}

} // namespace pivot

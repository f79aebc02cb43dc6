#include "pivot/ValueMap.h"

#include "platform/Decimal.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace pivot {

ValueMap ValueMap::forSums(const MeasureSummary& s, std::size_t rows)
{
    if (s.decimal) {
        ValueMap m;
        m.decimals = s.decimals;
        m.scale = decimals::kScale[s.decimals];
        const MeasureSummary::Magnitudes fit = s.fitting(s.decimals), beyond = s.beyond(s.decimals);
        m.checked = !s.exact || beyond.count > 0;
        m.largestUnits = fit.largest * m.scale;
        m.exactProduct = m.largestUnits >= 0x1p50;
        // A bound on the magnitudes of all the units together, and so on every partial sum of any cell.
        const double units = double(fit.sum) * 0x1p-10 * m.scale * (1 + 0x1p-40) + double(rows);
        if (units <= 0x1p53 && beyond.count == 0) {
            m.kind = Kind::Units;
            return m;
        }
        // High and low parts: the low parts of all rows add up below 2^53, and so do the high parts while the units
        // do below (2^53 - rows) * 2^shift; each number's units stay within 64 bits. A number beyond the units
        // enters the high part as its plain product over 2^shift: all of them add up within the largest double. The
        // Beyond states count them, so that a sum holding one is known to be as added.
        m.shift = std::max(0, 53 - int(std::bit_width(rows)));
        const double products = double(beyond.count) * beyond.largest * std::ldexp(m.scale, -m.shift) * (1 + 0x1p-40);
        if (units <= std::ldexp(0x1p53 - double(rows), m.shift)
            && products + std::ldexp(units, -m.shift) < std::numeric_limits<double>::max()) {
            m.kind = Kind::High;
            m.countsBeyond = beyond.count > 0;
            return m;
        }
    }
    return plain(s, rows);
}

ValueMap ValueMap::plain(const MeasureSummary& s, std::size_t rows)
{
    // A power of two changes no bit of a number (short of the smallest ones): the sum of `rows` numbers of the
    // largest magnitude stays below 2^1020.
    ValueMap m;
    const double largest = s.largest();
    if (largest > 0) {
        const double over = std::log2(largest) + std::log2(double(std::max<std::size_t>(rows, 1))) - 1020;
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

ValueMap ValueMap::beyond() const
{
    ValueMap m = *this;
    m.kind = Kind::Beyond;
    return m;
}

bool ValueMap::exactUnits(double high, double low, double beyond, decimals::Int128* units) const
{
    switch (kind) {
    case Kind::Units:
        if (decimals::whole(high) != high || !(std::fabs(high) <= 0x1p53))
            return false;
        *units = std::int64_t(high);
        return true;
    case Kind::High:
        // A number beyond the units entered as its rounded product, whose digits are not the number's.
        if (beyond != 0 || decimals::whole(high) != high || decimals::whole(low) != low || !(std::fabs(high) < 0x1p53))
            return false;
        *units = decimals::Int128(std::int64_t(high)) * (decimals::Int128(1) << shift) + decimals::Int128(std::int64_t(low));
        return true;
    default:
        return false;
    }
}

double ValueMap::units(double x) const
{
    if (!decimals::fits(x, scale) || (checked && !decimals::holds(x, scale)))
        return x * scale;
    const decimals::Units u = decimals::unitsOf(x, scale);
    return u.high + u.low;
}

double ValueMap::part(double x) const
{
    if (!decimals::fits(x, scale) || (checked && !decimals::holds(x, scale))) {
        // The plain product: its high part taken without forming the product (a number near the largest double
        // times a power of ten would overflow), its low part what is left of it (beyond 2^53 * 2^shift, nothing).
        // Both keep the product's sign (the high part cut toward zero): the low part is the product's remainder by
        // 2^shift, which a double holds exactly. Cut downwards, a negative product would borrow 2^shift, and its
        // low part keep only the bits that fit beside it.
        const double high = std::trunc(x * std::ldexp(scale, -shift));
        if (kind == Kind::High)
            return high;
        const double p = x * scale;
        return std::isfinite(p) ? p - std::ldexp(high, shift) : 0.0;
    }
    const decimals::Units u = decimals::unitsOf(x, scale);
    return cut(std::int64_t(u.high) + std::int64_t(u.low));
}

double ValueMap::wideSum(double high, double low, double beyond) const
{
    const double products = high * unit() + low;
    decimals::Int128 units = 0;
    if (exactUnits(high, low, beyond, &units))
        return platform::Decimal(units, decimals).toDouble();
    if (std::isfinite(products) || !std::isfinite(high))
        return products / scale;
    return std::ldexp(high / scale, shift) + low / scale;   // products past the largest double, their sum perhaps not
}

double ValueMap::wideMean(double high, double low, double beyond, double n) const
{
    const double s = wideSum(high, low, beyond);
    if (std::isfinite(s) || !std::isfinite(high))
        return s / n;
    return std::ldexp(high / scale / n, shift) + low / scale / n;   // a sum past the largest double, its mean not
}

} // namespace pivot

#include "pivot/DecimalSum.h"

#include "platform/Decimal.h"

#include <cmath>

namespace pivot {

void DecimalSum::add(double v)
{
    m_added += v;
    if (!m_exact)
        return;
    const double scale = decimals::kScale[m_decimals];
    // Units within 64 bits each, so that 2^63 of them still add up within 128.
    if (!decimals::fits(v, scale) || !decimals::holds(v, scale)) {
        m_exact = false;
        return;
    }
    const decimals::Units u = decimals::unitsOf(v, scale);
    m_units += std::int64_t(u.high) + std::int64_t(u.low);
}

double DecimalSum::value() const
{
    return m_exact ? platform::Decimal(m_units, m_decimals).toDouble() : m_added;
}

} // namespace pivot

/*
 * Turns a raw value range into axis bounds that are whole multiples of a round step: nice()
 * prepares the range, niceStep() rounds its interval up, and decimals() derives the label
 * precision from that step.
 */
#include "charts/chartcontrol/ChartScale.h"

#include <algorithm>
#include <cmath>

namespace charts {

namespace {

double niceStep(double rough)
{
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double f = rough / power;
    double n = 10;
    if (f <= 1)
        n = 1;
    else if (f <= 2)
        n = 2;
    else if (f <= 2.5)
        n = 2.5;
    else if (f <= 5)
        n = 5;
    return n * power;
}

} // namespace

// For 3 to 97 with 8 intervals, lo becomes 0, the rough step 12.125 becomes 20 and the bounds come
// out as 0 and 100.
ChartScale ChartScale::nice(double lo, double hi, int maxIntervals, bool includeZero)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return ChartScale{};
    if (lo > hi)
        std::swap(lo, hi);
    // Keep the span itself a finite number.
    lo = std::max(lo, -1e306);
    hi = std::min(hi, 1e306);
    // Start value axes at zero unless the data sit far from it.
    if (includeZero && lo > 0 && lo < hi * 0.6)
        lo = 0;
    if (includeZero && hi < 0 && hi > lo * 0.6)
        hi = 0;
    if (lo == hi && !includeZero) {
        lo -= 0.5;
        hi += 0.5;
    } else if (lo == hi) {
        if (lo == 0) {
            hi = 1;
        } else if (lo > 0) {
            lo = 0;
        } else {
            hi = 0;
        }
    }
    maxIntervals = std::max(1, maxIntervals);
    const double step = niceStep((hi - lo) / maxIntervals);
    ChartScale s;
    s.step = step;
    // The 1e-9 keeps rounding noise from pushing a bound that already lies on a step out by a
    // whole one.
    s.min = std::floor(lo / step + 1e-9) * step;
    s.max = std::ceil(hi / step - 1e-9) * step;
    if (s.max <= s.min)
        s.max = s.min + step;
    return s;
}

int ChartScale::decimals() const
{
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    int d = 0;
    // A step of 0.25 becomes 2.5, then 25: two decimals.
    double v = step;
    while (d < 10 && std::fabs(v - std::round(v)) > 1e-9 * std::max(1.0, std::fabs(v))) {
        v *= 10;
        ++d;
    }
    return d;
}

} // namespace charts

#pragma once

namespace charts {

// A value range cut into round steps (1, 2, 2.5 or 5 times a power of ten).
struct ChartScale {
    double min = 0;
    double max = 1;
    double step = 0.2;

    // Round bounds around [lo, hi] with about `maxIntervals` steps at most. With includeZero the
    // range reaches zero when the data sit close to it, as value axes conventionally do.
    static ChartScale nice(double lo, double hi, int maxIntervals = 8, bool includeZero = true);
    // The decimals a label needs to tell two neighbouring steps apart.
    int decimals() const;
};

} // namespace charts

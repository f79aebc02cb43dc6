#pragma once

#include "pivot/Decimals.h"

namespace pivot {

// A sum of values taken exactly at given decimals: each value counts as its whole number of units, those add up in
// 128 bits, and the sum is the double nearest to the exact decimal sum. A value that does not hold the decimals
// (an infinity or a NaN among them) leaves the sum as the values add up as doubles, in the order given.
class DecimalSum {
public:
    // decimals -1: the values as added.
    explicit DecimalSum(int decimals) : m_decimals(decimals), m_exact(decimals >= 0) {}

    void add(double v);
    double value() const;

private:
    int m_decimals;
    bool m_exact;
    decimals::Int128 m_units = 0;
    double m_added = 0;
};

} // namespace pivot

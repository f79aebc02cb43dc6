#pragma once

#include <QString>

#include <cstddef>

namespace platform {

// A number held exactly as a decimal: a whole number of units of 10^-places. The engine's sums taken at the
// decimals of their numbers come as one, so that what shows or writes them carries every digit they hold, beyond
// the 15 to 17 that a double keeps of a decimal.
class Decimal {
public:
    __extension__ typedef __int128 Int128;

    // The most places a decimal may have.
    static constexpr int kMostPlaces = 30;

    Decimal() = default;
    // places: 0 to kMostPlaces.
    Decimal(Int128 units, int places) : m_units(units), m_places(places) {}

    Int128 units() const { return m_units; }
    int places() const { return m_places; }
    bool negative() const { return m_units < 0; }

    // The digits of the magnitude of the units, without leading zeros (none for 0), written so that the last one
    // ends before `end`; returns where the first one starts. Room for 40 characters is always enough.
    char* writeDigits(char* end) const;
    // As files and statements write numbers: a point before the decimals (no trailing zeros among them), no group
    // separators, "-" before a negative one: "-12345678901234.56", "2326.8", "0".
    QString toString() const;
    // The double nearest to it, rounded once.
    double toDouble() const;

    bool operator==(const Decimal&) const = default;

private:
    Int128 m_units = 0;
    int m_places = 0;
};

} // namespace platform

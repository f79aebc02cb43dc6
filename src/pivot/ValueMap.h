#pragma once

#include "pivot/CubeData.h"
#include "pivot/Decimals.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace pivot {

// How the numbers of a measure column enter the states of its sums, and how a state comes back as a number. Sums are
// taken exactly wherever the measure's numbers allow (docs/ENGINE.md, "Sums at the decimals of their numbers"):
// each number enters as its whole number of units at the measure's decimals, and doubles add whole numbers below
// 2^53 exactly, in any order (Units); a measure whose units may add up to more is cut into a high and a low part,
// each added apart as its own state (High, Low). A number that does not hold the decimals or whose units do not fit
// 64 bits enters as its plain product, and only the sums that hold it are as added; a third state counts the numbers
// beyond the units in each cell (Beyond), whose sums then have no exact decimal. Elsewhere the numbers enter as they
// are (Plain), scaled by a power of two that keeps every sum finite where the result is.
struct ValueMap {
    enum class Kind : std::uint8_t { Plain, Units, High, Low, Beyond };
    Kind kind = Kind::Plain;
    int decimals = -1;          // the measure's decimals (Units, High, Low, Beyond)
    double scale = 1;           // units per number: 10^decimals, or Plain's power of two
    int shift = 0;              // High, Low: the bits of the low part
    bool checked = false;       // some number does not hold the decimals or does not fit the units: each is looked
                                // at, and one such enters as its plain product (the sums holding it are as added)
    bool exactProduct = false;  // some number has 2^50 units or more: every one's units come from the exact product
    bool countsBeyond = false;  // High: some number does not fit the units, and the Beyond states count them
    double largestUnits = 0;    // the greatest magnitude of a number's units, among those that fit them

    // For the sums and averages of a column of this summary and row count.
    static ValueMap forSums(const MeasureSummary& summary, std::size_t rows);
    // Plain, scaled so that a sum of the whole column stays finite.
    static ValueMap plain(const MeasureSummary& summary, std::size_t rows);
    // The Low map beside a High one, and the Beyond map beside one that counts them.
    ValueMap low() const;
    ValueMap beyond() const;

    // Numbers of type T enter unchanged: plain ones not scaled, and whole ones as their own units (a column of them
    // has no decimals).
    template <typename T>
    bool unchanged() const
    {
        return (kind == Kind::Plain && scale == 1) || (std::is_integral_v<T> && kind == Kind::Units);
    }
    // Every number's units are its rounded product by the scale: a measure whose numbers all hold its decimals and
    // have fewer than 2^50 units.
    bool roundsProducts() const { return kind == Kind::Units && !checked && !exactProduct; }
    // x's units then: adding and taking away 1.5 * 2^52 rounds a magnitude below 2^51 to a whole number, half to even.
    static double roundedProduct(double x, double scale)
    {
        constexpr double round = 0x1.8p52;
        return (x * scale + round) - round;
    }
    // The states' values of n numbers.
    template <typename T>
    void convert(const T* in, std::size_t n, double* out) const;
    // A cell's sum as a number, from the sum of its states (high) and, for High, the Low states' sum (low) and the
    // count of its numbers beyond the units (beyond): the double nearest to the exact decimal sum where the sum was
    // taken exactly, else the sum as added; NaN when it is undefined (infinities of both signs).
    double sum(double high, double low, double beyond) const
    {
        if (kind == Kind::Units)
            return (scale == 1 ? high : high / scale) + 0.0;   // whole units over a power of ten: rounded once; never -0
        if (kind == Kind::Plain)
            return high / scale;
        // High: below 2^53 the parts add up exactly, and over the scale, rounded once, they are the double nearest
        // to the exact decimal where they are whole units, and the sum as added where not.
        const double products = high * unit() + low;
        return std::fabs(products) < 0x1p53 ? products / scale + 0.0 : wideSum(high, low, beyond);
    }
    // The units of a cell's sum, from its states as for sum(), where the sum was taken exactly; false where it holds
    // a number that entered as its plain product, or the map takes no units.
    bool exactUnits(double high, double low, double beyond, decimals::Int128* units) const;
    // A cell's average over n numbers: a plain sum is divided before it is scaled back, so that an average of
    // numbers near the largest double does not overflow on the way.
    double mean(double high, double low, double beyond, double n) const
    {
        if (kind == Kind::Plain)
            return high / n / scale;
        if (kind == Kind::Units || std::fabs(high * unit() + low) < 0x1p53)
            return sum(high, low, beyond) / n;
        return wideMean(high, low, beyond, n);
    }
    // A least or greatest value as a number.
    double value(double v) const { return scale == 1 ? v : v / scale; }
    // High, Low: 2^shift, what a unit of the high part counts.
    double unit() const { return std::bit_cast<double>(std::uint64_t(1023 + shift) << 52); }
    // High, Low: this map's part of whole units, cut downwards at 2^shift (exact for any units).
    double cut(std::int64_t units) const
    {
        const std::int64_t low = std::int64_t(std::uint64_t(units) & ((std::uint64_t(1) << shift) - 1));
        return kind == Kind::High ? double((units - low) >> shift) : double(low);
    }

    bool operator==(const ValueMap&) const = default;

private:
    double units(double x) const;
    double part(double x) const;
    // High, parts that add up to 2^53 or more, or to no number: the exact decimal's double, or the sum as added.
    double wideSum(double high, double low, double beyond) const;
    double wideMean(double high, double low, double beyond, double n) const;
};

template <typename T>
void ValueMap::convert(const T* in, std::size_t n, double* out) const
{
    if (unchanged<T>()) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = double(in[i]);
        return;
    }
    switch (kind) {
    case Kind::Plain:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = double(in[i]) * scale;
        return;
    case Kind::Units:
        if (roundsProducts()) {
            const double s = scale;
            for (std::size_t i = 0; i < n; ++i)
                out[i] = roundedProduct(double(in[i]), s);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            out[i] = units(double(in[i]));
        return;
    case Kind::Beyond:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = decimals::fits(double(in[i]), scale) ? 0.0 : 1.0;
        return;
    default:
        if (!checked && !exactProduct) {
            // Every number's units are its rounded product, below 2^50.
            const double s = scale;
            for (std::size_t i = 0; i < n; ++i)
                out[i] = cut(std::int64_t(roundedProduct(double(in[i]), s)));
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            out[i] = part(double(in[i]));
        return;
    }
}

} // namespace pivot

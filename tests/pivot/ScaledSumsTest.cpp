// A recompute turns every sum kept in whole units into its value by dividing by a power of ten, through a faster
// route where the processor has one: every value must have the bits the division gives, for whole sums of any
// size, for sums that hold a plain product (any double), for sums whose quotient lies nearest a halfway point
// between two doubles, and for the cells without rows; and where a measure's sums are cut in two, the bits of its
// map's sum, the double nearest to the exact decimal where the parts are whole.

#include "pivot/CubeResult.h"
#include "pivot/Decimals.h"
#include "pivot/ScaledSums.h"
#include "platform/Decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace pivot;

namespace {

double divided(double sum, std::uint32_t rows, double scale)
{
    return rows ? CubeResult::defined(sum / scale + 0.0) : CubeResult::Empty;
}

// Whole sums of every width up to 2^53 and their negatives, doubles of every exponent (subnormals included), the
// values at the edges of any fast route's range, and infinities and NaNs, mixed in one column.
std::vector<double> sumsOfEveryKind()
{
    std::vector<double> sums;
    for (int i = -20000; i <= 20000; ++i)
        sums.push_back(i);
    std::mt19937_64 random(42);
    for (int bits = 1; bits <= 53; ++bits)
        for (int i = 0; i < 4000; ++i) {
            const double whole = double(random() >> (64 - bits));
            sums.push_back(i % 2 ? -whole : whole);
        }
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        for (int i = 0; i < 40; ++i)
            sums.push_back(std::ldexp(double(random() >> 11) * 0x1p-53 + 1, exponent) * (i % 2 ? -1 : 1));
    const double inf = std::numeric_limits<double>::infinity();
    for (double edge : {0.0, -0.0, 0x1p53, -0x1p53, 0x1p900, std::nextafter(0x1p900, 0.0), 0x1p-900,
                        std::nextafter(0x1p-900, 1.0), std::nextafter(0x1p-900, 0.0), 0x1p-1022, 0x1p-1074,
                        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), inf, -inf,
                        std::numeric_limits<double>::quiet_NaN(), CubeResult::Undefined})
        sums.push_back(edge);
    std::shuffle(sums.begin(), sums.end(), random);
    return sums;
}

// Sums whose quotient by scale lies nearest a halfway point between two doubles, where a quotient a few ulps off
// before its correction would round the other way: the doubles and the whole numbers nearest to m * scale, for
// halfway points m of many binades, with their neighbours and negatives.
std::vector<double> sumsNearHalfway(double scale)
{
    using decimals::UInt128;
    const auto bitsOf = [](UInt128 p) {
        const auto high = std::uint64_t(p >> 64), low = std::uint64_t(p);
        return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
    };
    const auto rounded = [](UInt128 p, int drop) { return drop <= 0 ? p : (p + (UInt128(1) << (drop - 1))) >> drop; };
    std::vector<double> sums;
    std::mt19937_64 random(7);
    for (int e = -60; e <= 60; ++e) {
        for (int i = 0; i < 100; ++i) {
            // m = k * 2^(e - 53) is halfway between two doubles of [2^e, 2^(e+1)); m * scale = p * 2^(e - 53).
            const UInt128 k = (UInt128(1) << 53) | UInt128(random() >> 11) | 1;
            const UInt128 p = k * UInt128(scale);
            const int drop = bitsOf(p) - 53;
            std::vector<double> near = {std::ldexp(double(rounded(p, drop)), e - 53 + drop)};
            if (e <= 53 && bitsOf(p) - (53 - e) <= 53)
                near.push_back(double(rounded(p, 53 - e)));
            for (const double a : near)
                for (const double s : {std::nextafter(a, 0.0), a, std::nextafter(a, 0x1p1000)}) {
                    sums.push_back(s);
                    sums.push_back(-s);
                }
        }
    }
    return sums;
}

} // namespace

TEST(ScaledSums, EveryValueHasTheBitsOfTheDivision)
{
    const std::vector<double> every = sumsOfEveryKind();
    for (double scale : decimals::kScale) {
        std::vector<double> sums = every;
        if (scale > 1) {
            const std::vector<double> near = sumsNearHalfway(scale);
            sums.insert(sums.end(), near.begin(), near.end());
        }
        std::vector<std::uint32_t> rows(sums.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = i % 7 == 3 ? 0 : std::uint32_t(i % 5 + 1);
        std::vector<double> out(sums.size(), 12345.0);
        // A range that starts and ends off any vector's boundary: the cells outside it stay as they were.
        const std::size_t lo = 3, hi = sums.size() - 5;
        scaledSums(sums.data(), rows.data(), scale, out.data(), lo, hi);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < sums.size(); ++i) {
            const double expected = i >= lo && i < hi ? divided(sums[i], rows[i], scale) : 12345.0;
            if (std::bit_cast<std::uint64_t>(out[i]) != std::bit_cast<std::uint64_t>(expected) && differ++ < 5)
                ADD_FAILURE() << "scale " << scale << ", sum " << sums[i] << ": " << out[i] << " for " << expected;
        }
        EXPECT_EQ(differ, 0u) << "scale " << scale << ", of " << hi - lo;
    }
}

TEST(ScaledSums, SumsCutInTwoHaveTheBitsOfTheMapsSum)
{
    // A measure cut into a high and a low part: whole parts whose units lie below 2^53 and past it, parts that hold a
    // plain product, cells counting numbers beyond the units, infinities and NaNs, and cells without rows.
    std::mt19937_64 random(11);
    for (const int places : {0, 2, 6, 9}) {
        ValueMap map;
        map.kind = ValueMap::Kind::High;
        map.decimals = places;
        map.scale = decimals::kScale[places];
        map.shift = 33;
        std::vector<double> high, low, beyond;
        std::vector<std::uint32_t> rows;
        const double inf = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 200000; ++i) {
            const int bits = int(random() % 61);   // of the units
            const double h = double(random() >> (64 - std::max(bits - 33, 1))) * (i % 2 ? -1 : 1);
            double l = double(random() >> 31) * (i % 3 ? 1 : -1);
            if (i % 11 == 0)
                l += double(random() >> 11) * 0x1p-53;   // a plain product's fraction
            high.push_back(i % 997 == 0 ? (i % 2 ? inf : -inf) : i % 1009 == 0 ? std::nan("") : h);
            low.push_back(l);
            beyond.push_back(i % 13 == 0 ? 1 : 0);
            rows.push_back(i % 7 == 3 ? 0 : 1);
        }
        for (const bool counted : {false, true}) {
            std::vector<double> out(high.size(), 12345.0);
            const std::size_t lo = 3, hi = high.size() - 5;
            wideScaledSums(high.data(), low.data(), counted ? beyond.data() : nullptr, rows.data(), map, out.data(), lo,
                           hi);
            std::size_t differ = 0;
            for (std::size_t i = 0; i < high.size(); ++i) {
                const double expected = i < lo || i >= hi ? 12345.0
                    : rows[i] ? CubeResult::defined(map.sum(high[i], low[i], counted ? beyond[i] : 0))
                              : CubeResult::Empty;
                if (std::bit_cast<std::uint64_t>(out[i]) != std::bit_cast<std::uint64_t>(expected) && differ++ < 5)
                    ADD_FAILURE() << places << " decimals, parts " << high[i] << " and " << low[i] << ": " << out[i]
                                  << " for " << expected;
                // Whole parts of a cell that counts no number beyond the units: the double nearest to the decimal.
                if (i >= lo && i < hi && rows[i] && std::isfinite(high[i]) && decimals::whole(low[i]) == low[i]
                    && !(counted && beyond[i] != 0)) {
                    const auto units = decimals::Int128(std::int64_t(high[i])) * (decimals::Int128(1) << 33)
                        + decimals::Int128(std::int64_t(low[i]));
                    if (out[i] != platform::Decimal(units, places).toDouble() && differ++ < 5)
                        ADD_FAILURE() << places << " decimals, units of parts " << high[i] << " and " << low[i];
                }
            }
            EXPECT_EQ(differ, 0u) << places << " decimals";
        }
    }
}

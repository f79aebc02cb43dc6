#include "platform/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Decimal;

// A decimal held exactly writes every digit it has, as files write numbers, and reads as the double nearest to it:
// one rounding, within a double's integers and past them.
TEST(Decimal, TextAndNearestDouble)
{
    using Int128 = Decimal::Int128;
    const struct {
        Int128 units;
        int places;
        const char* text;
        double nearest;
    } cases[] = {
        {1234567890123456, 2, "12345678901234.56", 12345678901234.56},
        {121481481495148130, 2, "1214814814951481.3", 1214814814951481.25},
        {-5, 2, "-0.05", -0.05},
        {232680, 2, "2326.8", 2326.8},
        {7, 9, "0.000000007", 7e-9},
        {0, 2, "0", 0.0},
        {Int128(9007199254740993), 0, "9007199254740993", 9007199254740992.0},   // a tie: to even
        {Int128(1) << 100, 0, "1267650600228229401496703205376", 0x1p100},
        {-(Int128(1) << 100) - 1, 3, "-1267650600228229401496703205.377", -0x1p90 * 1024 / 1000},
    };
    for (const auto& c : cases) {
        const Decimal d(c.units, c.places);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d.toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(d.toDouble(), c.nearest);
        EXPECT_FALSE(std::signbit(d.toDouble()) && c.units == 0);
    }
}

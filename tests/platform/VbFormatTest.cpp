/*
 * Checks three pieces of number formatting that must agree: the count of decimals a format string
 * shows, the rounding of a double to that count, and the text made from a double or an exact
 * Decimal. The count from shownDecimals feeds roundShown, and the third test ties both to format
 * by asking that a value and its rounded form give the same text. The cases sit in tables, and a
 * failure names the format or the value at fault.
 */
#include "platform/VbFormat.h"

#include "common/NumeroNoLocal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

constexpr int G = VbFormat::GeneralDecimals;

TEST(VbFormatShown, DecimalsOfTheFirstSection)
{
    // The count is about the stored value, not the text. Each trailing comma divides by 1000 and
    // takes three away, so "#,##0,," gives -6; a percent sign multiplies by 100 and adds two, so
    // "0.0%" gives 1 + 2 = 3. Formats without a fixed count give G.
    const struct {
        const char* format;
        int decimals;
    } cases[] = {
        {"0.00", 2},        {"#,##0", 0},          {"#,##0.00;(#,##0.00)", 2}, {"$#,##0.000", 3},
        {"0%", 2},          {"0.0%", 3},           {"#,##0,", -3},             {"#,##0,,", -6},
        {"\"R$ \"0.0", 1},  {"", G},               {"General", G},             {"@", G},
        {"0.00E+00", G},    {"# ?/?", G},          {"dd/mm/yyyy", G},          {"\"open", G},
        {"\"text\"", G},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VbFormat::shownDecimals(QString::fromUtf8(c.format)), c.decimals) << c.format;
}

TEST(VbFormatShown, RoundingGivesTheDoubleOfTheShownDecimal)
{
    // Thirty-eight additions each round in binary, so the sum may miss the literal 37.62 by a few
    // last bits; rounding has to give exactly that literal.
    double argentina = 0;
    for (int i = 0; i < 38; ++i)
        argentina += 0.99;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {argentina, 2, 37.62},
        {13.86 + 23.76, 2, 37.62},
        {37.621, 2, 37.62},
        {37.625, 2, 37.63},                 // half away from zero
        {-37.625, 2, -37.63},
        {103.9499999999998, G, 103.95},    // 15 significant digits
        {2328.599999999999, G, 2328.6},
        {0.1 + 0.2, G, 0.3},
        {1234567.891, -3, 1235000},
        {1e-30 / 3, G, 3.33333333333333e-31},
        {1e300, 2, 1e300},                  // beyond what the double holds: unchanged
        {0, 2, 0},
        {inf, 2, inf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VbFormat::roundShown(c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
    // NaN is unequal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(VbFormat::roundShown(std::nan(""), 2)));
}

TEST(VbFormatShown, TheRoundedValueShowsAsTheValue)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // Neighbours of 37.62, a tie at two decimals (0.125) and a value for the thousands format:
    // 45000.75 at -3 decimals becomes 45000, and both show as 45.
    const double values[] = {37.62, 37.61999999999999, 37.620000000000005, 0.125, -1234.5675, 45000.75, 0.004};
    for (const char* format : {"0.00", "#,##0", "0.0%", "#,##0.000;(#,##0.000)", "#,##0,"}) {
        const QString f = QString::fromLatin1(format);
        const int decimals = VbFormat::shownDecimals(f);
        for (double v : values)
            EXPECT_EQ(VbFormat::format(VbFormat::roundShown(v, decimals), f, en), VbFormat::format(v, f, en))
                << format << " " << v;
    }
}

// A decimal held exactly (a sum the engine took at its numbers' decimals) shows every digit it has in a format of
// fixed decimals, rounded once at the decimals shown, in the user's locale and in C; the general format, dates,
// exponents and fractions show its double.
TEST(VbFormatExact, FixedDecimalsShowEveryDigitOfTheDecimal)
{
    using Int128 = Decimal::Int128;
    const Int128 big = Int128(1234567890123456);   // 12,345,678,901,234.56: sixteen digits
    const Int128 past = Int128(121481481495148130);   // 1,214,814,814,951,481.30: past 2^53 units
    // The value is units divided by ten to the power of places: 5 with 2 places is 0.05, which
    // "0.0" shows as 0.1.
    const struct {
        Int128 units;
        int places;
        const char* format;
        const char* shown;   // with C's separators
    } cases[] = {
        {big, 2, "#,##0.00", "12,345,678,901,234.56"},
        {big, 2, "0.00", "12345678901234.56"},
        {big, 2, "#,##0.0", "12,345,678,901,234.6"},
        {big, 2, "#,##0", "12,345,678,901,235"},
        {big, 2, "#,##0.000", "12,345,678,901,234.560"},
        {-big, 2, "#,##0.00;(#,##0.00)", "(12,345,678,901,234.56)"},
        {-big, 2, "#,##0.00", "-12,345,678,901,234.56"},
        {big, 2, "0.00%", "1234567890123456.00%"},
        {big, 2, "#,##0,.00", "12,345,678,901.23"},
        {past, 2, "#,##0.00", "1,214,814,814,951,481.30"},
        {Int128(1234567890123456785), 9, "0.00000000", "1234567890.12345679"},   // half away from zero
        {Int128(5), 2, "0.0", "0.1"},
        {Int128(0), 2, "#,##0.00", "0.00"},
        {big, 2, "", "12345678901234.6"},   // the general format: 15 digits
        {big, 2, "0.00E+00", "1.23E+13"},
    };
    // The expected texts are written once with C's separators and turned into each locale's by
    // numeroNoLocal.
    for (const QLocale& locale : {QLocale(), QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.format << " in " << locale.name().toStdString());
            const Decimal exact(c.units, c.places);
            EXPECT_EQ(VbFormat::format(exact, QString::fromLatin1(c.format), locale), numeroNoLocal(c.shown, locale));
        }
    }
}

} // namespace

/*
 * Pins down the Visual Basic style conversions between text, numbers, dates and day serials. Text
 * is read under an explicit locale, and the tables run the same text under Brazilian and US rules
 * where the outcome differs. The query functions IsNumeric and IsDate answer false for what the
 * conversions cannot read, while the conversions throw a RuntimeError whose number separates a
 * type mismatch from an overflow.
 */
#include "platform/RuntimeError.h"
#include "platform/VbCompat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// The two locales swap the roles of point and comma and the order of day and month, so a
// conversion that ignored its locale argument would fail under one of them.
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);

TEST(VbCompatRound, HalfGoesToEven)
{
    // A tie goes to the even neighbour on either side of zero: 2.5 gives 2, 3.5 gives 4 and -2.5
    // gives -2. The same holds at a decimal place, where 1.25 is an exact tie and gives 1.2.
    // Values off the tie, such as 2.6, round to the nearest.
    const struct {
        double value;
        int digits;
        double expected;
    } cases[] = {
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {-3.5, 0, -4}, {0.5, 0, 0}, {1.5, 0, 2},
        {2.4, 0, 2}, {2.6, 0, 3}, {1.25, 1, 1.2}, {1.35, 1, 1.4}, {1234.5, 0, 1234},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VbCompat::Round(c.value, c.digits), c.expected) << c.value << " digits " << c.digits;
}

TEST(VbCompatConvert, NumbersUnderEachLocale)
{
    // "1.234,5" is 1234.5 in Brazil but no number in the US, where a group separator cannot follow
    // the decimal point. Outer blanks are ignored, &H1F is hexadecimal for 31 and &O17 octal for
    // 15. An exponent without digits and a lone sign are refused. The value counts only where
    // numeric is true.
    const struct {
        const char* text;
        const QLocale* locale;
        bool numeric;
        double value;
    } cases[] = {
        {" 12 ", &ptBR, true, 12},       {" 12 ", &enUS, true, 12},
        {"1e3", &ptBR, true, 1000},      {"1e3", &enUS, true, 1000},
        {"12a", &ptBR, false, 0},        {"12a", &enUS, false, 0},
        {"", &ptBR, false, 0},           {"", &enUS, false, 0},
        {"1.234,5", &ptBR, true, 1234.5}, {"1,234.5", &enUS, true, 1234.5},
        {"1,5", &ptBR, true, 1.5},       {"1.5", &enUS, true, 1.5},
        {"-7", &ptBR, true, -7},         {"+7", &enUS, true, 7},
        {"&H1F", &enUS, true, 31},       {"&O17", &ptBR, true, 15},
        {"1,2,3", &ptBR, false, 0},      {"1e", &enUS, false, 0},
        {"-", &enUS, false, 0},          {"1.234,5", &enUS, false, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(VbCompat::IsNumeric(Variant(text), *c.locale), c.numeric) << c.text << " " << c.locale->name().toStdString();
        if (c.numeric) {
            EXPECT_DOUBLE_EQ(VbCompat::CDbl(Variant(text), *c.locale), c.value) << c.text;
        }
    }
}

TEST(VbCompatConvert, CLngRoundsHalfToEvenAndChecksRange)
{
    // The text is first read as a number and then rounded to even: 1234.5 goes down to 1234,
    // 1235.5 goes up to 1236.
    EXPECT_EQ(VbCompat::CLng(Variant(QStringLiteral("1.234,5")), ptBR), 1234);
    EXPECT_EQ(VbCompat::CLng(Variant(QStringLiteral("1.235,5")), ptBR), 1236);
    EXPECT_EQ(VbCompat::CLng(Variant(2.5), enUS), 2);
    // True is -1 as in Visual Basic, not the 1 of C++. An empty Variant counts as 0, unlike the
    // empty string and the null in the table below, which are type mismatches.
    EXPECT_EQ(VbCompat::CLng(Variant(true), enUS), -1);
    EXPECT_EQ(VbCompat::CLng(Variant(), enUS), 0);

    // The result must fit 32 signed bits. 2147483648 is one past the top and overflows even as
    // text, so callers can tell a number too large from something that is no number.
    const struct {
        Variant value;
        int number;
    } failures[] = {
        {Variant(QStringLiteral("abc")), RuntimeError::TypeMismatch},
        {Variant(QString()), RuntimeError::TypeMismatch},
        {Variant::null(), RuntimeError::TypeMismatch},
        {Variant(3e9), RuntimeError::Overflow},
        {Variant(QStringLiteral("2147483648")), RuntimeError::Overflow},
    };
    for (const auto& f : failures) {
        try {
            VbCompat::CLng(f.value, enUS);
            ADD_FAILURE() << "no error for " << f.value.toString().toStdString();
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), f.number) << f.value.toString().toStdString();
        }
    }
    // The largest value that fits still converts, which fixes the limit from the inside.
    EXPECT_EQ(VbCompat::CLng(Variant(QStringLiteral("2147483647")), enUS), 2147483647);
}

TEST(VbCompatConvert, DatesFollowTheLocaleOrder)
{
    // "12/31/2024" is a US date but fails in Brazil, where 31 would be the month; it is not
    // quietly swapped. Year-first text reads the same under either locale, and 2023-02-29 fails
    // because that year has no such day. "1/2/24" is 1 February in Brazil, its short year read as
    // 2024.
    const struct {
        const char* text;
        const QLocale* locale;
        QDateTime expected; // invalid: not a date
    } cases[] = {
        {"31/12/2024", &ptBR, QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {"12/31/2024", &enUS, QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {"12/31/2024", &ptBR, QDateTime()},
        {"2024-02-29 13:05:09", &ptBR, QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))},
        {"2023-02-29", &enUS, QDateTime()},
        {"1/2/24", &ptBR, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {"3/4/2024 1:30 PM", &enUS, QDateTime(QDate(2024, 3, 4), QTime(13, 30))},
        {"hello", &enUS, QDateTime()},
        {"", &ptBR, QDateTime()},
    };
    for (const auto& c : cases) {
        const Variant v(QString::fromUtf8(c.text));
        EXPECT_EQ(VbCompat::IsDate(v, *c.locale), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(VbCompat::CDate(v, *c.locale), c.expected) << c.text;
        } else {
            EXPECT_THROW(VbCompat::CDate(v, *c.locale), RuntimeError) << c.text;
        }
    }
}

TEST(VbCompatConvert, DaySerialsRoundTrip)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day: noon on 1 January 1900 is two
    // and a half days later, 2.5, and the .25 of 45000.25 is 6:00.
    EXPECT_EQ(VbCompat::serialToDate(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(VbCompat::dateToSerial(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_EQ(VbCompat::serialToDate(45000.25), QDateTime(QDate(2023, 3, 15), QTime(6, 0)));
    const QDateTime t(QDate(2026, 12, 14), QTime(14, 33, 5));
    // 14:33:05 has no exact binary fraction of a day, so the way back has to round to the intended
    // second instead of cutting off.
    EXPECT_EQ(VbCompat::serialToDate(VbCompat::dateToSerial(t)), t);
}

// Serials beyond the dates the program holds (100-01-01 to 9999-12-31) name no date; a conversion of
// one to a date overflows instead of counting days past any calendar.
TEST(VbCompatConvert, SerialsOutsideTheDateRangeNameNoDate)
{
    // Both edges are tested from each side: -657434 is the first day and -657435 the one before
    // it; 2958465.5 is noon on the last day and 2958466 the midnight after it. Huge values,
    // infinity and NaN must be refused before they are turned into a day count, as they fit no
    // integer.
    const struct {
        double serial;
        QDateTime expected;
    } cases[] = {
        {-657434, QDateTime(QDate(100, 1, 1), QTime(0, 0))},
        {2958465.5, QDateTime(QDate(9999, 12, 31), QTime(12, 0))},
        {-657435, QDateTime()},
        {2958466, QDateTime()},
        {1e7, QDateTime()},
        {1e300, QDateTime()},
        {-1e300, QDateTime()},
        {std::numeric_limits<double>::infinity(), QDateTime()},
        {std::numeric_limits<double>::quiet_NaN(), QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(VbCompat::serialToDate(c.serial), c.expected);
        if (c.expected.isValid()) {
            EXPECT_EQ(VbCompat::CDate(Variant(c.serial)), c.expected);
        } else {
            // The same serial fails in two ways: the Variant's own conversion returns an invalid
            // date without throwing, while CDate raises an overflow.
            EXPECT_EQ(Variant(c.serial).toDateTime(), QDateTime());
            try {
                VbCompat::CDate(Variant(c.serial));
                ADD_FAILURE() << "no overflow";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.number(), RuntimeError::Overflow);
            }
        }
    }
    // Number text read as a serial, in the locale that writes it.
    for (const QLocale& locale : {QLocale::c(), ptBR})
        EXPECT_THROW(VbCompat::CDate(Variant(locale.toString(1e7, 'f', 0)), locale), RuntimeError) << locale.name().toStdString();
    // Text that is no date but is a number in the locale is taken as a serial: "2,5" is 2.5, noon
    // on 1 January 1900.
    EXPECT_EQ(VbCompat::CDate(Variant(QStringLiteral("2,5")), ptBR), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
}

TEST(VbCompatConvert, NumberTextHasNoTrailingZeros)
{
    // Without a locale the decimal sign is a point; with one it follows the locale.
    EXPECT_EQ(VbCompat::CStr(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(VbCompat::CStr(2.5, ptBR), QStringLiteral("2,5"));
    EXPECT_EQ(VbCompat::CStr(100), QStringLiteral("100"));
    // The sum is stored as 0.30000000000000004, so the text must be made with fewer than 17
    // significant digits to come out as 0.3.
    EXPECT_EQ(VbCompat::CStr(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(VbCompat::CStr(1e20), QStringLiteral("1E+20"));
}

} // namespace

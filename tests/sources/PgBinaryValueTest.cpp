#include "sources/postgresql/PgBinaryValue.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using sources::postgresql::PgBinaryValue;

namespace {

QByteArray words(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values) {
        out += char((v >> 8) & 0xFF);
        out += char(v & 0xFF);
    }
    return out;
}

// A numeric's binary form: its digits in base 10000 after the count, weight, sign and shown decimals.
QByteArray numeric(int weight, int sign, int scale, std::initializer_list<int> digits)
{
    QByteArray out = words({int(digits.size()), weight, sign, scale});
    for (const int d : digits)
        out += words({d});
    return out;
}

QByteArray bigEndian(qint64 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((quint64(v) >> (8 * i)) & 0xFF);
    return out;
}

quint64 bitsOf(double d)
{
    quint64 b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}


QByteArray numericOf(int weight, int sign, int scale, const std::vector<int>& digits)
{
    QByteArray out = words({int(digits.size()), weight, sign, scale});
    for (const int d : digits)
        out += words({d});
    return out;
}

// The binary form of a plain decimal text ("-0.00123", "1500", digits only around the point), at the scale its
// decimals give, as the server would write it.
QByteArray numericOfText(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    std::string body = text.substr(negative ? 1 : 0);
    const std::size_t point = body.find('.');
    const int scale = point == std::string::npos ? 0 : int(body.size() - point - 1);
    if (point != std::string::npos)
        body.erase(point, 1);
    // The digit of power p: the last digit has power -scale.
    const int top = int(body.size()) - 1 - scale;
    const auto digitAt = [&](int p) {
        const int i = top - p;
        return i >= 0 && i < int(body.size()) ? body[std::size_t(i)] - '0' : 0;
    };
    const auto floorDiv4 = [](int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); };
    const int weight = floorDiv4(top);
    const int lowest = floorDiv4(-scale);
    std::vector<int> groups;
    for (int g = weight; g >= lowest; --g)
        groups.push_back(digitAt(4 * g + 3) * 1000 + digitAt(4 * g + 2) * 100 + digitAt(4 * g + 1) * 10 + digitAt(4 * g));
    return numericOf(weight, negative ? 0x4000 : 0, scale, groups);
}

// The exact decimal of a number that a long double holds (every double, and every point halfway between two), as
// a plain text with `extra` more zeros after its last digit.
std::string exactDecimal(long double v, int extra)
{
    std::vector<char> buffer(6000);
    std::snprintf(buffer.data(), buffer.size(), "%.*Lf", 1100 + extra, v);
    std::string text(buffer.data());
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text += '0';
    return text + std::string(std::size_t(extra), '0');
}

// A plain decimal text with a point, less by a tenth of the unit of its last digit.
std::string lessByATenthOfItsLastPlace(std::string text)
{
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == '.')
            continue;
        if (text[i] != '0') {
            --text[i];
            break;
        }
        text[i] = '9';
    }
    while (text.size() > 1 && text[0] == '0' && text[1] != '.')
        text.erase(0, 1);
    return text + "9";
}

// The double a numeric's text reads as: the text path the binary path must agree with.
double throughText(const QByteArray& bytes) { return PgBinaryValue::decimal(PgBinaryValue::numericText(bytes.constData()).constData()); }

} // namespace

// Every value is checked against its type's form before it is read: a fixed length, or a numeric's parts.
TEST(PgBinaryValue, AValueFitsItsTypeOnlyInItsOwnForm)
{
    const struct {
        const char* name;
        unsigned int type;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"bool", PgBinaryValue::Bool, QByteArray(1, '\1'), true},
        {"bool of two bytes", PgBinaryValue::Bool, QByteArray(2, '\0'), false},
        {"int2 of four bytes", PgBinaryValue::Int2, bigEndian(1, 4), false},
        {"float4", PgBinaryValue::Float4, bigEndian(0, 4), true},
        {"float4 of eight bytes", PgBinaryValue::Float4, bigEndian(0, 8), false},
        {"date", PgBinaryValue::Date, bigEndian(0, 4), true},
        {"date of two bytes", PgBinaryValue::Date, bigEndian(0, 2), false},
        {"date of eight bytes", PgBinaryValue::Date, bigEndian(0, 8), false},
        {"time of four bytes", PgBinaryValue::Time, bigEndian(0, 4), false},
        {"timestamp", PgBinaryValue::Timestamp, bigEndian(0, 8), true},
        {"timestamp of seven bytes", PgBinaryValue::Timestamp, bigEndian(0, 7), false},
        {"timestamptz of twelve bytes", PgBinaryValue::TimestampTz, bigEndian(0, 8) + bigEndian(0, 4), false},
        {"numeric", PgBinaryValue::Numeric, numeric(0, 0, 2, {12, 3400}), true},
        {"numeric short of its header", PgBinaryValue::Numeric, words({0, 0, 0}), false},
        {"numeric short of a digit", PgBinaryValue::Numeric, numeric(0, 0, 0, {1, 2}).chopped(2), false},
        {"numeric with a digit too many", PgBinaryValue::Numeric, numeric(0, 0, 0, {1}) + words({2}), false},
        {"numeric digit of 10000", PgBinaryValue::Numeric, numeric(0, 0, 0, {10000}), false},
        {"numeric of an unknown sign", PgBinaryValue::Numeric, numeric(0, 0x8000, 0, {1}), false},
        {"numeric NaN", PgBinaryValue::Numeric, numeric(0, 0xC000, 0, {}), true},
        {"text", PgBinaryValue::Text, QByteArray("abc"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PgBinaryValue::fits(c.type, c.bytes.constData(), int(c.bytes.size())), c.fits);
    }
}

// A numeric reads as the double of its text, bit for bit, on the quick path and past it: decimals cut at the shown
// scale, digits beyond 2^53, powers beyond 10^22, negative zero, the infinities and NaN.
TEST(PgBinaryValue, ANumericReadsAsItsText)
{
    const struct {
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {numeric(0, 0, 2, {12, 3400}), "12.34"},
        {numeric(0, 0x4000, 4, {0, 10}), "-0.0010"},
        {numeric(-1, 0, 2, {1000}), "0.10"},
        {numeric(-1, 0, 2, {1999}), "0.19"},
        {numeric(-1, 0, 6, {1, 2345}), "0.000123"},
        {numeric(-3, 0, 9, {1500}), "0.000000001"},
        {numeric(-8, 0, 31, {15}), "0.0000000000000000000000000000001"},
        {numeric(2, 0, 0, {1}), "100000000"},
        {numeric(5, 0, 0, {9999}), "999900000000000000000000"},
        {numeric(6, 0, 0, {1}), "1000000000000000000000000"},
        {numeric(3, 0, 4, {1234, 5678, 9012, 3456, 7890}), "1234567890123456.7890"},
        {numeric(2, 0x4000, 6, {12, 3456, 7890, 1200}), "-1234567890.120000"},
        {numeric(0, 0, 0, {}), "0"},
        {numeric(0, 0x4000, 2, {}), "-0.00"},
        {numeric(0, 0x4000, 1, {0, 4000}), "-0.4"},
        {numeric(30, 0, 0, {1}), nullptr},
        {numeric(0, 0xD000, 0, {}), "Infinity"},
        {numeric(0, 0xF000, 0, {}), "-Infinity"},
    };
    for (const auto& c : cases) {
        const QByteArray text = c.text ? QByteArray(c.text) : PgBinaryValue::numericText(c.bytes.constData());
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(PgBinaryValue::fits(PgBinaryValue::Numeric, c.bytes.constData(), int(c.bytes.size())));
        EXPECT_EQ(PgBinaryValue::numericText(c.bytes.constData()), text);
        EXPECT_EQ(bitsOf(PgBinaryValue::numeric(c.bytes.constData())), bitsOf(PgBinaryValue::decimal(text.constData())));
    }
    const QByteArray nan = numeric(0, 0xC000, 0, {});
    EXPECT_TRUE(std::isnan(PgBinaryValue::numeric(nan.constData())));
    EXPECT_TRUE(PgBinaryValue::isNumericNaN(nan.constData()));
}

// What a numeric's weight and scale make of it, with or without a double to hold it: the largest weights and scales
// of the wire, tiny values whose digits the scale cuts, the edges of the doubles' range on either side, many digits.
// Each reads as its text does (the infinities and 0 of the texts beyond the range are what the check refuses).
TEST(PgBinaryValue, ANumericIsKnownToFitADoubleFromItsWeightAndDigits)
{
    std::vector<int> manyDigits(20000, 9999);
    manyDigits.push_back(1);
    const struct {
        const char* name;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"zero", numeric(0, 0, 0, {}), true},
        {"negative zero of many decimals", numeric(0, 0x4000, 16383, {}), true},
        {"zeros only", numeric(40000 / 4, 0, 0, {0, 0, 0}), true},
        {"largest weight", numeric(32767, 0, 0, {1}), false},
        {"largest weight, negative", numeric(32767, 0x4000, 0, {9999, 9999}), false},
        {"10^304", numeric(76, 0, 0, {1}), true},
        {"10^308", numeric(77, 0, 0, {1}), true},
        {"the largest double's digits", numeric(77, 0, 0, {1, 7976, 9313, 4862, 3157}), true},
        {"just past the largest double", numeric(77, 0, 0, {1, 7977}), false},
        {"2 x 10^308", numeric(77, 0x4000, 0, {2}), false},
        {"10^312", numeric(78, 0, 0, {1}), false},
        {"leading zero groups before 10^308", numeric(80, 0, 0, {0, 0, 0, 1}), true},
        {"largest scale", numeric(-1, 0, 0xFFFF, {1000}), true},
        {"many decimals", numeric(-1, 0, 16383, {1000, 0, 0, 1}), true},
        {"10^-320, below the normal doubles", numeric(-80, 0, 400, {1}), true},
        {"3 x 10^-324, rounded to the least double", numeric(-81, 0, 400, {3}), true},
        {"10^-324, rounded to 0", numeric(-81, 0x4000, 400, {1}), false},
        {"10^-328", numeric(-82, 0, 400, {1}), false},
        {"10^-64000", numeric(-16000, 0, 0xFFFF, {1}), false},
        {"smallest weight, cut to 0 by the largest scale", numeric(-32768, 0, 0xFFFF, {1}), true},
        {"a tiny value the scale cuts to 0", numeric(-82, 0, 2, {1}), true},
        {"a group the scale cuts in part", numeric(-1, 0, 2, {5}), true},
        {"most digits", numericOf(10, 0, 16383, manyDigits), true},
        {"most digits past the largest double", numericOf(80, 0, 0, manyDigits), false},
        {"NaN", numeric(0, 0xC000, 0, {}), true},
        {"infinity", numeric(0, 0xD000, 0, {}), true},
        {"minus infinity", numeric(0, 0xF000, 0, {}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PgBinaryValue::fits(PgBinaryValue::Numeric, c.bytes.constData(), int(c.bytes.size())));
        EXPECT_EQ(PgBinaryValue::numericFitsDouble(c.bytes.constData()), c.fits);
        const QByteArray text = PgBinaryValue::numericText(c.bytes.constData());
        EXPECT_EQ(PgBinaryValue::decimalFitsDouble(text.constData()), c.fits);
        const double v = PgBinaryValue::numeric(c.bytes.constData());
        if (std::isnan(v))
            EXPECT_TRUE(std::isnan(throughText(c.bytes)));
        else
            EXPECT_EQ(bitsOf(v), bitsOf(throughText(c.bytes)));
    }
}

// The binary path reads every numeric as its text does, bit for bit: random digits at random weights and scales,
// and the decimals that decide a rounding, the points halfway between two neighbouring doubles, normal and below,
// exactly and a last digit to either side, also past the leading digits read.
TEST(PgBinaryValue, ANumericReadsAsItsTextBitForBitAcrossItsRange)
{
    QRandomGenerator random(64);
    for (int n = 0; n < 8000; ++n) {
        const int count = random.bounded(n % 10 == 0 ? 300 : 8);
        std::vector<int> digits;
        for (int k = 0; k < count; ++k) {
            const int pick = random.bounded(4);
            digits.push_back(pick == 0 ? 0 : pick == 1 ? 9999 : random.bounded(10000));
        }
        const int weight = random.bounded(-90, 86);
        const int scale = random.bounded(n % 3 == 0 ? 400 : 24);
        const QByteArray bytes = numericOf(weight, random.bounded(2) ? 0x4000 : 0, scale, digits);
        const QByteArray text = PgBinaryValue::numericText(bytes.constData());
        SCOPED_TRACE(text.left(200).toStdString());
        ASSERT_EQ(bitsOf(PgBinaryValue::numeric(bytes.constData())), bitsOf(throughText(bytes)));
        ASSERT_EQ(PgBinaryValue::numericFitsDouble(bytes.constData()), PgBinaryValue::decimalFitsDouble(text.constData()));
    }
    for (int n = 0; n < 400; ++n) {
        // A double of any magnitude, subnormal ones among them, and its neighbour above.
        const double below = n % 5 == 0 ? std::ldexp(double(random.bounded(1, 1 << 20)), -1074)
                                         : std::ldexp(0.5 + random.generateDouble() / 2, random.bounded(-1021, 1025));
        const double above = std::nextafter(below, std::numeric_limits<double>::infinity());
        if (std::isinf(above))
            continue;
        const long double halfway = (static_cast<long double>(below) + static_cast<long double>(above)) / 2;
        for (const int extra : {0, 900}) {
            const std::string exact = exactDecimal(halfway, extra);
            const struct {
                std::string text;
                double value;
            } near[] = {
                {exact, bitsOf(below) % 2 == 0 ? below : above},
                {exact + "1", above},
                {lessByATenthOfItsLastPlace(exact), below},
            };
            for (const auto& t : near) {
                SCOPED_TRACE(t.text.substr(0, 60) + "... of " + std::to_string(t.text.size()) + " characters");
                const QByteArray bytes = numericOfText(t.text);
                ASSERT_EQ(PgBinaryValue::numericText(bytes.constData()).toStdString(), t.text);
                const double read = PgBinaryValue::numeric(bytes.constData());
                ASSERT_EQ(bitsOf(read), bitsOf(PgBinaryValue::decimal(t.text.c_str())));
                ASSERT_EQ(bitsOf(read), bitsOf(t.value));
            }
        }
    }
}

// Dates and times from their counts since 2000-01-01, rounded to milliseconds as Qt reads their texts; the
// infinite ones invalid.
TEST(PgBinaryValue, DatesAndTimesReadAsTheirTexts)
{
    const struct {
        qint64 days;
        QDate date;
    } dates[] = {
        {0, QDate(2000, 1, 1)},
        {-1, QDate(1999, 12, 31)},
        {-36524, QDate(1900, 1, 1)},
        {14610, QDate(2040, 1, 1)},
        {-730119, QDate(1, 1, 1)},
        {-730120, QDate(-1, 12, 31)},
        {2147483647, QDate()},
        {-2147483647 - 1, QDate()},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.days);
        EXPECT_EQ(PgBinaryValue::date(bigEndian(d.days, 4).constData()), d.date);
    }
    const struct {
        qint64 usecs;
        const char* text;
    } times[] = {
        {0, "00:00:00"},
        {43200000500, "12:00:00.0005"},
        {43200000499, "12:00:00.000499"},
        {43200999500, "12:00:00.9995"},
        {45296123456, "12:34:56.123456"},
        {86399999999, "23:59:59.999999"},
        {86400000000, "24:00:00"},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.text);
        const QTime want = QTime::fromString(QString::fromLatin1(t.text), Qt::ISODateWithMs);
        ASSERT_TRUE(want.isValid());
        EXPECT_EQ(PgBinaryValue::time(bigEndian(t.usecs, 8).constData()), want);
    }
    const struct {
        qint64 usecs;
        QDateTime local;
    } stamps[] = {
        {0, QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
        {-1, QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
        {-501, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
        {86399999500, QDateTime(QDate(2000, 1, 2), QTime(0, 0))},
        {std::numeric_limits<qint64>::max(), QDateTime()},
        {std::numeric_limits<qint64>::min(), QDateTime()},
    };
    for (const auto& s : stamps) {
        SCOPED_TRACE(s.usecs);
        EXPECT_EQ(PgBinaryValue::timestamp(bigEndian(s.usecs, 8).constData()), s.local);
    }
    EXPECT_EQ(PgBinaryValue::timestampTz(bigEndian(0, 8).constData()),
              QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime());
}

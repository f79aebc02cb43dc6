#include "sources/postgresql/PgBinaryValue.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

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

#include "sources/postgresql/PgBinaryValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <locale.h>

namespace sources::postgresql {

namespace {

// Numeric sign words.
constexpr int Positive = 0x0000;
constexpr int Negative = 0x4000;
constexpr int NotANumber = 0xC000;
constexpr int PlusInfinity = 0xD000;
constexpr int MinusInfinity = 0xF000;

// Dates and times count from 2000-01-01 (this Julian day); the largest and smallest values stand for infinity.
constexpr qint64 JulianDay2000 = 2451545;
constexpr qint64 MsecsPerDay = 86400000;
constexpr qint64 Epoch2000Msecs = 946684800000;

qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Microseconds to milliseconds, half a millisecond rounding up, as Qt reads a text's fraction of a second.
qint64 roundedMsecs(qint64 usecs)
{
    const qint64 ms = floorDiv(usecs, 1000);
    return ms + (usecs - ms * 1000 >= 500 ? 1 : 0);
}

int word(const char* data, int k) { return int(PgBinaryValue::integer(data + 2 * k, 2) & 0xFFFF); }

// A numeric's digit count, weight (a signed power of 10000), sign word and count of shown decimals.
struct NumericHeader {
    int count, weight, sign, scale;
};

NumericHeader numericHeader(const char* data)
{
    return {word(data, 0), int(PgBinaryValue::integer(data + 2, 2)), word(data, 2), word(data, 3)};
}

// The shown part of a numeric's digit group k: the group cut at the shown decimals, its `width` digits (0 when none
// is shown) ending at the power of ten `low`.
struct ShownGroup {
    int value, width, low;
};

ShownGroup shownGroup(const char* data, const NumericHeader& header, int k)
{
    static constexpr int Tens[] = {1, 10, 100, 1000, 10000};
    const int groupLow = 4 * (header.weight - k);
    const int cut = qBound(0, -header.scale - groupLow, 4);
    return {word(data, 4 + k) / Tens[cut], 4 - cut, groupLow + cut};
}

// The powers of ten of a leading digit whose values a double surely holds, neither past its largest nor rounded to 0.
constexpr int MaxDoubleTop = std::numeric_limits<double>::max_exponent10 - 1;
constexpr int MinDoubleTop = -323;

// Enough leading digits to round a decimal as all of them would: a double and every point halfway between two
// neighbouring doubles are decimals of fewer digits, so the digits past these only tell whether the rest is 0.
constexpr int KeptDigits = 800;

// A numeric's double from its first KeptDigits shown digits, with a 1 after them when any later shown digit is
// not 0: whatever its weight and scale, a reading of at most that many digits and an exponent.
double leadingDigits(const char* data, const NumericHeader& header)
{
    char text[KeptDigits + 16];
    int n = 0;
    if (header.sign == Negative)
        text[n++] = '-';
    const int first = n;
    int exponent = 0;   // the power of ten of the last digit kept
    bool rest = false;  // a digit past the kept ones is not 0
    for (int k = 0; k < header.count && !rest; ++k) {
        const ShownGroup g = shownGroup(data, header, k);
        if (g.width <= 0)
            break;
        char digits[4];
        for (int j = 0, v = g.value; j < g.width; ++j, v /= 10)
            digits[j] = char('0' + v % 10);
        for (int j = g.width - 1; j >= 0; --j) {
            if (n == first && digits[j] == '0')
                continue;
            if (n - first < KeptDigits) {
                text[n++] = digits[j];
                exponent = g.low + j;
            } else if (digits[j] != '0') {
                rest = true;
            }
        }
    }
    if (n == first)
        return header.sign == Negative ? -0.0 : 0.0;
    if (rest) {
        text[n++] = '1';
        --exponent;
    }
    text[n++] = 'e';
    *std::to_chars(text + n, text + sizeof text - 1, exponent).ptr = '\0';
    return PgBinaryValue::decimal(text);
}

} // namespace

int PgBinaryValue::fixedSize(unsigned int type)
{
    switch (type) {
    case Bool: return 1;
    case Int2: return 2;
    case Int4:
    case Oid:
    case Float4:
    case Date: return 4;
    case Int8:
    case Float8:
    case Time:
    case Timestamp:
    case TimestampTz: return 8;
    default: return 0;
    }
}

bool PgBinaryValue::fits(unsigned int type, const char* data, int length)
{
    if (const int size = fixedSize(type))
        return length == size;
    if (type != Numeric)
        return true;
    // Digit count, weight, sign and scale, then the digits, each below 10000; the sign is one the server writes.
    if (length < 8)
        return false;
    const int count = word(data, 0);
    const int sign = word(data, 2);
    const bool knownSign = sign == Positive || sign == Negative || sign == NotANumber || sign == PlusInfinity
        || sign == MinusInfinity;
    if (!knownSign || length != 8 + 2 * count)
        return false;
    for (int k = 0; k < count; ++k)
        if (word(data, 4 + k) > 9999)
            return false;
    return true;
}

qint64 PgBinaryValue::integer(const char* data, int length)
{
    quint64 v = 0;
    for (int i = 0; i < length; ++i)
        v = v << 8 | quint8(data[i]);
    switch (length) {
    case 2: return qint16(quint16(v));
    case 4: return qint32(quint32(v));
    default: return qint64(v);
    }
}

double PgBinaryValue::float8(const char* data)
{
    const quint64 bits = quint64(integer(data, 8));
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double PgBinaryValue::float4(const char* data)
{
    const quint32 bits = quint32(integer(data, 4));
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    char text[64] = {};
    std::to_chars(text, text + sizeof text - 1, f);
    return decimal(text);
}

double PgBinaryValue::decimal(const char* text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, c);
}

bool PgBinaryValue::decimalFitsDouble(const char* text)
{
    const double v = decimal(text);
    if (std::isinf(v))
        return std::strchr(text, 'I') != nullptr;
    return v != 0 || std::strpbrk(text, "123456789") == nullptr;
}

bool PgBinaryValue::isNumericNaN(const char* data) { return word(data, 2) == NotANumber; }

double PgBinaryValue::numeric(const char* data)
{
    const NumericHeader header = numericHeader(data);
    const auto [count, weight, sign, scale] = header;
    switch (sign) {
    case NotANumber: return std::numeric_limits<double>::quiet_NaN();
    case PlusInfinity: return std::numeric_limits<double>::infinity();
    case MinusInfinity: return -std::numeric_limits<double>::infinity();
    default: break;
    }
    // The shown digits as a whole number m times 10^e; when m and 10^e are both exact doubles, one division or
    // product rounds as a correct reading of the text does. Otherwise the leading digits are read.
    constexpr quint64 ExactLimit = quint64(1) << 53;
    quint64 m = 0;
    int e = 0;
    bool exact = true;
    for (int k = 0; k < count && exact; ++k) {
        const int low = 4 * (weight - k);   // the power of ten of the group's last digit
        if (low + 3 < -scale)
            break;
        if (m > (std::numeric_limits<quint64>::max() - 9999) / 10000) {
            exact = false;
            break;
        }
        m = m * 10000 + quint64(word(data, 4 + k));
        e = low;
        for (; e < -scale; ++e)
            m /= 10;
    }
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exact && m == 0)
        return sign == Negative ? -0.0 : 0.0;
    if (exact && m <= ExactLimit && e >= -22 && e <= 22) {
        const double v = e < 0 ? double(m) / Powers[-e] : double(m) * Powers[e];
        return sign == Negative ? -v : v;
    }
    return leadingDigits(data, header);
}

bool PgBinaryValue::numericFitsDouble(const char* data)
{
    const NumericHeader header = numericHeader(data);
    if (header.sign != Positive && header.sign != Negative)
        return true;
    // The power of ten of the first shown digit that is not 0 bounds the value from the header and that digit alone:
    // only a value at the edge of the doubles' range is read to tell.
    for (int k = 0; k < header.count; ++k) {
        const ShownGroup g = shownGroup(data, header, k);
        if (g.width <= 0)
            break;
        if (g.value == 0)
            continue;
        int top = g.low;
        for (int v = g.value; v >= 10; v /= 10)
            ++top;
        if (top >= MinDoubleTop && top <= MaxDoubleTop)
            return true;
        if (top > MaxDoubleTop + 1 || top < MinDoubleTop - 1)
            return false;
        const double v = numeric(data);
        return std::isfinite(v) && v != 0;
    }
    return true;
}

QByteArray PgBinaryValue::numericText(const char* data)
{
    const auto [count, weight, sign, scale] = numericHeader(data);
    switch (sign) {
    case NotANumber: return QByteArrayLiteral("NaN");
    case PlusInfinity: return QByteArrayLiteral("Infinity");
    case MinusInfinity: return QByteArrayLiteral("-Infinity");
    default: break;
    }
    const auto digit = [&](int k) { return k >= 0 && k < count ? word(data, 4 + k) : 0; };
    QByteArray text;
    if (sign == Negative)
        text += '-';
    if (weight < 0)
        text += '0';
    for (int k = 0; k <= weight; ++k)
        text += k == 0 ? QByteArray::number(digit(k)) : QByteArray::number(digit(k)).rightJustified(4, '0');
    if (scale > 0) {
        QByteArray decimals;
        for (int k = weight + 1; decimals.size() < scale; ++k)
            decimals += QByteArray::number(digit(k)).rightJustified(4, '0');
        text += '.' + decimals.left(scale);
    }
    return text;
}

QDate PgBinaryValue::date(const char* data)
{
    const qint64 days = integer(data, 4);
    if (days == std::numeric_limits<qint32>::max() || days == std::numeric_limits<qint32>::min())
        return QDate();
    return QDate::fromJulianDay(JulianDay2000 + days);
}

QTime PgBinaryValue::time(const char* data)
{
    const qint64 usecs = integer(data, 8);
    // 24:00:00 reads as midnight; a fraction that rounds up past the day's last millisecond stays on it.
    if (usecs == MsecsPerDay * 1000)
        return QTime(0, 0);
    if (usecs < 0 || usecs > MsecsPerDay * 1000)
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(int(qMin(roundedMsecs(usecs), MsecsPerDay - 1)));
}

QDateTime PgBinaryValue::timestamp(const char* data)
{
    const qint64 usecs = integer(data, 8);
    if (usecs == std::numeric_limits<qint64>::max() || usecs == std::numeric_limits<qint64>::min())
        return QDateTime();
    const qint64 ms = roundedMsecs(usecs);
    const qint64 days = floorDiv(ms, MsecsPerDay);
    return QDateTime(QDate::fromJulianDay(JulianDay2000 + days), QTime::fromMSecsSinceStartOfDay(int(ms - days * MsecsPerDay)));
}

QDateTime PgBinaryValue::timestampTz(const char* data)
{
    const qint64 usecs = integer(data, 8);
    if (usecs == std::numeric_limits<qint64>::max() || usecs == std::numeric_limits<qint64>::min())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(roundedMsecs(usecs) + Epoch2000Msecs, Qt::UTC).toLocalTime();
}

} // namespace sources::postgresql

/*
 * Turns numbers, dates and their texts into one another and throws RuntimeError where that fails.
 * The number conversions run through toNumber(), which sends text to parseNumber(); that brings
 * the locale's digits into C form before Qt converts them. CDate() tries text as a date first,
 * then as a number taken as a day serial. Variant and this code call each other: Variant's
 * conversions of text come here, and toNumber() goes back to Variant for types other than text,
 * Empty and Null.
 */
#include "platform/VbCompat.h"

#include "platform/RuntimeError.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace platform::VbCompat {

namespace {

// Serial 0 is this day, so 1900-01-01 has serial 2.
const QDate kSerialEpoch(1899, 12, 30);
constexpr double kFirstSerial = -657434.0; // 100-01-01
constexpr double kLastSerial = 2958465.0;  // 9999-12-31

// Since this never returns, the switch cases that end in it need neither a break nor a value.
[[noreturn]] void typeMismatch()
{
    throw RuntimeError(RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
}

// Strips the locale's group separators from the integer part only; a group separator after
// the decimal separator makes the text invalid.
bool normaliseDigits(QString s, const QLocale& locale, QString* out)
{
    // With a comma as decimal sign and a dot for groups, "1.234,5" comes out as "1234.5".
    const QChar dec = locale.decimalPoint().at(0);
    const QChar grp = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    QString r;
    r.reserve(s.size());
    bool seenDecimal = false;
    bool seenExponent = false;
    bool seenDigit = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isDigit()) {
            r += c;
            seenDigit = true;
        } else if (c == dec && !seenDecimal && !seenExponent) {
            r += QLatin1Char('.');
            // Groups are not checked for length, so "1,2,3" reads as 123 where the comma separates
            // groups; one before the first digit is refused.
            seenDecimal = true;
        } else if (!grp.isNull() && c == grp && !seenDecimal && !seenExponent && seenDigit) {
            continue;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExponent) {
            r += QLatin1Char('e');
            seenExponent = true;
            if (i + 1 < s.size() && (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-')))
                r += s.at(++i);
            // An exponent needs at least one digit, so "1e" and "1e+" are refused.
            if (i + 1 >= s.size() || !s.at(i + 1).isDigit())
                return false;
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return false;
    *out = r;
    return true;
}

struct DateOrder {
    int day, month, year; // positions 0..2
};

// Takes the order of day, month and year from the locale's short date format. Each rank counts the
// letters found before it: in "M/d/yy" M stands at 0, d at 2 and y at 5, which gives day 1, month
// 0, year 2. That is also the answer when a letter is missing.
DateOrder dateOrderOf(const QLocale& locale)
{
    const QString f = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = f.indexOf(QLatin1Char('d'));
    const qsizetype m = f.indexOf(QLatin1Char('M'));
    const qsizetype y = f.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return {1, 0, 2};
    auto rank = [&](qsizetype p) { return int((p > d) + (p > m) + (p > y)); };
    return {rank(d), rank(m), rank(y)};
}

bool parseTime(const QString& text, const QLocale& locale, QTime* out)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int se = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ap = m.captured(4).toUpper();
    if (!ap.isEmpty()) {
        if (h < 1 || h > 12)
            return false;
        // The remainder turns hour 12 into 0 before the afternoon's 12 is added: 12:05 AM is
        // 00:05, 12:05 PM is 12:05 and 1:05 PM is 13:05.
        h = (h % 12) + (ap == QLatin1String("PM") ? 12 : 0);
    }
    Q_UNUSED(locale);
    const QTime t(h, mi, se);
    if (!t.isValid())
        return false;
    *out = t;
    return true;
}

bool parseDate(const QString& text, const QLocale& locale, QDateTime* out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})(?:[/.-](\\d{1,4}))?(?:[ T](.+))?$"));
    const auto m = dateRe.match(s);
    if (!m.hasMatch()) {
        // Text that is no date may still be a time alone. It is put on the epoch day, so its
        // serial is just the fraction: "06:00" is 0.25.
        QTime t;
        if (parseTime(s, locale, &t)) {
            *out = QDateTime(kSerialEpoch, t);
            return true;
        }
        return false;
    }
    int parts[3] = {m.captured(1).toInt(), m.captured(2).toInt(), 0};
    const bool hasYear = !m.captured(3).isEmpty();
    int year = 0, month = 0, day = 0;
    if (m.captured(1).size() == 4) { // ISO order whatever the locale
        if (!hasYear)
            return false;
        year = parts[0];
        month = parts[1];
        day = m.captured(3).toInt();
    } else {
        const DateOrder o = dateOrderOf(locale);
        if (hasYear) {
            parts[2] = m.captured(3).toInt();
            day = parts[o.day];
            month = parts[o.month];
            year = parts[o.year];
            // The written width decides, not the value: "29" becomes 2029 and "30" becomes 1930,
            // while a year of three or four digits stays as it is. Group o.year + 1 is the year's
            // own text, as captures count from 1.
            if (m.captured(o.year + 1).size() <= 2)
                year += year < 30 ? 2000 : 1900;
        } else {
            // Day and month only: the current year, in the locale's order of the two.
            const bool dayFirst = o.day < o.month;
            day = dayFirst ? parts[0] : parts[1];
            month = dayFirst ? parts[1] : parts[0];
            year = QDate::currentDate().year();
        }
    }
    // QDate refuses days that do not exist, such as 30 February, so the parts need no range checks
    // of their own.
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (!m.captured(4).isEmpty() && !parseTime(m.captured(4), locale, &t))
        return false;
    *out = QDateTime(d, t);
    return true;
}

// A number converted to a date: one past the dates the program holds overflows.
QDateTime dateOfSerial(double serial)
{
    const QDateTime date = serialToDate(serial);
    if (!date.isValid())
        throw RuntimeError(RuntimeError::Overflow, QStringLiteral("Overflow"));
    return date;
}

double toNumber(const Variant& value, const QLocale& locale)
{
    switch (value.type()) {
    case Variant::Type::Empty: return 0.0;
    case Variant::Type::Null: typeMismatch();
    case Variant::Type::Text: {
        double d = 0.0;
        if (!parseNumber(value.toString(), locale, &d))
            typeMismatch();
        return d;
    }
    default: return value.toDouble();
    }
}

} // namespace

double Round(double value, int digits)
{
    // Infinities and NaN are handed back as they are; callers that need a range check it
    // themselves.
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, digits);
    // The default floating-point rounding mode rounds ties to even.
    return std::nearbyint(value * scale) / scale;
}

bool parseNumber(const QString& text, const QLocale& locale, double* out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s = s.mid(1).trimmed();
    }
    // Prefixed numbers do not depend on the locale: "&HFF" is 255, "&O17" is 15 and "-&H10" is
    // -16. The value is read as 64 bits with no wrap to a smaller type, so "&HFFFF" is 65535.
    // Another letter after the ampersand leaves ok false.
    if (s.size() > 2 && s.at(0) == QLatin1Char('&')) {
        const QChar base = s.at(1).toUpper();
        bool ok = false;
        qint64 v = 0;
        if (base == QLatin1Char('H'))
            v = s.mid(2).toLongLong(&ok, 16);
        else if (base == QLatin1Char('O'))
            v = s.mid(2).toLongLong(&ok, 8);
        if (!ok)
            return false;
        *out = negative ? -double(v) : double(v);
        return true;
    }
    QString digits;
    if (!normaliseDigits(s, locale, &digits))
        return false;
    bool ok = false;
    // The digits are in C form by now, whatever locale they were written in.
    const double d = QLocale::c().toDouble(digits, &ok);
    if (!ok)
        return false;
    *out = negative ? -d : d;
    return true;
}

bool IsNumeric(const Variant& value, const QLocale& locale)
{
    switch (value.type()) {
    case Variant::Type::Empty: return true;
    case Variant::Type::Null:
    case Variant::Type::Date: return false;
    case Variant::Type::Text: {
        double d = 0.0;
        return parseNumber(value.toString(), locale, &d);
    }
    default: return true;
    }
}

bool IsDate(const Variant& value, const QLocale& locale)
{
    if (value.type() == Variant::Type::Date)
        return true;
    if (value.type() != Variant::Type::Text)
        return false;
    QDateTime dt;
    return parseDate(value.toString(), locale, &dt);
}

qint32 CLng(const Variant& value, const QLocale& locale)
{
    const double r = Round(toNumber(value, locale));
    // The range is tested after rounding: 2147483647.4 still fits, 2147483647.5 rounds to
    // 2147483648 and overflows. The test is negated as a whole because every comparison with NaN
    // is false, so NaN ends here too and does not reach the cast.
    if (!(r >= double(std::numeric_limits<qint32>::min()) && r <= double(std::numeric_limits<qint32>::max())))
        throw RuntimeError(RuntimeError::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint32>(r);
}

float CSng(const Variant& value, const QLocale& locale)
{
    const double d = toNumber(value, locale);
    // Only a finite number too large for a float overflows; an infinity or NaN passes through
    // unchanged.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        throw RuntimeError(RuntimeError::Overflow, QStringLiteral("Overflow"));
    return static_cast<float>(d);
}

double CDbl(const Variant& value, const QLocale& locale)
{
    return toNumber(value, locale);
}

QDateTime CDate(const Variant& value, const QLocale& locale)
{
    switch (value.type()) {
    case Variant::Type::Date: return value.toDateTime();
    case Variant::Type::Text: {
        QDateTime dt;
        // The date reading comes first, so "1.5", which fits both, becomes a day and month of the
        // current year and not serial 1.5. Text such as "45000" fits no date and is taken as a
        // serial.
        if (parseDate(value.toString(), locale, &dt))
            return dt;
        double d = 0.0;
        if (parseNumber(value.toString(), locale, &d))
            return dateOfSerial(d);
        typeMismatch();
    }
    case Variant::Type::Null: typeMismatch();
    // Empty gives serial 0, which is 1899-12-30 at midnight.
    default: return dateOfSerial(value.toDouble());
    }
}

QString CStr(double value, const QLocale& locale)
{
    // Fifteen digits hide the binary remainder of a sum: 0.1 + 0.2 shows as 0.3.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E+20, 1e-07 -> 1E-07
        s[e] = QLatin1Char('E');
    }
    if (locale.decimalPoint() != QLatin1String("."))
        s.replace(QLatin1Char('.'), locale.decimalPoint());
    return s;
}

double dateToSerial(const QDateTime& value)
{
    // An invalid date gives the same 0 as the epoch day at midnight, so a caller that must tell
    // them apart has to test the date first.
    if (!value.isValid())
        return 0.0;
    const double days = double(kSerialEpoch.daysTo(value.date()));
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction still counts forward in the day: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? days + frac : days - frac;
}

// The limits reach almost a day past both end serials because the time of day counts away from
// zero: -657434.75 is still 1 January 100, at 18:00.
QDateTime serialToDate(double serial)
{
    // The dates the program holds run from 1 January 100 to 31 December 9999; any other serial
    // (NaN and the infinities included) names none, and must not reach the day count.
    if (!(serial > kFirstSerial - 1.0 && serial < kLastSerial + 1.0))
        return QDateTime();
    // Cutting toward zero mirrors dateToSerial(): -1.25 splits into day -1 and 0.25, which is
    // 1899-12-29 at 06:00. Rounding down would give day -2.
    const double whole = std::trunc(serial);
    const double frac = std::fabs(serial - whole);
    const QDate d = kSerialEpoch.addDays(static_cast<qint64>(whole));
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000);
    return QDateTime(d, t);
}

} // namespace platform::VbCompat

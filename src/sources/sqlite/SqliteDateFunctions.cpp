/*
 * Adds two SQL functions, datepart and to_char, to a SQLite connection. Both get their date
 * through readDate, which takes a number as a serial date and text as an ISO date, and both give
 * NULL when no date can be read. They keep no state between calls, and install must run on each
 * connection whose statements use them.
 */
#include "sources/sqlite/SqliteDateFunctions.h"

#include "platform/VbCompat.h"

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

namespace sources::sqlite {

namespace {

// Callers must test the result before using *out: unreadable text stores an invalid date there,
// while NULL and blobs leave it untouched.
bool readDate(sqlite3_value* v, QDateTime* out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *out = platform::VbCompat::serialToDate(sqlite3_value_double(v));
        return out->isValid();
    case SQLITE_TEXT: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                               sqlite3_value_bytes(v)).trimmed();
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            // Only a text of exactly ten characters counts as a bare date, so "2024-03-05 noon" is
            // refused instead of losing its tail.
            if (d.isValid() && (text.size() == 10))
                dt = d.startOfDay();
        }
        *out = dt;
        return dt.isValid();
    }
    default: return false;
    }
}

// Week of the year with weeks starting on Sunday and week 1 holding 1 January.
int sundayWeek(const QDate& d)
{
    // Qt numbers Sunday 7, which the remainder turns into 0. In 2024, 1 January is a Monday (1),
    // so the 6th gives (5 + 1) / 7 + 1 = 1 and Sunday the 7th gives (6 + 1) / 7 + 1 = 2.
    const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7;   // Sunday 0
    return (d.dayOfYear() - 1 + jan1) / 7 + 1;
}

// The date is read before the interval is looked at, so an unknown interval raises an SQL error
// only when the date is readable. Month is "m" and minute is "n".
void datepart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QDateTime dt;
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || !readDate(argv[1], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString interval = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).trimmed().toLower();
    const QDate d = dt.date();
    const QTime t = dt.time();
    int part = 0;
    if (interval == QLatin1String("yyyy"))
        part = d.year();
    else if (interval == QLatin1String("q"))
        part = (d.month() - 1) / 3 + 1;
    else if (interval == QLatin1String("m"))
        part = d.month();
    else if (interval == QLatin1String("y"))
        part = d.dayOfYear();
    else if (interval == QLatin1String("d"))
        part = d.day();
    else if (interval == QLatin1String("w"))
        part = d.dayOfWeek() % 7 + 1;
    else if (interval == QLatin1String("ww"))
        part = sundayWeek(d);
    else if (interval == QLatin1String("h"))
        part = t.hour();
    else if (interval == QLatin1String("n"))
        part = t.minute();
    else if (interval == QLatin1String("s"))
        part = t.second();
    else {
        sqlite3_result_error(ctx, "datepart: unknown interval", -1);
        return;
    }
    sqlite3_result_int(ctx, part);
}

// Scans the format from left to right, replacing tokens in either case and copying other
// characters. Unquoted words can hold tokens: "Day" on a Tuesday gives "3ay". WW counts blocks of
// seven days from 1 January, so 7 January 2024 is 01 here but 2 for datepart's "ww".
void toChar(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QDateTime dt;
    if (!readDate(argv[0], &dt) || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    const QDate d = dt.date();
    const QTime t = dt.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Longest tokens first, so that DDD is not read as DD followed by D.
    const std::pair<const char*, QString> tokens[] = {
        {"YYYY", QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))},
        {"HH24", two(t.hour())},
        {"DDD", QStringLiteral("%1").arg(d.dayOfYear(), 3, 10, QLatin1Char('0'))},
        {"YY", two(d.year() % 100)},
        {"MM", two(d.month())},
        {"WW", two((d.dayOfYear() - 1) / 7 + 1)},
        {"DD", two(d.day())},
        {"MI", two(t.minute())},
        {"SS", two(t.second())},
        {"Q", QString::number((d.month() - 1) / 3 + 1)},
        {"D", QString::number(d.dayOfWeek() % 7 + 1)},
    };
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == QLatin1Char('"')) {   // quoted text is copied as it is
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote, the rest of the format is copied and the scan ends.
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        bool matched = false;
        for (const auto& [token, value] : tokens) {
            const QLatin1String key(token);
            if (format.mid(i, key.size()).compare(key, Qt::CaseInsensitive) == 0) {
                out += value;
                i += key.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += format[i++];
    }
    const QByteArray utf8 = out.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed on return.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

bool SqliteDateFunctions::install(sqlite3* db)
{
    // The deterministic flag lets SQLite reuse a result for the same arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The fixed count of two arguments is what lets both functions read argv[0] and argv[1]
    // unchecked.
    return sqlite3_create_function_v2(db, "datepart", 2, flags, nullptr, &datepart, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(db, "to_char", 2, flags, nullptr, &toChar, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace sources::sqlite

/*
 * Loads in-memory file tables into SQLite, one CREATE TABLE and one prepared INSERT for each table
 * that has columns. load first settles the column names, then turns the cells of text files into
 * typed values, then folds the kinds of a column's values into one kind. That kind picks both the
 * declared type and the form in which each value is bound, so all rows are scanned before the
 * first is written. A failed CREATE, prepare or INSERT ends in an OleDbError that names the table.
 */
#include "sources/files/TableLoader.h"

#include "sources/OleDbError.h"

#include <QDate>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace sources::files {

namespace {

enum class Kind { None, Integer, Double, Date, Boolean, Text };

// Doubling inner quotes keeps any name one SQL identifier: a"b becomes "a""b".
QString quoteName(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

bool fitsInteger(double d)
{
    // The range is that of a 32-bit int, so the cast in typedText cannot overflow: 3000000000 is
    // whole but stays a double.
    return std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<qint32>::min()
        && d <= std::numeric_limits<qint32>::max();
}

// A text cell as the value it spells: a number, a date, or the text itself.
platform::Variant typedText(const QString& raw, QChar decimalSymbol)
{
    const QString t = raw.trimmed();
    if (t.isEmpty())
        return platform::Variant::null();
    QString number = t;
    if (decimalSymbol != QLatin1Char('.')) {
        // With a decimal comma "1,5" is read as 1.5, but text that already holds a dot is returned
        // as it is, before the number and date checks.
        if (number.contains(QLatin1Char('.')))
            return platform::Variant(raw);
        number.replace(decimalSymbol, QLatin1Char('.'));
    }
    bool ok = false;
    const double d = number.toDouble(&ok);
    if (ok && std::isfinite(d) && !number.contains(QLatin1String("inf"), Qt::CaseInsensitive)
        && !number.contains(QLatin1String("nan"), Qt::CaseInsensitive)) {
        // Only plain digits become an integer: "12" does, while "12.0" and "1e3" stay doubles.
        if (fitsInteger(d) && !number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return platform::Variant(static_cast<int>(d));
        return platform::Variant(d);
    }
    // The length test comes first because it makes positions 4 and 7 valid.
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid() && t.size() == 10) {
            const QDate date = QDate::fromString(t, Qt::ISODate);
            if (date.isValid())
                dt = date.startOfDay();
        }
        if (dt.isValid())
            return platform::Variant(dt);
    }
    // The untrimmed text is returned, so blanks around real text are kept.
    return platform::Variant(raw);
}

Kind kindOf(const platform::Variant& v)
{
    switch (v.type()) {
    case platform::Variant::Type::Empty:
    case platform::Variant::Type::Null: return Kind::None;
    case platform::Variant::Type::Bool: return Kind::Boolean;
    case platform::Variant::Type::Int32: return Kind::Integer;
    case platform::Variant::Type::Double: return Kind::Double;
    case platform::Variant::Type::Date: return Kind::Date;
    // Empty text has no kind, so blank cells do not turn a column of numbers into TEXT.
    case platform::Variant::Type::Text: return v.toString().isEmpty() ? Kind::None : Kind::Text;
    }
    return Kind::Text;
}

// None gives way to the other kind, and Text absorbs whatever follows, so row order does not
// matter. Integer, None, Double gives Double; one Date more gives Text.
Kind widen(Kind a, Kind b)
{
    if (a == Kind::None)
        return b;
    if (b == Kind::None || a == b)
        return a;
    if ((a == Kind::Integer && b == Kind::Double) || (a == Kind::Double && b == Kind::Integer))
        return Kind::Double;
    return Kind::Text;
}

const char* declaredType(Kind k)
{
    switch (k) {
    case Kind::Integer: return "INTEGER";
    case Kind::Double: return "DOUBLE";
    case Kind::Date: return "DATETIME";
    case Kind::Boolean: return "BOOLEAN";
    // A column without a single value has kind None and is declared TEXT too.
    default: return "TEXT";
    }
}

QString asText(const platform::Variant& v)
{
    switch (v.type()) {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    case platform::Variant::Type::Double: return QString::number(v.toDouble(), 'g', 15);
    case platform::Variant::Type::Date: return v.toDateTime().toString(Qt::ISODate);
    case platform::Variant::Type::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

// The column's kind, not the value's own, picks the bound form; a value without a kind becomes SQL
// NULL.
QVariant stored(const platform::Variant& v, Kind column)
{
    if (kindOf(v) == Kind::None)
        return QVariant();
    switch (column) {
    case Kind::Integer: return QVariant(v.toInt());
    case Kind::Double: return QVariant(v.toDouble());
    case Kind::Date: return QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    case Kind::Boolean: return QVariant(v.toBool() ? 1 : 0);
    default: return QVariant(asText(v));
    }
}

[[noreturn]] void failed(const QSqlError& e, const QString& table)
{
    // Both texts go into one arg call, so a "%2" inside a table name is not taken for a
    // placeholder.
    throw OleDbError(OleDbError::ProviderFailure,
                     QStringLiteral("The table \"%1\" cannot be loaded: %2").arg(table, e.text()));
}

} // namespace

QStringList TableLoader::columnNames(const SheetTable& table)
{
    qsizetype width = table.columns.size();
    // Counting the longest row gives every cell a column, which load relies on when it indexes
    // kinds by cell position.
    for (const auto& row : table.rows)
        width = std::max(width, row.size());
    QStringList names;
    QSet<QString> used;
    for (qsizetype i = 0; i < width; ++i) {
        QString name = i < table.columns.size() ? table.columns[i].trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(i + 1);
        QString unique = name;
        // SQLite ignores case in column names, so the lower-case form must be unique: "A", "a",
        // "A1" become "A", "a1", "A11".
        for (int n = 1; used.contains(unique.toLower()); ++n)
            unique = name + QString::number(n);
        used.insert(unique.toLower());
        names.append(unique);
    }
    return names;
}

void TableLoader::load(QSqlDatabase& db, const QList<SheetTable>& tables)
{
    for (const SheetTable& table : tables) {
        const QStringList names = columnNames(table);
        if (names.isEmpty())
            continue;
        // Typing works on a copy because text columns are written from table.rows: "007" beside
        // "abc" stays "007" instead of becoming "7".
        QList<QList<platform::Variant>> rows = table.rows;
        if (table.cellsAreText) {
            for (auto& row : rows) {
                for (auto& cell : row)
                    cell = typedText(cell.toString(), table.decimalSymbol);
            }
        }
        QList<Kind> kinds(names.size(), Kind::None);
        for (const auto& row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c)
                kinds[c] = widen(kinds[c], kindOf(row[c]));
        }
        QStringList columns;
        for (qsizetype c = 0; c < names.size(); ++c)
            columns.append(quoteName(names[c]) + QLatin1Char(' ') + QLatin1String(declaredType(kinds[c])));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(table.name), columns.join(QStringLiteral(", ")))))
            failed(q.lastError(), table.name);
        // One transaction around all inserts of a table spares a commit for each row.
        db.transaction();
        QStringList marks(names.size(), QStringLiteral("?"));
        if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteName(table.name), marks.join(QLatin1Char(',')))))
            failed(q.lastError(), table.name);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            for (qsizetype c = 0; c < names.size(); ++c) {
                QVariant value;
                // Cells past the end of a short row are bound as NULL; without a new binding the
                // query would keep the value of the row before.
                if (c < row.size()) {
                    // A text column of a text file keeps each value exactly as written.
                    value = table.cellsAreText && kinds[c] == Kind::Text && kindOf(row[c]) != Kind::None
                        ? QVariant(table.rows[r][c].toString())
                        : stored(row[c], kinds[c]);
                }
                q.bindValue(static_cast<int>(c), value);
            }
            if (!q.exec())
                failed(q.lastError(), table.name);
        }
        db.commit();
    }
}

} // namespace sources::files

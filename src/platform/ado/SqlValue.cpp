/*
 * Moves values between Variant and SQLite in both directions. bind() picks the SQLite call from
 * the Variant's type. read() first takes the value as SQLite stored it (fromStorage) and then
 * shapes it by the column's field type, which typeForDeclared() derives from the declared type.
 * Columns without a declared type start as adVariant, and settleUndeclaredTypes() settles them
 * once the rows have been read. dateText() and parseDate() are the two ends of the date format and
 * must stay in step.
 */
#include "platform/ado/SqlValue.h"

#include "platform/VbCompat.h"
#include "platform/ado/Field.h"

#include <sqlite3.h>

#include <limits>

namespace platform::ado {

int SqlValue::parameterType(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Int32: return adInteger;
    case Variant::Type::Double: return adDouble;
    case Variant::Type::Text: return adVarChar;
    case Variant::Type::Date: return adDate;
    default: return adDouble; // Bool, Null, Empty
    }
}

// Positions count from 1, as SQLite numbers its parameters.
void SqlValue::bind(sqlite3_stmt* statement, int position, const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        sqlite3_bind_null(statement, position);
        break;
    case Variant::Type::Bool:
        // A Yes/No value travels as a number: True is -1.
        sqlite3_bind_int(statement, position, value.toBool() ? -1 : 0);
        break;
    case Variant::Type::Int32:
        sqlite3_bind_int(statement, position, value.toInt());
        break;
    case Variant::Type::Double:
        sqlite3_bind_double(statement, position, value.toDouble());
        break;
    case Variant::Type::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        // The byte length is passed, so a zero character inside the text does not end it.
        // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because utf8 is gone
        // when this case ends, before the statement is stepped.
        sqlite3_bind_text64(statement, position, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Variant::Type::Date: {
        // An invalid date is not bound as NULL: dateText() turns it into the zero date.
        const QByteArray text = dateText(value.toDateTime()).toUtf8();
        sqlite3_bind_text(statement, position, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

namespace {

// SQLite keeps a storage class with each value, not with the column, so two rows of one column can
// take different branches here. Blobs fall into the default branch and are read as UTF-8 text.
Variant fromStorage(sqlite3_stmt* statement, int col)
{
    switch (sqlite3_column_type(statement, col)) {
    case SQLITE_NULL: return Variant::null();
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(statement, col);
        // Integers outside the 32-bit range become doubles instead of being cut off: 2147483647
        // stays an Int32, 2147483648 comes back as 2147483648.0.
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
            return Variant(static_cast<int>(v));
        return Variant(static_cast<double>(v));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(statement, col));
    default: {
        // The text is fetched before its length, since sqlite3_column_text may convert the value
        // and sqlite3_column_bytes then counts the bytes of the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, col));
        return Variant(QString::fromUtf8(text, sqlite3_column_bytes(statement, col)));
    }
    }
}

} // namespace

// NULL stays Null for every field type. A value that does not fit the field type is returned as
// stored, so callers can meet text in a date or Yes/No column.
Variant SqlValue::read(sqlite3_stmt* statement, int col, int fieldType)
{
    Variant v = fromStorage(statement, col);
    if (v.isNull())
        return v;
    switch (fieldType) {
    case adBoolean:
        // Any non-zero number is True, so both the -1 written by bind() and a 1 written by another
        // program read as True.
        if (v.isNumeric())
            return Variant(v.toDouble() != 0.0);
        return v;
    case adDate:
        if (v.type() == Variant::Type::Text) {
            const QDateTime d = parseDate(v.toString());
            return d.isValid() ? Variant(d) : v;
        }
        if (v.isNumeric())
            return Variant(VbCompat::serialToDate(v.toDouble()));
        return v;
    // SQLite may store a whole number as an integer even where fractions are allowed: in a column
    // declared SINGLE, 5.0 is kept as 5. Without this step the Variant type would change from row
    // to row.
    case adDouble:
    case adSingle:
        if (v.type() == Variant::Type::Int32)
            return Variant(static_cast<double>(v.toInt()));
        return v;
    default:
        return v;
    }
}

// Matches parts of the declared type, and the first match wins, so the order of the tests matters:
// DATETIME and TIMESTAMP give adDate, BIGINT gives adInteger. Whatever matches nothing, such as
// VARCHAR(50), becomes adVarWChar, for which read() returns the stored value unshaped.
int SqlValue::typeForDeclared(const char* declared)
{
    if (!declared)
        return adVariant;
    const QString d = QString::fromUtf8(declared).toUpper();
    if (d.contains(QLatin1String("BOOL")) || d.contains(QLatin1String("YESNO")))
        return adBoolean;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return adDate;
    if (d.contains(QLatin1String("INT")))
        return adInteger;
    if (d.contains(QLatin1String("SINGLE")))
        return adSingle;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("FLOA")))
        return adDouble;
    if (d.contains(QLatin1String("MEMO")) || d.contains(QLatin1String("CLOB")))
        return adLongVarWChar;
    return adVarWChar;
}

// Needs at least as many values in each row as there are types. Only the type list changes, not
// the values: for a column holding Null, 3, 2.5 the 3 decides and the type is adInteger. A column
// with nothing but Nulls stays adVariant.
void SqlValue::settleUndeclaredTypes(QList<int>* types, const QList<QList<Variant>>& rows)
{
    for (int c = 0; c < types->size(); ++c) {
        if ((*types)[c] != adVariant)
            continue;
        for (const auto& row : rows) {
            const Variant& v = row[c];
            if (v.isNull())
                continue;
            switch (v.type()) {
            case Variant::Type::Int32: (*types)[c] = adInteger; break;
            case Variant::Type::Double: (*types)[c] = adDouble; break;
            default: (*types)[c] = adVarWChar; break;
            }
            // Leaves the loop over the rows; the breaks above only leave the switch. Without it
            // the last non-Null value would decide.
            break;
        }
    }
}

QString SqlValue::dateText(const QDateTime& value)
{
    if (!value.isValid())
        return QStringLiteral("1899-12-30 00:00:00");
    // Milliseconds are written only when there are some. The short form is the start of the long
    // one, so 10:00:00 still sorts before 10:00:00.250 when SQLite compares the texts.
    const QString format = value.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return value.toString(format);
}

// A format must match the whole trimmed text, and the first that does wins; a bare date gives
// midnight. When none fits the result is an invalid QDateTime, which read() takes as the sign to
// keep the text.
QDateTime SqlValue::parseDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

} // namespace platform::ado

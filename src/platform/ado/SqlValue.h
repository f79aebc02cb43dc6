#pragma once

#include "platform/Variant.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct sqlite3_stmt;

namespace platform::ado {

// How program values travel to and from SQLite: the parameter type rule, texts bound with
// their length (every character code survives), Yes/No as -1/0, dates as ISO text with the
// zero date 1899-12-30, and the field type of a column from its declared type.
class SqlValue {
public:
    // The parameter type of a value: adInteger, adDouble, adVarChar or adDate.
    static int parameterType(const Variant& value);

    static void bind(sqlite3_stmt* statement, int position, const Variant& value);
    // The value of column col of the current row, shaped by the column's field type.
    static Variant read(sqlite3_stmt* statement, int col, int fieldType);

    // Field type from a declared column type; adVariant when there is none (expressions).
    static int typeForDeclared(const char* declared);
    // Gives columns without a declared type the type of their first non-Null value.
    static void settleUndeclaredTypes(QList<int>* types, const QList<QList<Variant>>& rows);

    static QString dateText(const QDateTime& value);
    static QDateTime parseDate(const QString& text);
};

} // namespace platform::ado

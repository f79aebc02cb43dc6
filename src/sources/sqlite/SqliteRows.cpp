/*
 * Reads a compiled statement row by row. The constructor settles the columns without stepping;
 * each next() then moves to a row, and the other methods read from the row the statement stands
 * on, so they are valid only after next() returned true.
 */
#include "sources/sqlite/SqliteRows.h"

#include "sources/ColumnTypes.h"
#include "sources/Session.h"

#include <QSqlError>

#include <sqlite3.h>

namespace sources::sqlite {

SqliteRows::SqliteRows(const Session& session, sqlite3_stmt* stmt)
    : m_session(session)
    , m_stmt(stmt)
{
    for (int i = 0; i < sqlite3_column_count(m_stmt); ++i) {
        Field f;
        f.name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        const char* declared = sqlite3_column_decltype(m_stmt, i);
        f.type = declared ? columntypes::ofDeclared(QString::fromUtf8(declared)) : adEmpty;
        // With no driver record to consult, an undeclared column is a variant: its storage class
        // may differ from row to row.
        if (f.type == adEmpty)
            f.type = adVariant;
        m_fields.append(f);
    }
}

SqliteRows::~SqliteRows() { sqlite3_finalize(m_stmt); }

bool SqliteRows::next()
{
    // Stepping a finished statement again would restart it from the first row.
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3* db = sqlite3_db_handle(m_stmt);
    m_session.fail(QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)),
                             QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db))),
                   true);
}

RowReader::Cell SqliteRows::cell(int i) const
{
    // Ask this before reading the value: a read that converts it leaves the reported type
    // undefined.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL: return Cell::Null;
    case SQLITE_INTEGER: return Cell::Integer;
    case SQLITE_FLOAT: return Cell::Real;
    case SQLITE_TEXT: return Cell::Text;
    default: return Cell::Other;
    }
}

qint64 SqliteRows::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

double SqliteRows::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QByteArrayView SqliteRows::utf8(int i) const
{
    // The text call comes first because it may convert the value, and the byte count must be that
    // of the result. The view lasts only until the next step.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, i));
}

QVariant SqliteRows::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT: return QString::fromUtf8(utf8(i));
    case SQLITE_BLOB:
        // Copied, so it outlives the row.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default: return QVariant();
    }
}

} // namespace sources::sqlite

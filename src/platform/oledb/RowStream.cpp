/*
 * Streams the rows of one statement from whichever source the session offers: an SQLite statement
 * stepped directly, a MariaDB stream, or a Qt query, whose PostgreSQL result is also read
 * directly. The constructor picks the source, and the pointers it sets steer the other methods.
 * After next() returns true, cell() tells what a column of the row holds, so that the caller can
 * pick the matching reader, while value() serves any kind of cell. The destructor releases the
 * source and then ends the statement in the session.
 */
#include "platform/oledb/RowStream.h"

#include "platform/oledb/ColumnTypes.h"
#include "platform/oledb/MariaDbStream.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/PgExtendedResult.h"
#include "platform/oledb/Session.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace platform::oledb {

namespace {

// SQLite keeps only the latest error of a connection, so this must run before another call on it.
QSqlError sqliteError(sqlite3* db, const QString& what)
{
    return QSqlError(what, QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(db)));
}

} // namespace

RowStream::RowStream(std::shared_ptr<Session> session, const QString& statement)
    : m_session(std::move(session))
{
    if (m_session->sqliteHandle()) {
        // The statement is compiled but not yet run, and this object must finalize it; the first
        // next() starts it.
        m_stmt = m_session->prepareSqlite(statement);
        for (int i = 0; i < sqlite3_column_count(m_stmt); ++i) {
            Field f;
            f.name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            const char* declared = sqlite3_column_decltype(m_stmt, i);
            f.type = declared ? columntypes::ofDeclared(QString::fromUtf8(declared)) : adEmpty;
            // An expression such as count(*) has no declared type, and no row exists yet to take
            // one from.
            if (f.type == adEmpty)
                f.type = adVariant;
            m_fields.append(f);
        }
        return;
    }
    // Null for a session that is not MariaDB, which leaves the Qt query below.
    m_my = m_session->streamMariaDb(statement);
    if (m_my) {
        m_fields = m_my->fields();
        return;
    }
    m_query = m_session->read(statement, 0, true);
    // Points into the result m_query owns, so it is valid only as long as m_query keeps it; null
    // for an ODBC query.
    m_pg = dynamic_cast<const PgExtendedResult*>(m_query.result());
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        m_fields.append(Field{record.fieldName(i), columntypes::ofMeta(record.field(i).metaType())});
}

RowStream::~RowStream()
{
    // All sources are released before endStatement(), which may roll back the transaction they
    // read in.
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_my.reset();
    m_query.finish();
    m_query = QSqlQuery();
    m_session->endStatement();
}

bool RowStream::next()
{
    if (m_my)
        return m_my->next();
    // Stepping an SQLite statement again after its end would run it from the start.
    if (m_done)
        return false;
    if (m_stmt) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // Set before fail() throws, so a later call returns false instead of stepping a failed
        // statement.
        m_done = true;
        if (rc == SQLITE_DONE)
            return false;
        m_session->fail(sqliteError(sqlite3_db_handle(m_stmt), QStringLiteral("Unable to fetch row")), true);
    }
    if (m_query.next())
        return true;
    m_done = true;
    if (m_query.lastError().isValid())
        m_session->fail(m_query.lastError(), true);
    return false;
}

RowStream::Cell RowStream::cell(int i) const
{
    if (m_my)
        return m_my->cell(i);
    if (m_pg) {
        switch (m_pg->cell(i)) {
        case PgExtendedResult::Cell::Null: return Cell::Null;
        case PgExtendedResult::Cell::Integer: return Cell::Integer;
        case PgExtendedResult::Cell::Real: return Cell::Real;
        case PgExtendedResult::Cell::Text: return Cell::Text;
        case PgExtendedResult::Cell::Keyed: return Cell::Keyed;
        case PgExtendedResult::Cell::Other: return Cell::Other;
        }
    }
    // An ODBC query has no direct readers; its cells go through value().
    if (!m_stmt)
        return Cell::Other;
    // The type must be asked before a reader converts the cell, since SQLite leaves it undefined
    // afterwards.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL: return Cell::Null;
    case SQLITE_INTEGER: return Cell::Integer;
    case SQLITE_FLOAT: return Cell::Real;
    case SQLITE_TEXT: return Cell::Text;
    default: return Cell::Other;
    }
}

qint64 RowStream::integer(int i) const
{
    if (m_my)
        return m_my->integer(i);
    // Without a MariaDB or PostgreSQL source this needs an SQLite statement, so call it only when
    // cell() reported an integer.
    return m_pg ? m_pg->integer(i) : sqlite3_column_int64(m_stmt, i);
}

qint64 RowStream::key(int i) const { return m_pg ? m_pg->key(i) : 0; }

double RowStream::real(int i) const
{
    if (m_my)
        return m_my->real(i);
    return m_pg ? m_pg->real(i) : sqlite3_column_double(m_stmt, i);
}

QByteArrayView RowStream::utf8(int i) const
{
    if (m_my)
        return m_my->utf8(i);
    if (m_pg)
        return m_pg->utf8(i);
    // The text is fetched before its length, because the fetch may convert the cell and change its
    // size. The length is in bytes, so "é" gives 2, and the view ends with the next step.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, i));
}

QVariant RowStream::value(int i) const
{
    if (i < 0 || i >= m_fields.size())
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The recordset has no field number %1.").arg(i));
    if (m_my)
        return columntypes::typed(m_my->value(i), m_fields[i].type);
    if (!m_stmt)
        return columntypes::typed(m_query.value(i), m_fields[i].type);
    // Stays invalid for an SQLite null. Text and blobs are copied, so the value outlives the row.
    QVariant raw;
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: raw = qlonglong(sqlite3_column_int64(m_stmt, i)); break;
    case SQLITE_FLOAT: raw = sqlite3_column_double(m_stmt, i); break;
    case SQLITE_TEXT: raw = QString::fromUtf8(utf8(i)); break;
    case SQLITE_BLOB:
        raw = QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
        break;
    default: break;
    }
    return columntypes::typed(raw, m_fields[i].type);
}

} // namespace platform::oledb

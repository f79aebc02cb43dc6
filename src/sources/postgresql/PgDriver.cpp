/*
 * Opens a PostgreSQL connection for Qt's SQL classes from a ready list of libpq keywords, and runs
 * its own statements on it through PgWire. The one connection pointer is the shared state: open()
 * fills it, close() frees it, and results and handle() hand it out without giving up ownership.
 * Transaction commands and the catalog list check the open flag first, so they send nothing on a
 * closed driver.
 */
#include "sources/postgresql/PgDriver.h"

#include "sources/postgresql/PgExtendedResult.h"

#include <QSqlError>
#include <QVariant>

#include <libpq-fe.h>

// PGconn is an incomplete type here, so Qt must be told that its pointer is opaque before the
// metatype is declared. handle() needs that metatype to carry the pointer in a QVariant.
Q_DECLARE_OPAQUE_POINTER(PGconn*)
Q_DECLARE_METATYPE(PGconn*)

namespace sources::postgresql {

PgDriver::PgDriver(QList<QByteArray> keywords, QList<QByteArray> values, const WireLimits& limits, int wake)
    : m_keywords(std::move(keywords))
    , m_values(std::move(values))
    , m_limits(limits)
    , m_wake(wake)
{
}

PgDriver::~PgDriver() { close(); }

bool PgDriver::hasFeature(DriverFeature feature) const
{
    // Without PreparedQueries, Qt puts bound values into the text itself; without QuerySize, it
    // does not expect a row count, and the result's size() is -1.
    switch (feature) {
    case Transactions:
    case Unicode:
    case BLOB:
    case LowPrecisionNumbers:
    case FinishQuery: return true;
    default: return false;
    }
}

bool PgDriver::open(const QString&, const QString&, const QString&, const QString&, int, const QString&)
{
    // A second open() would otherwise overwrite the pointer and leak the earlier connection.
    close();
    QString error;
    m_conn = PgWire::connect(m_keywords, m_values, m_limits, m_wake, &error);
    if (!m_conn) {
        setLastError(QSqlError(QStringLiteral("Unable to connect"), error, QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void PgDriver::close()
{
    if (!m_conn)
        return;
    PQfinish(m_conn);
    // Null makes a repeated close() do nothing, as when the destructor follows an explicit close.
    m_conn = nullptr;
    setOpen(false);
    setOpenError(false);
}

// Row limit 0 means all rows. The result declares a cursor, which the server accepts only inside a
// transaction.
QSqlResult* PgDriver::createResult() const { return new PgExtendedResult(this, m_conn, 0); }

bool PgDriver::command(const char* sql, const QString& what)
{
    PGresult* r = PgWire::execParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    // The error text is taken before PQclear frees the result it may come from.
    if (!ok)
        setLastError(QSqlError(what, PgWire::errorText(m_conn, r), QSqlError::TransactionError));
    PQclear(r);
    return ok;
}

bool PgDriver::beginTransaction() { return isOpen() && command("BEGIN", QStringLiteral("Could not begin transaction")); }

bool PgDriver::commitTransaction() { return isOpen() && command("COMMIT", QStringLiteral("Could not commit transaction")); }

bool PgDriver::rollbackTransaction()
{
    return isOpen() && command("ROLLBACK", QStringLiteral("Could not rollback transaction"));
}

// The names of the relations that `where` picks, bare in the schema "public", else after their schema.
bool PgDriver::appendNames(const char* where, QStringList& names) const
{
    // Operators and casts name pg_catalog so that the search path cannot substitute others.
    const QByteArray sql = QByteArrayLiteral("SELECT c.relname::pg_catalog.text, n.nspname::pg_catalog.text "
                                             "FROM pg_catalog.pg_class c LEFT JOIN pg_catalog.pg_namespace n "
                                             "ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE ")
        + where;
    PGresult* r = PgWire::execParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQnfields(r) == 2;
    if (!ok) {
        const_cast<PgDriver*>(this)->setLastError(QSqlError(QStringLiteral("Unable to list the tables"),
                                                            PgWire::errorText(m_conn, r), QSqlError::StatementError));
    }
    for (int i = 0; ok && i < PQntuples(r); ++i) {
        const QString name = QString::fromUtf8(PQgetvalue(r, i, 0));
        const QString schema = QString::fromUtf8(PQgetvalue(r, i, 1));
        // "orders" stays "orders" in public and becomes "sales.orders" in sales; a null schema
        // reads as empty and also gives the bare name.
        names.append(schema.isEmpty() || schema == QLatin1String("public") ? name : schema + QLatin1Char('.') + name);
    }
    PQclear(r);
    return ok;
}

QStringList PgDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    // PgProvider::tables() takes a valid last error as failure, so an older one must not linger.
    const_cast<PgDriver*>(this)->setLastError(QSqlError());
    const char* ordinary = "c.relname OPERATOR(pg_catalog.!~) '^Inv' AND c.relname OPERATOR(pg_catalog.!~) '^pg_' "
                           "AND n.nspname OPERATOR(pg_catalog.<>) 'information_schema'";
    const QByteArray tables = QByteArrayLiteral("c.relkind OPERATOR(pg_catalog.=) 'r' AND ") + ordinary;
    const QByteArray views = QByteArrayLiteral("c.relkind OPERATOR(pg_catalog.=) 'v' AND ") + ordinary;
    // The type is a set of bits: AllTables runs all three queries, and one failure drops the names
    // already gathered.
    if ((type & QSql::Tables) && !appendNames(tables.constData(), names))
        return {};
    if ((type & QSql::Views) && !appendNames(views.constData(), names))
        return {};
    const char* system = "c.relkind OPERATOR(pg_catalog.=) 'r' AND c.relname OPERATOR(pg_catalog.~) '^pg_'";
    if ((type & QSql::SystemTables) && !appendNames(system, names))
        return {};
    return names;
}

QVariant PgDriver::handle() const { return QVariant::fromValue(m_conn); }

QString PgDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    QString inner = identifier;
    // An inner quote is doubled so it cannot end the name: a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace sources::postgresql

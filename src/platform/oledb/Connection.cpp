/*
 * Opens a database session from a connection text and runs statements on it. open() resolves the
 * text to a provider plan and builds the Session; the other methods reach it through session(),
 * which throws while the connection is closed. execute() and stream() mark the start of a
 * statement on the session and hand m_session to the object they return. The plan's dialect steers
 * name quoting, statement checks and table listing.
 */
#include "platform/oledb/Connection.h"

#include "platform/oledb/ConnectionInterrupt.h"
#include "platform/oledb/ConnectionString.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/ProviderMap.h"
#include "platform/oledb/Session.h"
#include "platform/oledb/StatementScanner.h"

#include <QSet>
#include <QSqlDriver>

namespace platform::oledb {

// Created once and passed to each Session that open() builds, so an interrupt outlasts closing and
// opening again.
Connection::Connection()
    : m_interrupt(std::make_shared<ConnectionInterrupt>())
{
}

Connection::~Connection() = default;

void Connection::open(const QString& connectionText)
{
    // The old session goes first, so an open() that fails at any later step leaves the connection
    // closed.
    close();
    // An interrupted connection stays stopped: whoever interrupted it wanted nothing more of it.
    if (m_interrupt->interrupted())
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    const ConnectionString text = ConnectionString::parse(connectionText);
    ProviderPlan plan = ProviderMap::resolve(text);
    m_session = std::make_shared<Session>(std::move(plan), text, m_connectionTimeout, m_commandTimeout, m_interrupt);
}

void Connection::close() { m_session.reset(); }

// The reference must not be kept across close() or open(), which let go of the session.
Session& Connection::session()
{
    if (!m_session)
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The connection is not open."));
    return *m_session;
}

// Lists tables, then views, then system tables. A name appears once per type, so the same name may
// still occur under two types.
QList<TableEntry> Connection::tables()
{
    QList<TableEntry> list;
    QSet<QString> seen;
    const std::pair<QSql::TableType, const char*> kinds[] = {
        {QSql::Tables, "TABLE"}, {QSql::Views, "VIEW"}, {QSql::SystemTables, "SYSTEM TABLE"}};
    for (const auto& [kind, typeName] : kinds) {
        for (QString name : session().tables(kind)) {
            // PostgreSQL names tables outside the search path with their schema.
            if (session().plan().dialect == ProviderPlan::Dialect::PostgreSQL && name.contains(QLatin1Char('.')))
                name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
            const QString type = QString::fromLatin1(typeName);
            if (seen.contains(type + QLatin1Char('\n') + name))
                continue;
            seen.insert(type + QLatin1Char('\n') + name);
            list.append(TableEntry{name, type});
        }
    }
    return list;
}

std::unique_ptr<Recordset> Connection::execute(const QString& statement, int maxRecords)
{
    Session& s = session();
    // On success the statement is still marked as begun when this method returns. endStatement()
    // is called here only if reading or building the Recordset throws, since the caller then gets
    // no object.
    s.beginStatement();
    try {
        return std::make_unique<Recordset>(m_session, s.read(statement, maxRecords), maxRecords);
    } catch (...) {
        s.endStatement();
        throw;
    }
}

std::unique_ptr<RowStream> Connection::stream(const QString& statement)
{
    Session& s = session();
    // Same pairing as in execute(), but the statement text goes to the RowStream instead of being
    // read here.
    s.beginStatement();
    try {
        return std::make_unique<RowStream>(m_session, statement);
    } catch (...) {
        s.endStatement();
        throw;
    }
}

// This and the two checks below need an open connection, because the scanner works by the
// session's dialect and server version.
QString Connection::withoutEndingSemicolons(const QString& statement)
{
    return StatementScanner::withoutEndingSemicolons(statement, session().plan().dialect, session().serverVersion());
}

void Connection::checkNestable(const QString& statement)
{
    StatementScanner::checkNestable(statement, session().plan().dialect, session().serverVersion());
}

void Connection::checkExpression(const QString& expression)
{
    StatementScanner::checkExpression(expression, session().plan().dialect, session().serverVersion());
}

QString Connection::quoteName(const QString& name)
{
    const Session& s = session();
    const auto quoted = [&](QChar open, QChar close) {
        QString inner = name;
        // Only the closing character can end a quoted name, so only that one is doubled: a]b
        // becomes [a]]b] for SQL Server.
        inner.replace(close, QString(2, close));
        return open + inner + close;
    };
    switch (s.plan().dialect) {
    case ProviderPlan::Dialect::SQLite:
    case ProviderPlan::Dialect::PostgreSQL: return quoted(QLatin1Char('"'), QLatin1Char('"'));
    case ProviderPlan::Dialect::MariaDB: return quoted(QLatin1Char('`'), QLatin1Char('`'));
    case ProviderPlan::Dialect::SqlServer: return quoted(QLatin1Char('['), QLatin1Char(']'));
    default: return s.database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
    }
}

} // namespace platform::oledb

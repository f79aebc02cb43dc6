/*
 * Turns a connection text into a session and runs statements, schema listings and name quoting
 * through it. open() resolves the text to a provider plan and builds the session with the
 * interrupter this object made at construction. The time limits and the package folder are handed
 * over at that moment, so they must be set before open(). Calls that need the source go through
 * session(), which throws while nothing is open.
 */
#include "sources/Connection.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/ConnectionString.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"
#include "sources/Session.h"
#include "sources/SqlDialect.h"
#include "sources/StatementScanner.h"

#include <QSet>
#include <QSqlDriver>

namespace sources {

// The interrupter is made once here and not in open(), so its mark outlasts close() and a later
// open() still sees it.
Connection::Connection()
    : m_interrupt(std::make_shared<ConnectionInterrupt>())
{
}

Connection::~Connection() = default;

void Connection::open(const QString& connectionText)
{
    // The old session goes first: if anything below throws, the connection is left closed and not
    // still on its former source.
    close();
    // An interrupted connection stays stopped: whoever interrupted it wanted nothing more of it.
    if (m_interrupt->interrupted())
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    const ConnectionString text = ConnectionString::parse(connectionText);
    ProviderPlan plan = ProviderRegistry::resolve(text, m_packageFolder);
    m_session = std::make_shared<Session>(std::move(plan), text, m_connectionTimeout, m_commandTimeout, m_interrupt);
}

QString Connection::sourceFile(const QString& connectionText, const QString& packageFolder)
{
    try {
        return ProviderRegistry::resolve(ConnectionString::parse(connectionText), packageFolder).path;
    } catch (const OleDbError&) {
        return QString();
    }
}

// Gives up only this object's share; the session lives on while anyone else holds the shared
// pointer.
void Connection::close() { m_session.reset(); }

Session& Connection::session()
{
    if (!m_session)
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The connection is not open."));
    return *m_session;
}

QList<TableEntry> Connection::tables()
{
    QList<TableEntry> list;
    QSet<QString> seen;
    const std::pair<QSql::TableType, const char*> kinds[] = {
        {QSql::Tables, "TABLE"}, {QSql::Views, "VIEW"}, {QSql::SystemTables, "SYSTEM TABLE"}};
    for (const auto& [kind, typeName] : kinds) {
        for (const QString& name : session().tables(kind)) {
            const QString type = QString::fromLatin1(typeName);
            // Bare names can repeat within a kind, as when two schemas each hold a table "orders";
            // that gives one entry. The type is part of the key, so a view "orders" is still
            // listed beside the table.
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
    // On success the statement is still begun when this returns, because the recordset goes on
    // using the session. Only a failure, in the read or in building the recordset, ends it here
    // before the same exception goes on.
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
    s.beginStatement();
    try {
        // Unlike execute(), nothing is read here first: the stream gets the statement's text
        // itself, and a failure in its constructor still ends the statement below.
        return std::make_unique<RowStream>(m_session, statement);
    } catch (...) {
        s.endStatement();
        throw;
    }
}

QString Connection::withoutEndingSemicolons(const QString& statement)
{
    return StatementScanner::withoutEndingSemicolons(statement, session().dialect(), session().serverVersion());
}

void Connection::checkNestable(const QString& statement)
{
    StatementScanner::checkNestable(statement, session().dialect(), session().serverVersion());
}

void Connection::checkExpression(const QString& expression)
{
    StatementScanner::checkExpression(expression, session().dialect(), session().serverVersion());
}

QString Connection::noRowsCondition() { return session().dialect().noRows; }

QString Connection::quoteName(const QString& name)
{
    const Session& s = session();
    const SqlDialect& dialect = s.dialect();
    // A dialect without its own quote characters leaves the quoting to the Qt driver.
    if (dialect.nameOpen.isNull())
        return s.database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
    QString inner = name;
    // Only the closing character can end the name early, so only it is doubled: with "[" and "]",
    // a]b becomes [a]]b].
    inner.replace(dialect.nameClose, QString(2, dialect.nameClose));
    return dialect.nameOpen + inner + dialect.nameClose;
}

} // namespace sources

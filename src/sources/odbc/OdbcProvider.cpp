#include "sources/odbc/OdbcProvider.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/Session.h"
#include "sources/SqlDialect.h"
#include "sources/odbc/OdbcCancel.h"
#include "sources/odbc/OdbcConnectAttempt.h"

#include <QSqlDriver>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

namespace sources::odbc {

namespace {

using Dialect = ProviderPlan::Dialect;

SQLHANDLE odbcHandleOf(const QVariant& h)
{
    return h.isValid() && h.metaType() == QMetaType::fromType<SQLHANDLE>() ? *static_cast<const SQLHANDLE*>(h.constData())
                                                                            : SQLHANDLE(nullptr);
}

SqlDialect sqlServer()
{
    SqlDialect d;
    d.backtickNames = false;
    d.bracketDoubling = true;
    d.nestedComments = true;
    d.nameOpen = QLatin1Char('[');
    d.nameClose = QLatin1Char(']');
    d.deniedFunctions = {QStringLiteral("openrowset"), QStringLiteral("opendatasource"), QStringLiteral("openquery"),
                         QStringLiteral("openxml")};
    d.deniedPrefixes = {QStringLiteral("xp_")};
    // SQL Server runs a batch of statements that need no ";" between them: a word that can only begin a statement
    // starts a second one there.
    d.statementWords = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("EXEC"), QStringLiteral("EXECUTE"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"),
        QStringLiteral("BEGIN"), QStringLiteral("SAVE"), QStringLiteral("CREATE"), QStringLiteral("DROP"),
        QStringLiteral("ALTER"), QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"),
        QStringLiteral("DENY"), QStringLiteral("DECLARE"), QStringLiteral("SET"), QStringLiteral("USE"),
        QStringLiteral("BACKUP"), QStringLiteral("RESTORE"), QStringLiteral("DBCC"), QStringLiteral("KILL"),
        QStringLiteral("SHUTDOWN"), QStringLiteral("RECONFIGURE"), QStringLiteral("WAITFOR"), QStringLiteral("BULK"),
        QStringLiteral("CHECKPOINT"), QStringLiteral("PRINT"), QStringLiteral("RAISERROR"), QStringLiteral("THROW")};
    return d;
}

// Qt's ODBC driver takes its database name for a whole connection text only when it holds "DRIVER=" or "SERVER=";
// otherwise it puts "DSN=" in front. A text that names its data source first and neither of those loses its own
// "DSN=", which Qt puts back, so that the driver manager gets the text as written.
QString qtDatabaseName(const QString& text)
{
    const bool whole = text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        || text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
    const QLatin1String dsn("DSN=");
    return !whole && text.startsWith(dsn, Qt::CaseInsensitive) ? text.mid(dsn.size()) : text;
}

} // namespace

OdbcProvider::OdbcProvider(Session& session)
    : Provider(session)
    , m_cancel(std::make_shared<OdbcCancel>())
{
}

OdbcProvider::~OdbcProvider() = default;

const SqlDialect& OdbcProvider::sqlDialect(ProviderPlan::Dialect dialect)
{
    static const SqlDialect server = sqlServer();
    static const SqlDialect other;
    return dialect == Dialect::SqlServer ? server : other;
}

// The connection opens where Cancel and the connection's time can abandon it (OdbcConnectAttempt), within the
// driver's own login time as well.
void OdbcProvider::connect()
{
    QStringList options{QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY")};
    if (m_session.connectionTimeout() > 0)
        options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_session.connectionTimeout());
    QSqlDriver* driver = OdbcConnectAttempt::open(qtDatabaseName(m_session.plan().odbcText), options.join(QLatin1Char(';')),
                                                  m_session.limits().connectSeconds, m_session.interrupt());
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_session.name());
    if (!db.isOpen())
        m_session.fail(driver->lastError(), false);
}

std::shared_ptr<InterruptTarget> OdbcProvider::stopRequest() { return m_cancel; }

void OdbcProvider::setUp()
{
    if (m_session.plan().dialect == Dialect::Other) {
        QSqlDatabase db = m_session.database();
        refuseOwnProvidersDatabase(db);
    }
}

// A data source name whose database the program reads through a provider of its own (PostgreSQL, MariaDB or
// MySQL, SQLite) is refused: through ODBC none of that provider's checks would hold.
void OdbcProvider::refuseOwnProvidersDatabase(QSqlDatabase& db)
{
    const SQLHANDLE dbc = odbcHandleOf(db.driver()->handle());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!dbc || !SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length)))
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The ODBC data source does not say which database it is."));
    const QString dbms = QString::fromUtf8(reinterpret_cast<const char*>(name)).trimmed();
    const QString lower = dbms.toLower();
    if (lower.contains(QLatin1String("postgres")) || lower.contains(QLatin1String("mysql"))
        || lower.contains(QLatin1String("mariadb")) || lower.contains(QLatin1String("sqlite")))
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The ODBC data source is a %1 database, which is read through its own provider: "
                                        "name its driver, server and database in the connection text instead of a data "
                                        "source name.")
                             .arg(dbms));
}

// The driver describes the prepared statement before it runs; a statement without result columns is refused
// unexecuted.
QSqlQuery OdbcProvider::read(const QString& statement, int, bool)
{
    QSqlQuery query = prepared(statement);
    const SQLHANDLE stmt = odbcHandleOf(query.result() ? query.result()->handle() : QVariant());
    // The statement's handle stays valid, for the driver's cancel, until the statements end.
    m_running.append(query);
    if (stmt && !m_cancel->run(stmt))
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    // ODBC takes the time limit as an attribute of the statement handle, which exists once prepared.
    const int seconds = m_session.commandTimeout();
    if (stmt && seconds > 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
    // A driver of a file that cannot be written describes nothing before it runs; the others ask their server for
    // the columns of the prepared statement.
    SQLSMALLINT columns = 0;
    if (m_session.plan().dialect != Dialect::ReadOnlyFile
        && (!stmt || !SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) || columns == 0))
        throw OleDbError::notAQuery();
    run(query);
    return query;
}

bool OdbcProvider::usesTransaction() const { return m_session.plan().dialect != Dialect::ReadOnlyFile; }

bool OdbcProvider::isUnknownName(const QSqlError& error) const { return error.nativeErrorCode() == QLatin1String("42S22"); }

void OdbcProvider::stopStatements()
{
    m_cancel->forget();
    m_running.clear();
}

} // namespace sources::odbc

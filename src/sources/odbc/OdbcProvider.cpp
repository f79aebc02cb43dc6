#include "sources/odbc/OdbcProvider.h"

#include "sources/HeldRowsResult.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"
#include "sources/Session.h"
#include "sources/SqlDialect.h"
#include "sources/odbc/OdbcCancel.h"
#include "sources/odbc/OdbcDriver.h"
#include "sources/odbc/OdbcRows.h"
#include "sources/odbc/OdbcStatement.h"
#include "sources/odbc/OdbcThread.h"

#include <QPluginLoader>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverPlugin>

#include <optional>

#include <sql.h>
#include <sqlext.h>

namespace sources::odbc {

namespace {

using Step = OdbcThread::Step;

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

// Qt's ODBC driver, made on the calling thread: the plugin's own factory, since QSqlDatabase would make it on the
// thread that registers the connection.
QSqlDriver* newOdbcDriver()
{
    static QPluginLoader loader(QStringLiteral("sqldrivers/qsqlodbc"));
    auto* plugin = qobject_cast<QSqlDriverPlugin*>(loader.instance());
    return plugin ? plugin->create(QStringLiteral("QODBC")) : nullptr;
}

// The character an open driver quotes names with, null where it has none.
QChar identifierQuote(const QSqlDriver& driver)
{
    SQLCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    const SQLHANDLE dbc = OdbcLine::handle(driver.handle());
    if (!dbc || !SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, SQLSMALLINT(sizeof quote), &length)) || length < 1)
        return QChar();
    return QLatin1Char(char(quote[0]));
}

} // namespace

OdbcProvider::OdbcProvider(Session& session)
    : Provider(session)
    , m_cancel(std::make_shared<OdbcCancel>())
    , m_thread(std::make_shared<OdbcThread>(session, m_cancel))
{
}

OdbcProvider::~OdbcProvider() = default;

const SqlDialect& OdbcProvider::sqlDialect()
{
    static const SqlDialect dialect;
    return dialect;
}

const SqlDialect& OdbcProvider::sqlServerDialect()
{
    static const SqlDialect dialect = sqlServer();
    return dialect;
}

// The connection opens on its thread, within the driver's own login time as well. A driver the program cannot tell
// may open or make a file by a relative path: it connects only where its thread works in a folder of its own.
void OdbcProvider::connect()
{
    QStringList options{QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY")};
    if (m_session.connectionTimeout() > 0)
        options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_session.connectionTimeout());
    struct Opened {
        bool allowed = true;
        bool installed = true;
        QSqlError error;
        QChar quote;
    };
    const Opened opened = m_thread->call<Opened>(
        Step::Connect, [text = qtDatabaseName(m_session.plan().odbcText), options = options.join(QLatin1Char(';')),
                        unknown = !m_session.plan().odbcKnownDriver](OdbcLine& line) {
            Opened o;
            o.allowed = !unknown || line.ownFolder;
            if (o.allowed)
                line.driver = newOdbcDriver();
            o.installed = line.driver != nullptr;
            if (!o.allowed || !o.installed)
                return o;
            if (line.driver->open(text, QString(), QString(), QString(), -1, options))
                o.quote = identifierQuote(*line.driver);
            else
                o.error = line.driver->lastError();
            return o;
        });
    if (!opened.allowed)
        throw OleDbError::refused(QStringLiteral("The ODBC driver is not one this program knows, and this system does not let "
                                                 "its connection work away from the user's folders."));
    if (!opened.installed)
        throw OleDbError(OleDbError::ProviderNotFound, QStringLiteral("The database driver QODBC is not installed on this computer."));
    if (opened.error.isValid())
        m_session.fail(opened.error, false);
    QSqlDatabase::addDatabase(new OdbcDriver(m_thread, opened.quote), m_session.name());
}

std::shared_ptr<InterruptTarget> OdbcProvider::stopRequest() { return m_cancel; }

void OdbcProvider::setUp()
{
    if (!m_session.plan().odbcKnownDriver)
        refuseOwnProvidersDatabase();
}

// A driver whose database the program reads through a provider of its own (ProviderRegistry, by the name the driver
// gives its database) is refused: through ODBC none of that provider's checks would hold.
void OdbcProvider::refuseOwnProvidersDatabase()
{
    // The database's name, or nothing when the driver does not say.
    const std::optional<QString> named = m_thread->call<std::optional<QString>>(Step::Reply, [](OdbcLine& line) {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0;
        const SQLHANDLE dbc = OdbcLine::handle(line.driver->handle());
        if (!dbc || !SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length)))
            return std::optional<QString>();
        return std::optional<QString>(QString::fromUtf8(reinterpret_cast<const char*>(name)).trimmed());
    });
    if (!named)
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The ODBC data source does not say which database it is."));
    const QString& dbms = *named;
    if (!ProviderRegistry::odbcDriverProvider(dbms).isEmpty())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The ODBC data source is a %1 database, which is read through its own provider: "
                                        "name its driver, server and database in the connection text instead of a data "
                                        "source name.")
                             .arg(dbms));
}

QStringList OdbcProvider::tables(QSql::TableType kind)
{
    return m_thread->call<QStringList>(Step::Reply, [kind](OdbcLine& line) { return line.driver->tables(kind); });
}

// A driver of a file that cannot be written describes nothing before it runs; the others ask their server for the
// columns of the prepared statement.
std::unique_ptr<OdbcStatement> OdbcProvider::statement(const QString& text) const
{
    return std::make_unique<OdbcStatement>(m_session, m_thread, m_cancel, text, !m_session.plan().odbcReadOnly);
}

QSqlQuery OdbcProvider::read(const QString& statement, int maxRows, bool)
{
    QSqlRecord record;
    QList<QList<QVariant>> rows;
    {
        const std::unique_ptr<OdbcStatement> s = this->statement(statement);
        record = s->record();
        while (maxRows <= 0 || rows.size() < maxRows) {
            const QList<QList<QVariant>> batch = s->fetch(maxRows <= 0 ? OdbcStatement::Batch
                                                                        : int(qMin<qsizetype>(OdbcStatement::Batch, maxRows - rows.size())));
            if (batch.isEmpty())
                break;
            rows += batch;
        }
    }
    return QSqlQuery(new HeldRowsResult(m_session.database().driver(), record, std::move(rows)));
}

std::unique_ptr<RowReader> OdbcProvider::stream(const QString& statement) { return std::make_unique<OdbcRows>(this->statement(statement)); }

bool OdbcProvider::usesTransaction() const { return !m_session.plan().odbcReadOnly; }

bool OdbcProvider::isUnknownName(const QSqlError& error) const { return error.nativeErrorCode() == QLatin1String("42S22"); }

} // namespace sources::odbc

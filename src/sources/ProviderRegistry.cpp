#include "sources/ProviderRegistry.h"

#include "sources/OleDbError.h"
#include "sources/PackageFolder.h"
#include "sources/StoredLogins.h"
#include "sources/files/FileTexts.h"
#include "sources/files/TableLoader.h"
#include "sources/files/TextFolderReader.h"
#include "sources/files/XlsReader.h"
#include "sources/files/XlsxReader.h"
#include "sources/mariadb/MariaDbProvider.h"
#include "sources/odbc/OdbcProvider.h"
#include "sources/odbc/OdbcTexts.h"
#include "sources/postgresql/PgProvider.h"
#include "sources/sqlite/SqliteProvider.h"

namespace sources {

namespace {

using Backend = ProviderPlan::Backend;
using Dialect = ProviderPlan::Dialect;

ProviderPlan sqlitePlan(const ConnectionString& cs)
{
    ProviderPlan plan;
    plan.backend = Backend::Sqlite;
    plan.dialect = Dialect::SQLite;
    plan.path = cs.firstOf({"Data Source", "Database"});
    if (plan.path.trimmed().isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no database file (Data Source)."));
    return plan;
}

// The Qt drivers' texts of PostgreSQL and MariaDB name their server, database and login alike.
ProviderPlan serverPlan(Backend backend, const ConnectionString& cs)
{
    ProviderPlan plan;
    plan.backend = backend;
    plan.dialect = backend == Backend::Postgres ? Dialect::PostgreSQL : Dialect::MariaDB;
    ConnectionString::splitHostPort(cs.firstOf({"Server", "Host", "Data Source"}), plan.host, plan.port);
    if (cs.contains(QStringLiteral("Port"))) {
        bool ok = false;
        plan.port = cs.value(QStringLiteral("Port")).toInt(&ok);
        if (!ok || plan.port <= 0 || plan.port > 65535)
            throw OleDbError::refused(QStringLiteral("The port \"%1\" is not valid.").arg(cs.value(QStringLiteral("Port"))));
    }
    plan.database = cs.firstOf({"Database", "Initial Catalog"});
    plan.user = cs.firstOf({"User ID", "UID", "User", "User Name", "Username"});
    plan.password = cs.firstOf({"Password", "PWD"});
    StoredLogins::requireOwnLogin(plan);
    return plan;
}

// The SQLite provider over an in-memory database that holds the tables a reader of the files provider read.
std::unique_ptr<Provider> inMemory(Session& session, QList<files::SheetTable> tables)
{
    return std::make_unique<sqlite::SqliteProvider>(
        session, [tables = std::move(tables)](QSqlDatabase& db) { files::TableLoader::load(db, tables); });
}

} // namespace

ProviderPlan ProviderRegistry::resolve(const ConnectionString& cs)
{
    odbc::OdbcTexts::refuseDsnFiles(cs);
    const QString rawProvider = cs.value(QStringLiteral("Provider")).trimmed();
    const QString provider = rawProvider.toLower();

    if (provider.isEmpty()) {
        if (cs.containsAny({"Driver", "DSN"}))
            return odbc::OdbcTexts::plan(cs);
        throw OleDbError::refused(QStringLiteral("The connection text names no provider, driver or data source."));
    }
    if (provider == QLatin1String("qsqlite"))
        return sqlitePlan(cs);
    if (provider == QLatin1String("qpsql"))
        return serverPlan(Backend::Postgres, cs);
    if (provider == QLatin1String("qmysql") || provider == QLatin1String("qmariadb"))
        return serverPlan(Backend::MariaDb, cs);
    if (provider == QLatin1String("qodbc")) {
        ConnectionString text = cs;
        text.remove(QStringLiteral("Provider"));
        return odbc::OdbcTexts::plan(text);
    }
    if (provider.startsWith(QLatin1String("msdasql")))
        return odbc::OdbcTexts::ofMsdasql(cs);
    if (provider.startsWith(QLatin1String("microsoft.jet.oledb")) || provider.startsWith(QLatin1String("microsoft.ace.oledb"))) {
        if (std::optional<ProviderPlan> file = files::FileTexts::plan(cs))
            return *file;
        return odbc::OdbcTexts::ofAccess(cs.value(QStringLiteral("Data Source")), rawProvider);
    }
    if (provider.startsWith(QLatin1String("sqloledb")) || provider.startsWith(QLatin1String("sqlncli"))
        || provider.startsWith(QLatin1String("msoledbsql")))
        return odbc::OdbcTexts::ofSqlServer(cs, provider);
    if (provider.startsWith(QLatin1String("oraoledb")) || provider.startsWith(QLatin1String("msdaora")))
        return odbc::OdbcTexts::ofOracle(cs, rawProvider);
    throw OleDbError::notInstalled(rawProvider);
}

ProviderPlan ProviderRegistry::resolve(const ConnectionString& cs, const QString& packageFolder)
{
    ProviderPlan plan = resolve(cs);
    switch (plan.backend) {
    case Backend::Sqlite:
    case Backend::TextFolder:
    case Backend::ExcelXls:
    case Backend::ExcelXlsx: plan.path = PackageFolder::pathOf(plan.path, packageFolder); break;
    case Backend::Odbc: odbc::OdbcTexts::readFilesIn(plan, packageFolder); break;
    case Backend::Postgres:
    case Backend::MariaDb: break;
    }
    return plan;
}

std::unique_ptr<Provider> ProviderRegistry::create(const ProviderPlan& plan, Session& session)
{
    switch (plan.backend) {
    case Backend::Sqlite: return std::make_unique<sqlite::SqliteProvider>(session);
    case Backend::Postgres: return std::make_unique<postgresql::PgProvider>(session);
    case Backend::MariaDb: return std::make_unique<mariadb::MariaDbProvider>(session);
    case Backend::Odbc: return std::make_unique<odbc::OdbcProvider>(session);
    case Backend::TextFolder:
        return inMemory(session, files::TextFolderReader::read(plan.path, plan.header, plan.textFormat, plan.characterSet));
    case Backend::ExcelXls: return inMemory(session, files::XlsReader::read(plan.path, plan.header));
    case Backend::ExcelXlsx: return inMemory(session, files::XlsxReader::read(plan.path, plan.header));
    }
    Q_UNREACHABLE();
    return nullptr;
}

const SqlDialect& ProviderRegistry::dialect(ProviderPlan::Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite: return sqlite::SqliteProvider::sqlDialect();
    case Dialect::PostgreSQL: return postgresql::PgProvider::sqlDialect();
    case Dialect::MariaDB: return mariadb::MariaDbProvider::sqlDialect();
    case Dialect::SqlServer:
    case Dialect::ReadOnlyFile:
    case Dialect::Other: break;
    }
    return odbc::OdbcProvider::sqlDialect(dialect);
}

QList<QByteArray> ProviderRegistry::loginVariables()
{
    return postgresql::PgProvider::loginVariables() + mariadb::MariaDbProvider::loginVariables();
}

QList<QByteArray> ProviderRegistry::loginFileVariables() { return postgresql::PgProvider::loginFileVariables(); }

} // namespace sources

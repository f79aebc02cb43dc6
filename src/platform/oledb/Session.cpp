#include "platform/oledb/Session.h"

#include "platform/oledb/ConnectionInterrupt.h"
#include "platform/oledb/FunctionAllowList.h"
#include "platform/oledb/MariaDbStatementCheck.h"
#include "platform/oledb/MariaDbResult.h"
#include "platform/oledb/MariaDbStream.h"
#include "platform/oledb/MariaDbWire.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/PgCopyReader.h"
#include "platform/oledb/PgDriver.h"
#include "platform/oledb/PgExtendedResult.h"
#include "platform/oledb/PgStatementCheck.h"
#include "platform/oledb/SqliteDateFunctions.h"
#include "platform/oledb/SqliteGuard.h"
#include "platform/oledb/StatementScanner.h"
#include "platform/oledb/StoredLogins.h"
#include "platform/oledb/TableLoader.h"
#include "platform/oledb/TextFolderReader.h"
#include "platform/oledb/XlsReader.h"
#include "platform/oledb/XlsxReader.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <optional>

namespace platform::oledb {

namespace {

using Backend = ProviderPlan::Backend;
using Dialect = ProviderPlan::Dialect;

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("lumetra-oledb-%1").arg(++counter);
}

sqlite3* sqliteOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

bool isUnknownName(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    return code == QLatin1String("42703") || code == QLatin1String("1054") || code == QLatin1String("42S22")
        || text.contains(QLatin1String("no such column"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("Unknown column"), Qt::CaseInsensitive);
}

MYSQL* mysqlOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    const bool isMysql = h.isValid() && (qstrcmp(h.typeName(), "MYSQL*") == 0 || qstrcmp(h.typeName(), "st_mysql*") == 0);
    return isMysql ? *static_cast<MYSQL* const*>(h.constData()) : nullptr;
}

SQLHANDLE odbcHandleOf(const QVariant& h)
{
    return h.isValid() && h.metaType() == QMetaType::fromType<SQLHANDLE>() ? *static_cast<const SQLHANDLE*>(h.constData())
                                                                            : SQLHANDLE(nullptr);
}

// The temporary files one statement may write on a PostgreSQL server, where the login may set it.
constexpr const char* TempFileLimit = "SET temp_file_limit = '2GB'";

[[noreturn]] void notAQuery()
{
    throw OleDbError(OleDbError::NotAQuery, QStringLiteral("The statement returns no rows; only queries can serve as a source."));
}

} // namespace

Session::Session(ProviderPlan plan, ConnectionString text, int connectionTimeout, int commandTimeout,
                 std::shared_ptr<ConnectionInterrupt> interrupt)
    : m_plan(std::move(plan))
    , m_text(std::move(text))
    , m_name(nextConnectionName())
    , m_connectionTimeout(connectionTimeout)
    , m_commandTimeout(commandTimeout)
    , m_interrupt(std::move(interrupt))
{
    // Every session served by SQLite opens its database through the guard's file system.
    if (m_plan.dialect == Dialect::SQLite)
        m_sqliteGuard = std::make_unique<SqliteGuard>();
    try {
        switch (m_plan.backend) {
        case Backend::Sqlite: {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            openSqliteFile(db);
            break;
        }
        case Backend::Postgres:
            openPostgres();
            break;
        case Backend::MariaDb: {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
            openServer(db, QStringLiteral("QMYSQL"));
            break;
        }
        case Backend::Odbc: {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
            openServer(db, QStringLiteral("QODBC"));
            break;
        }
        case Backend::TextFolder:
        case Backend::ExcelXls:
        case Backend::ExcelXlsx: {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            openFileProvider(db);
            break;
        }
        }
        QSqlDatabase db = database();
        attachInterrupt(db);
    } catch (...) {
        m_interrupt->detach();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

Session::~Session()
{
    // Nothing interrupts the session once it begins to close.
    m_interrupt->detach();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (m_openStatements > 0 && usesTransaction())
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Session::database() const { return QSqlDatabase::database(m_name, false); }

sqlite3* Session::sqliteHandle() const
{
    if (m_plan.backend == Backend::Postgres || m_plan.backend == Backend::MariaDb || m_plan.backend == Backend::Odbc)
        return nullptr;
    return sqliteOf(database());
}

void Session::openServer(QSqlDatabase& db, const QString& driver)
{
    if (!db.isValid())
        throw OleDbError(OleDbError::ProviderNotFound,
                         QStringLiteral("The database driver %1 is not installed on this computer.").arg(driver));
    QStringList options;
    if (driver == QLatin1String("QODBC")) {
        db.setDatabaseName(m_plan.odbcText);
        options << QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
        if (m_connectionTimeout > 0)
            options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_connectionTimeout);
    } else {
        loginMariaDb(db);
        // Each step of the connection, its login and the Qt driver's settings after it waits at most this long;
        // once open, the wire sets each step's time.
        options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(connectSeconds())
                << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(connectSeconds())
                << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(connectSeconds());
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    std::optional<MariaDbWire::Opening> watch;
    if (driver == QLatin1String("QMYSQL"))
        watch.emplace(connectSeconds());
    QElapsedTimer opening;
    opening.start();
    if (!db.open()) {
        if (watch && !watch->failure().isEmpty())
            throw OleDbError(OleDbError::ProviderFailure, watch->failure());
        if (watch && opening.elapsed() >= qint64(connectSeconds()) * 1000
            && MariaDbStatementCheck::isLostConnection(db.lastError().nativeErrorCode().toUInt()))
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The server did not complete the connection within %1 s.").arg(connectSeconds()));
        fail(db.lastError(), false);
    }
    watch.reset();
    if (driver == QLatin1String("QMYSQL")) {
        MYSQL* mysql = mysqlOf(db);
        if (!mysql)
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The MariaDB session cannot be reached."));
        MariaDbWire::Times times;
        times.replySeconds = replySeconds();
        times.rowsSeconds = rowsSeconds();
        m_mariaDbWire = std::make_unique<MariaDbWire>(mysql, times);
        // The Qt driver asks for multi-statements at connect; a source session never runs them.
        if (mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The MariaDB session cannot be limited to one statement."));
    }
    if (driver == QLatin1String("QODBC") && m_plan.dialect == Dialect::Other)
        refuseNativeDialectThroughDsn(db);
    makeReadOnly(db);
}

// A data source name whose database the program reads through a reader of its own (PostgreSQL,
// MariaDB or MySQL, SQLite) is refused: through ODBC none of that reader's checks would hold.
void Session::refuseNativeDialectThroughDsn(QSqlDatabase& db)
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

// A connection to a server waits at most this long, whatever the text asked for; a reply to a step (a setting,
// the parse of a statement) a little longer than a statement may run, and at most a minute more when it may run
// without limit; a wait for rows as long as the statement may run, and a little longer.
int Session::connectSeconds() const { return m_connectionTimeout > 0 ? m_connectionTimeout : 60; }

int Session::replySeconds() const { return (m_commandTimeout > 0 ? m_commandTimeout : 60) + ServerGraceSeconds; }

int Session::rowsSeconds() const { return m_commandTimeout > 0 ? m_commandTimeout + ServerGraceSeconds : 0; }

// The libpq keywords of a session: the text's server, database and login, the session's settings and, unless
// stored logins are allowed, every option through which libpq would log in with something else (a password file,
// a service file, the environment, a certificate, GSSAPI) given a value that does not.
void Session::openPostgres()
{
    QList<QByteArray> keywords, values;
    const auto set = [&](const char* keyword, const QString& value) {
        keywords.append(keyword);
        values.append(value.toUtf8());
    };
    const bool stored = StoredLogins::allowed();
    const auto given = [&](const char* keyword, const QString& value) {
        if (!stored || !value.isEmpty())
            set(keyword, value);
    };
    given("host", m_plan.host);
    given("port", m_plan.port > 0 ? QString::number(m_plan.port) : stored ? QString() : QStringLiteral("5432"));
    given("user", m_plan.user);
    given("password", m_plan.password);
    given("dbname", m_plan.database.isEmpty() && !stored ? m_plan.user : m_plan.database);
    given("sslmode", m_plan.sslMode.isEmpty() && !stored ? QStringLiteral("prefer") : m_plan.sslMode);
    // Read-only and within its times from the first moment, before any statement could run.
    const qint64 limit = qint64(m_commandTimeout) * 1000;
    const qint64 wait = qMax<qint64>(limit, 60000);
    set("options", QStringLiteral("-c default_transaction_read_only=on -c standard_conforming_strings=on "
                                  "-c statement_timeout=%1 -c lock_timeout=%2 -c idle_in_transaction_session_timeout=%3")
                       .arg(limit)
                       .arg(limit > 0 ? limit : wait)
                       .arg(wait));
    set("client_encoding", QStringLiteral("UTF8"));
    set("application_name", QStringLiteral("Lumetra"));
    PgWire::Times times;
    times.connectSeconds = connectSeconds();
    times.replySeconds = replySeconds();
    times.rowsSeconds = rowsSeconds();
    set("connect_timeout", QString::number(times.connectSeconds));
    if (!stored) {
        set("passfile", QString::fromLatin1(StoredLogins::NoFile));
        set("sslcert", QString::fromLatin1(StoredLogins::NoFile));
        set("sslkey", QString::fromLatin1(StoredLogins::NoFile));
        set("sslpassword", QString());
        set("gssencmode", QStringLiteral("disable"));
        // Whatever else libpq would take from the environment gets its built-in value; the service, which libpq
        // reads before any option, adds nothing to options that are all given.
        if (PQconninfoOption* defaults = PQconndefaults()) {
            for (const PQconninfoOption* o = defaults; o->keyword; ++o) {
                if (o->envvar && qstrcmp(o->keyword, "service") != 0 && !keywords.contains(QByteArray(o->keyword)))
                    set(o->keyword, QString::fromUtf8(o->compiled ? o->compiled : ""));
            }
            PQconninfoFree(defaults);
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(new PgDriver(keywords, values, times), m_name);
    if (!db.open())
        fail(db.lastError(), false);
    makeReadOnly(db);
}

// The text's server and login for the client library, and nothing else unless stored logins are allowed: a
// connection over the network (the library takes "localhost" for its socket, where a server may know the user
// running the program), the port named, and a password even when empty (without one the library reads
// MYSQL_PWD).
void Session::loginMariaDb(QSqlDatabase& db) const
{
    const bool stored = StoredLogins::allowed();
    const bool local = m_plan.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    db.setHostName(local && !stored ? QStringLiteral("127.0.0.1") : m_plan.host);
    if (m_plan.port > 0 || !stored)
        db.setPort(m_plan.port > 0 ? m_plan.port : 3306);
    db.setDatabaseName(m_plan.database);
    db.setUserName(m_plan.user);
    db.setPassword(m_plan.password.isNull() && !stored ? QStringLiteral("") : m_plan.password);
}

void Session::openSqliteFile(QSqlDatabase& db)
{
    const QFileInfo file(m_plan.path);
    if (!file.isFile())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The database file \"%1\" cannot be found.").arg(m_plan.path));
    db.setDatabaseName(m_sqliteGuard->uri(file.absoluteFilePath()));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                             .arg(qMax(1, m_connectionTimeout) * 1000));
    if (!db.open())
        fail(db.lastError(), false);
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            fail(probe.lastError(), false);
    }
    // No statement may be left open: SQLite changes no function while one is.
    makeReadOnly(db);
}

void Session::openFileProvider(QSqlDatabase& db)
{
    QList<SheetTable> tables;
    if (m_plan.backend == Backend::TextFolder)
        tables = TextFolderReader::read(m_plan.path, m_plan.header, m_plan.textFormat, m_plan.characterSet);
    else if (m_plan.backend == Backend::ExcelXlsx)
        tables = XlsxReader::read(m_plan.path, m_plan.header);
    else
        tables = XlsReader::read(m_plan.path, m_plan.header);
    db.setDatabaseName(m_sqliteGuard->uri(QString()));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open())
        fail(db.lastError(), false);
    TableLoader::load(db, tables);
    makeReadOnly(db);
}

void Session::exec(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        fail(q.lastError(), false);
}

QString Session::keepDefaultQuoting(QSqlDatabase& db)
{
    // Quotes must read as the statement check reads them: "..." a text, a backslash an escape in
    // texts. The modes that change that (and the combined modes that imply them) leave the session;
    // the mode kept is put back before every read.
    static const QStringList changesQuoting = {
        QStringLiteral("ANSI_QUOTES"), QStringLiteral("NO_BACKSLASH_ESCAPES"), QStringLiteral("ANSI"),
        QStringLiteral("ORACLE"), QStringLiteral("POSTGRESQL"), QStringLiteral("MSSQL"), QStringLiteral("DB2"),
        QStringLiteral("MAXDB")};
    const auto modes = [&] {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT @@SESSION.sql_mode")) || !q.next())
            fail(q.lastError(), false);
        return q.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    QStringList kept;
    bool changed = false;
    for (const QString& m : modes()) {
        const QString mode = m.trimmed().toUpper();
        if (changesQuoting.contains(mode)) {
            changed = true;
            continue;
        }
        for (const QChar c : mode)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server reports an unknown SQL mode."));
        kept << mode;
    }
    const QString mode = kept.join(QLatin1Char(','));
    if (!changed)
        return mode;
    exec(db, QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
    for (const QString& m : modes())
        if (changesQuoting.contains(m.trimmed().toUpper()))
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server's SQL mode cannot be set for a data source."));
    return mode;
}

void Session::makeReadOnly(QSqlDatabase& db)
{
    switch (m_plan.dialect) {
    case Dialect::SQLite: {
        sqlite3* h = sqliteOf(db);
        if (!h || !SqliteDateFunctions::install(h) || !m_sqliteGuard->install(h))
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The SQLite session cannot be made read-only."));
        m_sqliteGuard->setInterrupt(&m_interrupt->flag());
        break;
    }
    case Dialect::PostgreSQL: {
        pg_conn* conn = PgExtendedResult::connectionOf(db.driver());
        const auto run = [&](const char* sql) {
            PGresult* r = PgWire::execParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
            const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
            const QString error = ok ? QString() : PgWire::errorText(conn, r);
            PQclear(r);
            return error;
        };
        if (const QString error = run("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"); !error.isEmpty())
            fail(QSqlError(QStringLiteral("Unable to open the session"), error, QSqlError::ConnectionError), false);
        // A statement whose client is gone (the program ended without a word) is stopped by the server itself.
        if (PQserverVersion(conn) >= 140000)
            if (const QString error = run("SET client_connection_check_interval = 1000"); !error.isEmpty())
                fail(QSqlError(QStringLiteral("Unable to open the session"), error, QSqlError::ConnectionError), false);
        // Only a login that may set it (a superuser, one granted the setting) bounds a statement's temporary files;
        // for the others the server's own limit holds, and the refusal is no failure.
        run(TempFileLimit);
        if (PQstatus(conn) != CONNECTION_OK)
            fail(QSqlError(QStringLiteral("Unable to open the session"), PgWire::errorText(conn, nullptr), QSqlError::ConnectionError), false);
        m_pgCheck = std::make_unique<PgStatementCheck>(conn, FunctionAllowList::userFunctions(m_plan.dialect));
        break;
    }
    case Dialect::MariaDB: {
        exec(db, QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
        const QString mode = keepDefaultQuoting(db);
        m_mariaDbCheck = std::make_unique<MariaDbStatementCheck>(mysqlOf(db), mode, m_commandTimeout,
                                                                 FunctionAllowList::userFunctions(m_plan.dialect));
        break;
    }
    default:
        break;
    }
}

void Session::attachInterrupt(QSqlDatabase& db)
{
    if (sqlite3* h = sqliteHandle())
        m_interrupt->attachSqlite(h);
    else if (pg_conn* pg = m_plan.backend == Backend::Postgres ? PgExtendedResult::connectionOf(db.driver()) : nullptr)
        m_interrupt->attachPostgres(pg);
    else if (MYSQL* mysql = m_plan.backend == Backend::MariaDb ? mysqlOf(db) : nullptr)
        m_interrupt->attachMariaDb(mysql, db, m_connectionTimeout);
}

bool Session::usesTransaction() const
{
    // SQLite is guarded by its authorizer and a read-only driver needs nothing; every other
    // backend runs its statements in a transaction that is rolled back when the last one ends.
    return !(m_plan.dialect == Dialect::SQLite || m_plan.dialect == Dialect::ReadOnlyFile);
}

QStringList Session::tables(QSql::TableType kind)
{
    if (m_mariaDbWire)
        m_mariaDbWire->awaitReply();
    QSqlDatabase db = database();
    const QStringList names = db.tables(kind);
    // The drivers list what they could read: a PostgreSQL session says when that failed, a MariaDB one when its
    // server was cut off.
    if (m_plan.backend == Backend::Postgres && db.lastError().isValid())
        fail(db.lastError(), false);
    throwServerFailure();
    return names;
}

int Session::serverVersion() const { return m_mariaDbCheck ? m_mariaDbCheck->serverVersion() : 0; }

void Session::checkText(const QString& statement) const
{
    StatementScanner::check(statement, m_plan.dialect, serverVersion());
}

QList<PgStatementCheck::Column> Session::checkRead(const QString& statement, const QString& serverText, int maxRows)
{
    checkText(statement);
    if (m_mariaDbWire)
        m_mariaDbWire->awaitReply();
    QList<PgStatementCheck::Column> described;
    try {
        if (m_pgCheck)
            described = m_pgCheck->check(serverText);
        if (m_mariaDbCheck)
            m_mariaDbCheck->check(serverText, maxRows);
    } catch (const OleDbError& e) {
        if (m_mariaDbCheck)
            m_mariaDbCheck->endRead();
        if (e.number() == OleDbError::ProviderFailure)
            throwServerFailure();
        throw OleDbError(OleDbError::Number(e.number()), redact(e.description()));
    }
    return described;
}

QSqlQuery Session::read(const QString& statement, int maxRows, bool bulk)
{
    if (m_mariaDbWire)
        return readMariaDb(statement, maxRows);
    // PostgreSQL checks and runs the statement's bare text, the one a copy of its rows wraps.
    const QString text = m_pgCheck ? PgCopyReader::bare(statement) : statement;
    const QList<PgStatementCheck::Column> described = checkRead(statement, text, maxRows);
    const QSqlDatabase db = database();
    QSqlQuery query = m_pgCheck
        ? QSqlQuery(new PgExtendedResult(db.driver(), PgExtendedResult::connectionOf(db.driver()), maxRows, bulk, described))
        : QSqlQuery(db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (m_pgCheck) {
        if (!query.exec(text))
            failStatement(query.lastError());
    } else {
        runPrepared(query, statement);
    }
    if (!query.isSelect())
        notAQuery();
    return query;
}

// A read of a MariaDB session takes its rows at once, within the bytes of one reply of rows, so that the row
// limit set for it is put back, and other statements can run, while they are walked.
QSqlQuery Session::readMariaDb(const QString& statement, int maxRows)
{
    checkRead(statement, statement, maxRows);
    try {
        auto stream = std::make_unique<MariaDbStream>(*this, mysqlOf(database()), statement, MariaDbStream::Budget::AllRows);
        if (stream->fields().isEmpty())
            notAQuery();
        QSqlQuery query(new MariaDbResult(database().driver(), std::move(stream), m_mariaDbWire.get(), maxRows));
        // The read's end is a step of its own, not part of the wait for rows.
        m_mariaDbWire->awaitReply();
        m_mariaDbCheck->endRead();
        return query;
    } catch (...) {
        m_mariaDbCheck->endRead();
        throw;
    }
}

std::unique_ptr<MariaDbStream> Session::streamMariaDb(const QString& statement)
{
    if (!m_mariaDbCheck || m_plan.backend != Backend::MariaDb)
        return nullptr;
    // No row limit: ending the read puts nothing back, so nothing runs while the rows stream.
    checkRead(statement, statement, 0);
    std::unique_ptr<MariaDbStream> stream;
    try {
        stream = std::make_unique<MariaDbStream>(*this, mysqlOf(database()), statement);
    } catch (...) {
        m_mariaDbCheck->endRead();
        throw;
    }
    m_mariaDbCheck->endRead();
    if (stream->fields().isEmpty())
        notAQuery();
    return stream;
}

// Prepares the statement, has the driver describe it before it runs (a statement without result
// columns is refused unexecuted), and runs it.
void Session::runPrepared(QSqlQuery& query, const QString& statement)
{
    if (!query.prepare(statement))
        failStatement(query.lastError());
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (m_plan.backend == Backend::Odbc) {
        const SQLHANDLE stmt = odbcHandleOf(h);
        // ODBC takes the time limit as an attribute of the statement handle, which exists once prepared.
        if (stmt && m_commandTimeout > 0)
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_commandTimeout)), 0);
        // A driver of a file that cannot be written describes nothing before it runs; the others ask
        // their server for the columns of the prepared statement.
        SQLSMALLINT columns = 0;
        if (m_plan.dialect != Dialect::ReadOnlyFile && (!stmt || !SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) || columns == 0))
            notAQuery();
    } else if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0) {
        if (sqlite3_column_count(*static_cast<sqlite3_stmt* const*>(h.constData())) == 0)
            notAQuery();
    }
    if (!query.exec())
        failStatement(query.lastError());
}

sqlite3_stmt* Session::prepareSqlite(const QString& statement)
{
    checkText(statement);
    sqlite3* db = sqliteHandle();
    const QByteArray text = statement.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        const QSqlError error(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(db)),
                              QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db)));
        sqlite3_finalize(stmt);
        fail(error, true);
    }
    // SQLite compiles the first statement only; whatever follows it must be nothing.
    const QByteArray rest = tail ? QByteArray(tail, text.constData() + text.size() - tail).trimmed() : QByteArray();
    if ((!rest.isEmpty() && rest.count(';') != rest.size()) || sqlite3_column_count(stmt) == 0) {
        const bool several = !rest.isEmpty() && rest.count(';') != rest.size();
        sqlite3_finalize(stmt);
        if (several)
            throw OleDbError(OleDbError::ErrorsInCommand, QStringLiteral("Only one statement may run at a time; the text holds several."));
        notAQuery();
    }
    return stmt;
}

void Session::beginStatement()
{
    if (m_interrupt->interrupted())
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    if (m_openStatements == 0) {
        if (m_sqliteGuard)
            m_sqliteGuard->start(m_commandTimeout);
        if (usesTransaction()) {
            QSqlDatabase db = database();
            if (!db.transaction())
                throw OleDbError(OleDbError::ProviderFailure,
                                 redact(QStringLiteral("The data source cannot run a read-only transaction: %1")
                                            .arg(db.lastError().text())));
        }
    }
    ++m_openStatements;
}

void Session::endStatement()
{
    if (m_openStatements == 0 || --m_openStatements > 0)
        return;
    if (m_sqliteGuard)
        m_sqliteGuard->stop();
    if (!usesTransaction())
        return;
    if (m_mariaDbWire)
        m_mariaDbWire->awaitReply();
    QSqlDatabase db = database();
    db.rollback();
    // Named locks outlive transactions: whatever a statement took is given back.
    if (m_mariaDbCheck) {
        QSqlQuery release(db);
        release.exec(QStringLiteral("DO RELEASE_ALL_LOCKS()"));
    }
}

void Session::failStatement(const QSqlError& error) const { fail(error, true); }

// A MariaDB server its wire cut off, or whose answer did not come in time, is that failure, whatever the client
// library said; the server is cut off, so the rest of the session fails at once.
void Session::throwServerFailure() const
{
    const QString why = m_mariaDbWire ? m_mariaDbWire->failure() : QString();
    if (why.isEmpty())
        return;
    m_mariaDbWire->cutOff(why);
    throw OleDbError(OleDbError::ProviderFailure, why);
}

void Session::fail(const QSqlError& error, bool statement) const
{
    if (m_interrupt->interrupted())
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    if (statement && m_sqliteGuard && m_sqliteGuard->tempSpaceExceeded())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement needs more than the %1 MB of temporary files a source read may write.")
                             .arg(m_sqliteGuard->tempSpaceLimit() >> 20));
    if (statement && m_sqliteGuard && m_sqliteGuard->timedOut())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement ran longer than its time limit of %1 s.").arg(m_commandTimeout));
    if (statement && m_sqliteGuard && m_sqliteGuard->deniedAction())
        throw OleDbError(OleDbError::NotAQuery,
                         QStringLiteral("The statement changes data or is no query; only queries can serve as a source."));
    if (statement && m_sqliteGuard && !m_sqliteGuard->deniedFunction().isEmpty())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The function \"%1\" may not be used in the statement of a data source.")
                             .arg(m_sqliteGuard->deniedFunction()));
    if (error.type() == QSqlError::ConnectionError || MariaDbStatementCheck::isLostConnection(error.nativeErrorCode().toUInt()))
        throwServerFailure();
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    if (text.isEmpty())
        text = driverText;
    else if (!driverText.isEmpty() && !text.contains(driverText))
        text = driverText + QStringLiteral(": ") + text;
    if (text.isEmpty())
        text = QStringLiteral("The data source reported an error without a description.");
    text = redact(text);
    // The Qt SQLite driver calls every failed step a connection error; with no server behind it, a step
    // fails for what its statement does (a value too long, a division by text...).
    const bool lostConnection = error.type() == QSqlError::ConnectionError && m_plan.dialect != Dialect::SQLite;
    if (!statement || lostConnection)
        throw OleDbError(OleDbError::ProviderFailure, text);
    throw OleDbError(isUnknownName(error) ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

} // namespace platform::oledb

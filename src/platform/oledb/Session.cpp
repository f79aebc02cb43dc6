#include "platform/oledb/Session.h"

#include "platform/oledb/OleDbError.h"
#include "platform/oledb/PgExtendedResult.h"
#include "platform/oledb/SqliteDateFunctions.h"
#include "platform/oledb/StatementScanner.h"
#include "platform/oledb/TableLoader.h"
#include "platform/oledb/TextFolderReader.h"
#include "platform/oledb/XlsReader.h"
#include "platform/oledb/XlsxReader.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace platform::oledb {

namespace {

using Backend = ProviderPlan::Backend;
using Dialect = ProviderPlan::Dialect;

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("lumetra-oledb-%1").arg(++counter);
}

// The plain scalar, aggregate and window functions a source statement may call on SQLite: no
// extension loading, no tokenizer pointers, no blobs of any size the statement names.
bool allowedSqliteFunction(const char* name)
{
    static const QSet<QByteArray> allowed = [] {
        QSet<QByteArray> set;
        for (const char* f :
             {"abs", "avg", "char", "coalesce", "concat", "concat_ws", "count", "cume_dist", "date", "datetime",
              "dense_rank", "first_value", "format", "glob", "group_concat", "hex", "ifnull", "iif", "instr",
              "julianday", "lag", "last_value", "lead", "length", "like", "likelihood", "likely", "lower", "ltrim",
              "max", "min", "nth_value", "ntile", "nullif", "octet_length", "percent_rank", "printf", "quote",
              "random", "rank", "replace", "round", "row_number", "rtrim", "sign", "strftime", "string_agg",
              "substr", "substring", "sum", "time", "timediff", "total", "trim", "typeof", "unhex", "unicode",
              "unixepoch", "unlikely", "upper", "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil",
              "ceiling", "cos", "cosh", "degrees", "exp", "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow",
              "power", "radians", "sin", "sinh", "sqrt", "tan", "tanh", "trunc", "json", "json_array",
              "json_array_length", "json_extract", "json_object", "json_type", "json_valid", "json_quote",
              "json_group_array", "json_group_object", "datepart", "to_char"})
            set.insert(QByteArray(f));
        return set;
    }();
    return name && allowed.contains(QByteArray(name).toLower());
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

} // namespace

Session::Session(ProviderPlan plan, ConnectionString text, int connectionTimeout, int commandTimeout)
    : m_plan(std::move(plan))
    , m_text(std::move(text))
    , m_name(nextConnectionName())
    , m_connectionTimeout(connectionTimeout)
    , m_commandTimeout(commandTimeout)
{
    try {
        switch (m_plan.backend) {
        case Backend::Sqlite: {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            openSqliteFile(db);
            break;
        }
        case Backend::Postgres: {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            openServer(db, QStringLiteral("QPSQL"));
            break;
        }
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
    } catch (...) {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

Session::~Session()
{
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
        db.setHostName(m_plan.host);
        if (m_plan.port > 0)
            db.setPort(m_plan.port);
        db.setDatabaseName(m_plan.database);
        db.setUserName(m_plan.user);
        db.setPassword(m_plan.password);
        if (m_connectionTimeout > 0)
            options << (driver == QLatin1String("QPSQL") ? QStringLiteral("connect_timeout=%1")
                                                        : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1"))
                           .arg(m_connectionTimeout);
        // Read-only from the first moment, before any statement could run.
        if (driver == QLatin1String("QPSQL"))
            options << QStringLiteral("options='-c default_transaction_read_only=on'");
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open())
        fail(db.lastError(), false);
    if (driver == QLatin1String("QMYSQL")) {
        // The Qt driver asks for multi-statements at connect; a source session never runs them.
        const QVariant h = db.driver()->handle();
        const bool isMysql = h.isValid() && (qstrcmp(h.typeName(), "MYSQL*") == 0 || qstrcmp(h.typeName(), "st_mysql*") == 0);
        MYSQL* mysql = isMysql ? *static_cast<MYSQL* const*>(h.constData()) : nullptr;
        if (!mysql || mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The MariaDB session cannot be limited to one statement."));
    }
    if (driver == QLatin1String("QPSQL") && !PgExtendedResult::connectionOf(db.driver()))
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The PostgreSQL session cannot be reached."));
    makeReadOnly(db);
}

void Session::openSqliteFile(QSqlDatabase& db)
{
    const QFileInfo file(m_plan.path);
    if (!file.isFile())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The database file \"%1\" cannot be found.").arg(m_plan.path));
    db.setDatabaseName(file.absoluteFilePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                             .arg(qMax(1, m_connectionTimeout) * 1000));
    if (!db.open())
        fail(db.lastError(), false);
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(probe.lastError(), false);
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
    db.setDatabaseName(QStringLiteral(":memory:"));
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

void Session::keepDefaultQuoting(QSqlDatabase& db)
{
    // Quotes must read as the statement check reads them: "..." a text, a backslash an escape in
    // texts. The modes that change that (and the combined modes that imply them) leave the session.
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
    if (!changed)
        return;
    exec(db, QStringLiteral("SET SESSION sql_mode = '%1'").arg(kept.join(QLatin1Char(','))));
    for (const QString& m : modes())
        if (changesQuoting.contains(m.trimmed().toUpper()))
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server's SQL mode cannot be set for a data source."));
}

void Session::makeReadOnly(QSqlDatabase& db)
{
    switch (m_plan.dialect) {
    case Dialect::SQLite:
        if (m_plan.backend == Backend::Odbc)
            break;  // guarded by the rolled-back transaction instead
        if (sqlite3* h = sqliteOf(db)) {
            sqlite3_set_authorizer(h, &Session::authorize, this);
            sqlite3_progress_handler(h, 1000, &Session::onProgress, this);
            SqliteDateFunctions::install(h);
        } else {
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The SQLite session cannot be made read-only."));
        }
        break;
    case Dialect::PostgreSQL:
        exec(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        // Texts read as the statement check reads them: a backslash in '...' is a plain character.
        exec(db, QStringLiteral("SET standard_conforming_strings = on"));
        if (m_commandTimeout > 0)
            exec(db, QStringLiteral("SET statement_timeout = %1").arg(qint64(m_commandTimeout) * 1000));
        break;
    case Dialect::MariaDB: {
        exec(db, QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
        keepDefaultQuoting(db);
        if (m_commandTimeout <= 0)
            break;
        // The time limit is MariaDB's, or MySQL's (in milliseconds) for the MySQL kinds; a server
        // that has neither still serves, without a limit.
        QSqlQuery limit(db);
        if (!limit.exec(QStringLiteral("SET SESSION max_statement_time = %1").arg(m_commandTimeout)))
            limit.exec(QStringLiteral("SET SESSION max_execution_time = %1").arg(qint64(m_commandTimeout) * 1000));
        break;
    }
    default:
        break;
    }
}

bool Session::usesTransaction() const
{
    // SQLite is guarded by its authorizer and a read-only driver needs nothing; every other
    // backend runs its statements in a transaction that is rolled back when the last one ends.
    return !((m_plan.dialect == Dialect::SQLite && m_plan.backend != Backend::Odbc) || m_plan.dialect == Dialect::ReadOnlyFile);
}

int Session::authorize(void* self, int action, const char*, const char* a2, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (allowedSqliteFunction(a2))
            return SQLITE_OK;
        static_cast<Session*>(self)->m_deniedFunction = QString::fromUtf8(a2);
        return SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

int Session::onProgress(void* self)
{
    Session* s = static_cast<Session*>(self);
    if (s->m_openStatements > 0 && s->m_deadline.hasExpired())
        s->m_timedOut = true;
    return s->m_timedOut ? 1 : 0;
}

QSqlQuery Session::newQuery() const
{
    const QSqlDatabase db = database();
    if (m_plan.backend == Backend::Postgres)
        return QSqlQuery(new PgExtendedResult(db.driver(), PgExtendedResult::connectionOf(db.driver())));
    return QSqlQuery(db);
}

bool Session::run(QSqlQuery& query, const QString& statement) const
{
    if (m_plan.backend == Backend::MariaDb)
        return query.prepare(statement) && query.exec();
    if (m_plan.backend != Backend::Odbc)
        return query.exec(statement);
    QString text = statement;
    if (m_plan.dialect == Dialect::PostgreSQL) {
        // The PostgreSQL ODBC driver splits a text at each ";" and sends the parts as one batch. As
        // a sub-query, any part before a ";" is broken, so the server refuses the batch whole.
        text = QStringLiteral("SELECT * FROM (\n") + StatementScanner::withoutTrailingSemicolons(statement, m_plan.dialect)
            + QStringLiteral("\n) lumetra_one");
    }
    if (!query.prepare(text))
        return false;
    // ODBC takes the time limit as an attribute of the statement handle, which exists once prepared.
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (m_commandTimeout > 0 && h.isValid() && h.metaType() == QMetaType::fromType<SQLHANDLE>())
        SQLSetStmtAttr(*static_cast<const SQLHANDLE*>(h.constData()), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_commandTimeout)), 0);
    return query.exec();
}

void Session::beginStatement()
{
    if (m_openStatements == 0) {
        m_timedOut = false;
        m_deniedFunction.clear();
        m_deadline = m_commandTimeout > 0 ? QDeadlineTimer(qint64(m_commandTimeout) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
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
    if (m_openStatements == 0)
        return;
    if (--m_openStatements == 0 && usesTransaction())
        database().rollback();
}

void Session::fail(const QSqlError& error, bool statement) const
{
    if (statement && m_timedOut)
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement ran longer than its time limit of %1 s.").arg(m_commandTimeout));
    if (statement && !m_deniedFunction.isEmpty())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The function \"%1\" may not be used in the statement of a data source.").arg(m_deniedFunction));
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    if (text.isEmpty())
        text = driverText;
    else if (!driverText.isEmpty() && !text.contains(driverText))
        text = driverText + QStringLiteral(": ") + text;
    if (text.isEmpty())
        text = QStringLiteral("The data source reported an error without a description.");
    text = redact(text);
    if (!statement || error.type() == QSqlError::ConnectionError)
        throw OleDbError(OleDbError::ProviderFailure, text);
    throw OleDbError(isUnknownName(error) ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

} // namespace platform::oledb

/*
 * Opens one SQLite file under tight limits and runs statements on it, giving their rows as
 * recordsets. The methods that run SQL first create a Running, then take the handle from
 * startStatement, which checks that the connection is open and starts the time limit. While SQLite
 * works, it calls onProgress, which stops the statement when the limit has passed or the watch has
 * given up. The deadline and the watch belong to the connection, so statements that overlap share
 * them. SQLite failures leave as RuntimeError with a translated number.
 */
#include "platform/ado/Connection.h"

#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/SqlValue.h"
#include "platform/ado/Statement.h"
#include "platform/ado/StatementWatch.h"
#include "platform/ado/UnicodeText.h"
#include "platform/ado/UpdatableRecordset.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

namespace platform::ado {

namespace {

const QString kSource = QStringLiteral("Connection");

// What a file could otherwise make run: triggers and views of its own (those the connection itself
// creates as TEMP still run), functions with side effects called from its schema, and statements
// that corrupt the file on purpose (writable_schema and its like).
bool configureDefensively(sqlite3* db)
{
    // SQLite writes the setting now in force into now, and an option it does not know gives an
    // error. Both are checked, so open fails rather than go on with a setting that did not take.
    const struct {
        int option;
        int value;
    } settings[] = {
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    };
    for (const auto& s : settings) {
        int now = -1;
        if (sqlite3_db_config(db, s.option, s.value, &now) != SQLITE_OK || now != s.value)
            return false;
    }
    return true;
}

// "SELECT @@identity" is answered with the connection's last inserted row id.
QString translated(const QString& sql)
{
    // The pattern spans the whole text: "select @@IDENTITY ;" matches, while a statement that asks
    // for anything more goes to SQLite unchanged. The alias in the replacement keeps the column
    // name that callers look up.
    static const QRegularExpression identity(QStringLiteral("^\\s*SELECT\\s+@@identity\\s*;?\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (identity.match(sql).hasMatch())
        return QStringLiteral("SELECT last_insert_rowid() AS \"@@identity\"");
    return sql;
}

// The URI that opens a file read-only and immutable; every other character of the path is
// percent-encoded, so that nothing in it reads as a parameter.
QByteArray immutableUri(const QString& path)
{
    // Slashes stay as they are, so "/tmp/a?b.db" becomes "file:/tmp/a%3Fb.db?mode=ro&immutable=1".
    // Unencoded, the "?" in the name would begin the parameters.
    return QByteArrayLiteral("file:") + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") +
           QByteArrayLiteral("?mode=ro&immutable=1");
}

} // namespace

std::shared_ptr<Connection> Connection::create()
{
    // The constructor is private, which rules out make_shared. Connections must be owned by a
    // shared_ptr, because openUpdatable calls shared_from_this.
    return std::shared_ptr<Connection>(new Connection());
}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString& path, const Options& options)
{
    close();
    sqlite3* db = nullptr;
    // A connection serves the thread that opened it alone: SQLite takes no lock of its own on each call.
    const int flags = SQLITE_OPEN_NOMUTEX | (options.immutable ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                                               : SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0));
    const QByteArray name = options.immutable ? immutableUri(path) : path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still give a handle, which holds the error message and has to be
        // closed. The error is therefore built before the close; without a handle, rc is all there
        // is to report.
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        RuntimeError error = sqliteError(db, code, kSource);
        sqlite3_close_v2(db);
        throw RuntimeError(error.number(), error.description() + QStringLiteral(": ") + path, kSource);
    }
    sqlite3_extended_result_codes(db, 1);
    if (!configureDefensively(db)) {
        sqlite3_close_v2(db);
        throw RuntimeError(ErrorNumbers::SyntaxError,
                           QStringLiteral("This SQLite cannot keep a database file from running code of its own: ") + path,
                           kSource);
    }
    sqlite3_busy_timeout(db, 30000);
    // The bound lifts zero and negative values to 1, since SQLite takes a negative limit as a
    // query and would leave the old one in force. Anything above MaxValueBytes is cut to it.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, qBound(1, options.maxValueBytes, MaxValueBytes));
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, MaxStatementBytes);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, MaxColumns);
    UnicodeText::registerOn(db);
    m_db = db;
    m_path = path;
    m_statementMilliseconds = qMax(options.statementMilliseconds, 0);
    m_watch = options.watch;
    // SQLite calls onProgress about every 1000 of its virtual machine's instructions, so a stop
    // comes soon after the limit but not exactly on it. With neither limit nor watch, no handler
    // is set.
    if (m_statementMilliseconds > 0 || m_watch)
        sqlite3_progress_handler(db, 1000, &Connection::onProgress, this);
    // m_db is already set here, so these statements run under the limits and the watch like later
    // ones. If one fails, close brings the object back to its closed state before the error goes
    // on.
    try {
        // Reading the header here finds a file that is not a database at once, not at the first statement.
        executeScript(QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE;"));
        if (options.synchronousOff)
            executeScript(QStringLiteral("PRAGMA synchronous=OFF;"));
        execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        close();
        throw;
    }
}

// Tells the watch that the statement ended, also when an exception leaves the method. It is
// created before the Statement and so destroyed after it. When startStatement throws, ended is
// called without a started before it.
class Connection::Running {
public:
    explicit Running(const Connection& c) : m_watch(c.m_watch.get()) {}
    ~Running()
    {
        if (m_watch)
            m_watch->ended();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    StatementWatch* m_watch;
};

// Must come right before the work it is to time, since each call sets the one deadline anew.
// Callers evaluate it as an argument of the Statement constructor, so the time counts from before
// the statement is built.
sqlite3* Connection::startStatement()
{
    sqlite3* db = checkedHandle();
    if (m_watch && m_watch->givenUp())
        throw RuntimeError(ErrorNumbers::Timeout, QStringLiteral("Query timeout expired: the work was given up"), kSource);
    m_deadline = m_statementMilliseconds > 0 ? QDeadlineTimer(m_statementMilliseconds) : QDeadlineTimer(QDeadlineTimer::Forever);
    if (m_watch)
        m_watch->started(m_deadline);
    return db;
}

// A result of 1 makes SQLite stop with SQLITE_INTERRUPT, which sqliteError turns into Timeout.
// Without a time limit the deadline is Forever, and only the watch can stop the statement.
int Connection::onProgress(void* self)
{
    const auto* c = static_cast<Connection*>(self);
    return c->m_deadline.hasExpired() || (c->m_watch && c->m_watch->givenUp()) ? 1 : 0;
}

void Connection::close()
{
    if (!m_db)
        return;
    // If statements are still unfinalized, sqlite3_close_v2 puts off the real close until the last
    // of them is gone, so their handles stay valid until then.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3* Connection::checkedHandle() const
{
    if (!m_db)
        throw RuntimeError(ErrorNumbers::ConnectionClosed,
                           QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context."),
                           kSource);
    return m_db;
}

// Without result columns the statement is stepped to its end and a default Recordset returned.
// Otherwise all rows are read into memory first, because the undeclared column types are settled
// from the complete set.
RecordsetPtr Connection::execute(const QString& sql, const QList<Variant>& values)
{
    const Running running(*this);
    Statement statement(startStatement(), translated(sql));
    statement.bindAll(values);
    if (statement.columnCount() == 0) {
        while (statement.step()) {
        }
        return std::make_shared<Recordset>();
    }
    QStringList names;
    for (int i = 0; i < statement.columnCount(); ++i)
        names << statement.columnName(i);
    QList<QList<Variant>> rows;
    QList<int> types = statement.declaredTypes();
    while (statement.step())
        rows.append(statement.row(types));
    SqlValue::settleUndeclaredTypes(&types, rows);
    return std::make_shared<Recordset>(std::move(names), std::move(types), std::move(rows));
}

// The recordset is a temporary, so visit must copy what it wants to keep. Each row starts again
// from the declared types, so a type settled for one row does not carry over to the next.
void Connection::walk(const QString& sql, const QList<Variant>& values, const std::function<void(const Recordset& row)>& visit)
{
    const Running running(*this);
    Statement statement(startStatement(), translated(sql));
    statement.bindAll(values);
    QStringList names;
    for (int i = 0; i < statement.columnCount(); ++i)
        names << statement.columnName(i);
    const QList<int> declared = statement.declaredTypes();
    while (statement.step()) {
        QList<QList<Variant>> rows{statement.row(declared)};
        QList<int> types = declared;
        SqlValue::settleUndeclaredTypes(&types, rows);
        visit(Recordset(names, std::move(types), std::move(rows)));
        // Gives the next row a full time limit. It is also needed because a statement run inside
        // visit on this connection replaces the deadline and reports its end to the watch. It
        // throws if the work was given up or visit closed the connection.
        startStatement();
    }
}

std::shared_ptr<UpdatableRecordset> Connection::openUpdatable(const QString& sql, const QList<Variant>& values)
{
    const Running running(*this);
    Statement statement(startStatement(), sql);
    statement.bindAll(values);
    if (statement.columnCount() == 0)
        throw RuntimeError(ErrorNumbers::NotUpdatable, QStringLiteral("The statement gives no rows to update."), kSource);
    QString table;
    QStringList names, columns;
    // The first column that comes from a table decides which table is updated. For "SELECT id,
    // qty*2, b.name FROM a JOIN b" that is a, and columns becomes "id", "", "": the expression and
    // the column of b have no source column there. names keeps the result names, aliases included.
    for (int i = 0; i < statement.columnCount(); ++i) {
        names << statement.columnName(i);
        const char* t = sqlite3_column_table_name(statement.handle(), i);
        const char* c = sqlite3_column_origin_name(statement.handle(), i);
        const QString columnTable = t ? QString::fromUtf8(t) : QString();
        if (!columnTable.isEmpty() && table.isEmpty())
            table = columnTable;
        columns << ((c && columnTable == table) ? QString::fromUtf8(c) : QString());
    }
    QList<int> types = statement.declaredTypes();
    QList<QList<Variant>> rows;
    while (statement.step())
        rows.append(statement.row(types));
    SqlValue::settleUndeclaredTypes(&types, rows);

    QString key;
    if (!table.isEmpty()) {
        // pk counts the primary key's columns from 1, so this finds the first; without a declared
        // primary key, key stays empty. The lookup runs within the time limit already started
        // above.
        Statement info(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"));
        info.bindAll({table});
        if (info.step())
            key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), 0)));
    }
    return std::shared_ptr<UpdatableRecordset>(new UpdatableRecordset(
        shared_from_this(), table, key, std::move(names), std::move(columns), std::move(types), std::move(rows)));
}

// The script runs under one time limit as a whole and stops at the first statement that fails.
// What earlier statements did stays, unless the script or the caller opened a transaction. The
// error text is read from the handle, so SQLite's own copy is just freed.
void Connection::executeScript(const QString& sql)
{
    char* message = nullptr;
    const Running running(*this);
    const int rc = sqlite3_exec(startStatement(), sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (message)
        sqlite3_free(message);
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, sqlite3_extended_errcode(m_db), kSource);
}

qint64 Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(checkedHandle());
}

int Connection::changes() const
{
    return sqlite3_changes(checkedHandle());
}

// SQLite does not nest BEGIN: a second one inside an open transaction throws.
void Connection::beginTransaction()
{
    executeScript(QStringLiteral("BEGIN"));
}

void Connection::commitTransaction()
{
    executeScript(QStringLiteral("COMMIT"));
}

void Connection::rollbackTransaction()
{
    executeScript(QStringLiteral("ROLLBACK"));
}

// Asks SQLite itself rather than keeping a flag, since some errors make SQLite roll back on its
// own. A closed connection gives false.
bool Connection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

} // namespace platform::ado

/*
 * Opens an SQLite database through Qt's driver, either a file or an in-memory database loaded by a
 * callback, and runs reading statements on it. connect() must come before setUp(), which first
 * touches or loads the data and then installs the added functions and the guard. Statements take
 * one of two paths: read() lets the Qt driver run them, while stream() compiles them with SQLite's
 * own API and hands them to SqliteRows. m_guard links the steps: it supplies the name the database
 * is opened by, is started and stopped around statements, and is asked by explain() why one
 * failed.
 */
#include "sources/sqlite/SqliteProvider.h"

#include "sources/ColumnTypes.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/InterruptTarget.h"
#include "sources/OleDbError.h"
#include "sources/Session.h"
#include "sources/SqlDialect.h"
#include "sources/sqlite/SqliteDateFunctions.h"
#include "sources/sqlite/SqliteRows.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>

#include <sqlite3.h>

#include <poll.h>

namespace sources::sqlite {

namespace {

// The driver's handle is a QVariant that holds the statement pointer, so its data is a pointer to
// that pointer. The type name is compared before the cast; a query without a result, or with
// another kind of handle, gives null, which read() and fields() both allow for.
sqlite3_stmt* statementOf(const QSqlQuery& query)
{
    const QSqlResult* result = query.result();
    const QVariant h = result ? result->handle() : QVariant();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0 ? *static_cast<sqlite3_stmt* const*>(h.constData())
                                                                       : nullptr;
}

// sqlite3_interrupt may be called from a thread other than the one running the statement, but only
// while the connection is open. The pointer is borrowed, so no request may come after the close.
class SqliteInterrupt : public InterruptTarget {
public:
    explicit SqliteInterrupt(sqlite3* db)
        : m_db(db)
    {
    }
    void request() override { sqlite3_interrupt(m_db); }

private:
    sqlite3* m_db;
};

} // namespace

SqliteProvider::SqliteProvider(Session& session)
    : Provider(session)
{
}

// A non-empty fill is what selects the in-memory path in connect() and setUp(); with an empty one
// both take the file path.
SqliteProvider::SqliteProvider(Session& session, std::function<void(QSqlDatabase&)> fill)
    : Provider(session)
    , m_fill(std::move(fill))
{
}

SqliteProvider::~SqliteProvider() = default;

const SqlDialect& SqliteProvider::sqlDialect()
{
    static const SqlDialect dialect = [] {
        SqlDialect d;
        d.dollarInNames = true;
        d.asciiBlanks = true;
        // SQLite ends a -- comment at a line feed only; a carriage return alone leaves it open.
        d.returnEndsLine = false;
        d.openCommentRunsToEnd = true;
        d.nameOpen = d.nameClose = QLatin1Char('"');
        // load_extension() brings native code into the process, and fts3_tokenizer() deals in raw
        // pointers.
        d.deniedFunctions = {QStringLiteral("load_extension"), QStringLiteral("fts3_tokenizer")};
        return d;
    }();
    return dialect;
}

void SqliteProvider::connect()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_session.name());
    if (m_fill)
        openMemory(db);
    else
        openFile(db);
}

// The handle is taken at this call, so the connection must already be open.
std::shared_ptr<InterruptTarget> SqliteProvider::stopRequest() { return std::make_shared<SqliteInterrupt>(handle()); }

// A file is probed, and an in-memory database loaded, once they can be stopped; no statement may be left open when
// the session is made read-only: SQLite changes no function while one is.
void SqliteProvider::setUp()
{
    QSqlDatabase db = m_session.database();
    // Loading creates and writes tables, so it has to finish before the guard is installed.
    if (m_fill) {
        m_fill(db);
    } else {
        // SQLite reads a file only when a statement needs it, so a file that is no database passes
        // open() and fails here. The probe's statement is closed at the end of this block, before
        // makeReadOnly().
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            m_session.fail(probe.lastError(), false);
    }
    makeReadOnly();
}

// Returning 1 makes SQLite try the lock again; 0 makes it give up with a busy error. SQLite counts
// the calls for one wait from 0, so a count of 0 restarts the clock.
int SqliteProvider::waitWhileBusy(void* provider, int count)
{
    auto* self = static_cast<SqliteProvider*>(provider);
    const ConnectionInterrupt& interrupt = self->m_session.interrupt();
    if (count == 0)
        self->m_busySince.start();
    // At least one second is allowed, even for a timeout of 0. With a timeout of 5 s and 4990 ms
    // gone, 10 ms are left, and the poll below waits 10 ms rather than 20.
    const qint64 left = qint64(qMax(1, self->m_session.connectionTimeout())) * 1000 - self->m_busySince.elapsed();
    if (left <= 0 || interrupt.interrupted())
        return 0;
    // The lock is tried again every few milliseconds; an interrupt ends the wait at once.
    pollfd wake{interrupt.wakeDescriptor(), POLLIN, 0};
    poll(&wake, 1, int(qMin<qint64>(left, 20)));
    return interrupt.interrupted() ? 0 : 1;
}

void SqliteProvider::openFile(QSqlDatabase& db)
{
    const QString& path = m_session.plan().path;
    const QFileInfo file(path);
    if (!file.isFile())
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The database file \"%1\" cannot be found.").arg(path));
    db.setDatabaseName(m_guard.uri(file.absoluteFilePath()));
    // Without the URI option the name would be read as a plain path, and the guard's file system
    // would not be chosen.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!db.open())
        m_session.fail(db.lastError(), false);
    // A connection has one busy handler, so this replaces the timeout the driver set while
    // opening. SQLite keeps the pointer to this provider, which must therefore outlive the
    // connection's use.
    sqlite3_busy_handler(handle(), &SqliteProvider::waitWhileBusy, this);
}

void SqliteProvider::openMemory(QSqlDatabase& db)
{
    db.setDatabaseName(m_guard.uri(QString()));
    // No read-only option here: m_fill still has to write.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open())
        m_session.fail(db.lastError(), false);
}

void SqliteProvider::makeReadOnly()
{
    sqlite3* h = handle();
    if (!h || !SqliteDateFunctions::install(h) || !m_guard.install(h))
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The SQLite session cannot be made read-only."));
    // The guard receives the address of the session's flag, not its present value, so a later
    // interrupt is seen.
    m_guard.setInterrupt(&m_session.interrupt().flag());
}

sqlite3* SqliteProvider::handle() const
{
    const QVariant v = m_session.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// The driver describes the statement before it runs: one without result columns is refused unexecuted.
QSqlQuery SqliteProvider::read(const QString& statement, int, bool)
{
    refuseLongStatement(statement.toUtf8());
    QSqlQuery query = prepared(statement);
    // The column count is known once the statement is compiled, so a statement that returns
    // nothing is refused before it can act.
    if (sqlite3_stmt* stmt = statementOf(query); stmt && sqlite3_column_count(stmt) == 0)
        throw OleDbError::notAQuery();
    run(query);
    return query;
}

std::unique_ptr<RowReader> SqliteProvider::stream(const QString& statement)
{
    return std::make_unique<SqliteRows>(m_session, prepare(statement));
}

sqlite3_stmt* SqliteProvider::prepare(const QString& statement)
{
    sqlite3* db = handle();
    const QByteArray text = statement.toUtf8();
    refuseLongStatement(text);
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Text that is blank or only a comment compiles to SQLITE_OK with a null statement, hence the
    // second test.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        const QSqlError error(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(db)),
                              QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db)));
        // The error is built before this call, while the connection still holds its message.
        // Finalizing null does nothing.
        sqlite3_finalize(stmt);
        m_session.fail(error, true);
    }
    // SQLite compiles the first statement only; whatever follows it must be nothing.
    const QByteArray rest = tail ? QByteArray(tail, text.constData() + text.size() - tail).trimmed() : QByteArray();
    // Trailing semicolons are allowed: "SELECT 1;;" leaves ";", one semicolon in one byte. "SELECT
    // 1; SELECT 2" leaves "SELECT 2", no semicolon in eight bytes, and is refused.
    const bool several = !rest.isEmpty() && rest.count(';') != rest.size();
    if (several || sqlite3_column_count(stmt) == 0) {
        // The statement is a bare pointer here, so it must be finalized before the throw.
        sqlite3_finalize(stmt);
        throw several ? OleDbError::severalStatements() : OleDbError::notAQuery();
    }
    return stmt;
}

void SqliteProvider::refuseLongStatement(const QByteArray& text) const
{
    // A new limit of -1 changes nothing and returns the present one. It counts bytes, so callers
    // pass UTF-8; a text of exactly the limit is accepted.
    const int limit = sqlite3_limit(handle(), SQLITE_LIMIT_SQL_LENGTH, -1);
    if (text.size() > limit)
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement is %1 bytes long; an SQLite data source reads statements of up to %2 "
                                        "bytes.")
                             .arg(text.size())
                             .arg(limit));
}

QList<Field> SqliteProvider::fields(const QSqlQuery& query) const
{
    sqlite3_stmt* stmt = statementOf(query);
    const QSqlRecord record = query.record();
    QList<Field> fields;
    for (int i = 0; i < record.count(); ++i) {
        Field f;
        // SQLite's own name of the column: the Qt driver's leaves out every double quote it holds.
        f.name = stmt ? QString::fromUtf8(sqlite3_column_name(stmt, i)) : record.fieldName(i);
        const char* declared = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
        // Only a column taken straight from a table has a declared type. An expression such as
        // count(*) has none, so its type comes from the driver's record below.
        f.type = declared ? columntypes::ofDeclared(QString::fromUtf8(declared)) : adEmpty;
        if (f.type == adEmpty)
            f.type = columntypes::ofMeta(record.field(i).metaType());
        fields.append(f);
    }
    return fields;
}

// Guarded by its authorizer, SQLite needs no transaction.
bool SqliteProvider::usesTransaction() const { return false; }

void SqliteProvider::startStatements() { m_guard.start(m_session.commandTimeout()); }

void SqliteProvider::stopStatements() { m_guard.stop(); }

// Throws the guard's reason for the first test that holds, in the order written; when none does it
// returns, and the error passed in stands.
void SqliteProvider::explain(const QSqlError&, bool statement) const
{
    if (!statement)
        return;
    // The shift turns bytes into MB: 1073741824 >> 20 is 1024.
    if (m_guard.tempSpaceExceeded())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement needs more than the %1 MB of temporary files a source read may write.")
                             .arg(m_guard.tempSpaceLimit() >> 20));
    if (m_guard.timedOut())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement ran longer than its time limit of %1 s.").arg(m_session.commandTimeout()));
    if (!m_guard.deniedPragma().isEmpty()) {
        QStringList allowed;
        for (const QByteArray& pragma : SqliteGuard::schemaPragmas())
            allowed << QStringLiteral("pragma_") + QString::fromLatin1(pragma);
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The pragma function \"pragma_%1\" may not be used in the statement of a data source; "
                                        "only those that describe the tables of the database may: %2.")
                             .arg(m_guard.deniedPragma(), allowed.join(QStringLiteral(", "))));
    }
    if (m_guard.deniedAction())
        throw OleDbError::changesData();
    if (!m_guard.deniedFunction().isEmpty())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The function \"%1\" may not be used in the statement of a data source.")
                             .arg(m_guard.deniedFunction()));
}

bool SqliteProvider::isLostConnection(const QSqlError&) const { return false; }

bool SqliteProvider::isUnknownName(const QSqlError& error) const
{
    // SQLite reports this under its general error code, so only the message tells it apart.
    return error.databaseText().contains(QLatin1String("no such column"), Qt::CaseInsensitive);
}

} // namespace sources::sqlite

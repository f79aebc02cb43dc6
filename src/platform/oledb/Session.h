#pragma once

#include "platform/oledb/ConnectionString.h"
#include "platform/oledb/PgStatementCheck.h"
#include "platform/oledb/ProviderMap.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::oledb {

class ConnectionInterrupt;
class MariaDbStatementCheck;
class MariaDbStream;
class MariaDbWire;
class PgStatementCheck;
class SqliteGuard;

// One open database session behind a Connection, shared with the recordsets it hands out so that a
// recordset still being walked keeps its database open. Every source statement, on every path, is read
// by read() (or prepareSqlite() for the SQLite stepping of bulk loads): our statement check first, as a
// friendly filter, then the server's own checks of the session's dialect, then the statement runs in a
// read-only transaction with its time limit. No statement is sent through a simple-query or
// multi-statement interface: PostgreSQL through the extended protocol, MariaDB and ODBC as prepared
// statements, SQLite one statement at a time.
class Session {
public:
    // Seconds a server may take past a statement's time limit before the client stops waiting for its answer.
    static constexpr int ServerGraceSeconds = 5;

    // interrupt: what stops the session's statements from another thread; it is attached while the session is open.
    Session(ProviderPlan plan, ConnectionString text, int connectionTimeout, int commandTimeout,
            std::shared_ptr<ConnectionInterrupt> interrupt);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QSqlDatabase database() const;
    const ProviderPlan& plan() const { return m_plan; }
    // Seconds a statement may run; 0 sets no limit.
    int commandTimeout() const { return m_commandTimeout; }
    // The names of the source's tables of one kind as its Qt driver lists them; a listing that failed throws.
    QStringList tables(QSql::TableType kind);
    // The server's version where our reading of a statement depends on it (MariaDB), else 0.
    int serverVersion() const;
    // The SQLite connection of a session served by SQLite (files, text folders, workbooks), else null.
    sqlite3* sqliteHandle() const;

    // Checks and runs one source statement between beginStatement() and endStatement(); returns its
    // forward-only result before the first row, of at most maxRows rows (0: all). Throws OleDbError:
    // NotAQuery for a statement that is no query (it has not run), ErrorsInCommand or ParameterMissing
    // for one that may not or cannot run, ProviderFailure for a failing connection. A bulk read walks every
    // row and runs nothing else on the session until it ends (PostgreSQL then asks for its rows ahead).
    QSqlQuery read(const QString& statement, int maxRows, bool bulk = false);
    // The same checks for a bulk read of a MariaDB session, whose rows are then streamed in place as the
    // server sends them; null for a session of another database.
    std::unique_ptr<MariaDbStream> streamMariaDb(const QString& statement);
    // The same checks for a statement that the caller steps itself on a session served by SQLite;
    // returns it prepared (the caller finalizes it).
    sqlite3_stmt* prepareSqlite(const QString& statement);

    // Marks a statement as running; the first one opens a read-only transaction where the
    // backend needs one, and starts the time limit of SQLite sessions. Refused once the session was interrupted.
    void beginStatement();
    // Marks it as ended; when none is left the transaction is rolled back, undoing whatever the
    // statements might have changed.
    void endStatement();

    // An OleDbError for a driver error, its description without any password.
    [[noreturn]] void fail(const QSqlError& error, bool statement) const;
    QString redact(const QString& text) const { return m_text.redact(text); }

private:
    int connectSeconds() const;
    int replySeconds() const;
    int rowsSeconds() const;
    void openPostgres();
    void openServer(QSqlDatabase& db, const QString& driver);
    void loginMariaDb(QSqlDatabase& db) const;
    QSqlQuery readMariaDb(const QString& statement, int maxRows);
    void openSqliteFile(QSqlDatabase& db);
    void openFileProvider(QSqlDatabase& db);
    void makeReadOnly(QSqlDatabase& db);
    void attachInterrupt(QSqlDatabase& db);
    QString keepDefaultQuoting(QSqlDatabase& db);
    void refuseNativeDialectThroughDsn(QSqlDatabase& db);
    void exec(QSqlDatabase& db, const QString& statement);
    bool usesTransaction() const;
    void checkText(const QString& statement) const;
    // Our check of the statement, then the server's of serverText, the text that runs; PostgreSQL's
    // describes its columns (empty for the other databases).
    QList<PgStatementCheck::Column> checkRead(const QString& statement, const QString& serverText, int maxRows);
    void runPrepared(QSqlQuery& query, const QString& statement);
    [[noreturn]] void failStatement(const QSqlError& error) const;
    void throwServerFailure() const;

    ProviderPlan m_plan;
    ConnectionString m_text;
    QString m_name;
    int m_connectionTimeout;
    int m_commandTimeout;
    int m_openStatements = 0;
    std::shared_ptr<ConnectionInterrupt> m_interrupt;
    std::unique_ptr<SqliteGuard> m_sqliteGuard;
    std::unique_ptr<PgStatementCheck> m_pgCheck;
    std::unique_ptr<MariaDbStatementCheck> m_mariaDbCheck;
    std::unique_ptr<MariaDbWire> m_mariaDbWire;  // outlives the connection, which the destructor closes first
};

} // namespace platform::oledb

#pragma once

#include "platform/oledb/ConnectionString.h"
#include "platform/oledb/ProviderMap.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

struct sqlite3;

namespace platform::oledb {

// One open database session behind a Connection, shared with the recordsets it hands out so that
// a recordset still being walked keeps its database open. Every statement runs read-only, and the
// server runs no more than one statement per text: PostgreSQL through the extended query protocol,
// MariaDB and ODBC through prepared statements (MariaDB with multi-statements off), SQLite through
// its own one-statement preparation. SQLite sessions allow only plain functions and stop a
// statement at its time limit.
class Session {
public:
    Session(ProviderPlan plan, ConnectionString text, int connectionTimeout, int commandTimeout);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QSqlDatabase database() const;
    const ProviderPlan& plan() const { return m_plan; }
    // Seconds a statement may run; 0 sets no limit.
    int commandTimeout() const { return m_commandTimeout; }
    // The SQLite connection of a session served by SQLite (files, text folders, workbooks), else null.
    sqlite3* sqliteHandle() const;

    // A query on this session's database, with the result kind that keeps to one statement.
    QSqlQuery newQuery() const;
    // Runs the statement on a query made by newQuery; false with the query's error on failure.
    bool run(QSqlQuery& query, const QString& statement) const;

    // Marks a statement as running; the first one opens a read-only transaction where the
    // backend needs one, and starts the time limit of SQLite sessions.
    void beginStatement();
    // Marks it as ended; when none is left the transaction is rolled back, undoing whatever the
    // statements might have changed.
    void endStatement();

    // An OleDbError for a driver error, its description without any password.
    [[noreturn]] void fail(const QSqlError& error, bool statement) const;
    QString redact(const QString& text) const { return m_text.redact(text); }

private:
    void openServer(QSqlDatabase& db, const QString& driver);
    void openSqliteFile(QSqlDatabase& db);
    void openFileProvider(QSqlDatabase& db);
    void makeReadOnly(QSqlDatabase& db);
    void keepDefaultQuoting(QSqlDatabase& db);
    void exec(QSqlDatabase& db, const QString& statement);
    bool usesTransaction() const;
    static int authorize(void* self, int action, const char* a1, const char* a2, const char* database, const char* trigger);
    static int onProgress(void* self);

    ProviderPlan m_plan;
    ConnectionString m_text;
    QString m_name;
    int m_connectionTimeout;
    int m_commandTimeout;
    int m_openStatements = 0;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
    bool m_timedOut = false;
    QString m_deniedFunction;  // the last function the SQLite authorizer refused
};

} // namespace platform::oledb

#pragma once

#include "platform/oledb/ConnectionString.h"
#include "platform/oledb/ProviderMap.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

struct sqlite3;

namespace platform::oledb {

// One open database session behind a Connection, shared with the recordsets it hands out so that
// a recordset still being walked keeps its database open. Every statement runs read-only.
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

    // Marks a statement as running; the first one opens a read-only transaction where the
    // backend needs one.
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
    void exec(QSqlDatabase& db, const QString& statement);

    ProviderPlan m_plan;
    ConnectionString m_text;
    QString m_name;
    int m_connectionTimeout;
    int m_commandTimeout;
    int m_openStatements = 0;
};

} // namespace platform::oledb

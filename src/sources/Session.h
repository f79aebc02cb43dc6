#pragma once

#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"
#include "sources/Recordset.h"
#include "sources/WireLimits.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>

namespace sources {

class ConnectionInterrupt;
class OleDbError;
class Provider;
class RowReader;
struct SqlDialect;

// One open database session behind a Connection, shared with the recordsets it hands out so that a
// recordset still being walked keeps its database open. The database's part is its provider's (Provider); the
// session holds the rules every database shares. Every source statement, on every path, is read by read() or
// stream(): our statement check first, as a friendly filter, then the server's own checks by the provider, then the
// statement runs in a read-only transaction (where the provider needs one) with its time limit. No statement is
// sent through a simple-query or multi-statement interface: PostgreSQL through the extended protocol, MariaDB and
// ODBC as prepared statements, SQLite one statement at a time.
class Session {
public:
    // interrupt: what stops the session's statements from another thread; the provider attaches what it stops while
    // the session is open.
    Session(ProviderPlan plan, ConnectionString text, int connectionTimeout, int commandTimeout,
            std::shared_ptr<ConnectionInterrupt> interrupt);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session's Qt connection, by its name.
    QSqlDatabase database() const;
    const QString& name() const { return m_name; }
    const ProviderPlan& plan() const { return m_plan; }
    // The SQL of the source, as our reading of its statements follows it.
    const SqlDialect& dialect() const { return *m_plan.dialect; }
    // Seconds; 0 sets no limit.
    int connectionTimeout() const { return m_connectionTimeout; }
    int commandTimeout() const { return m_commandTimeout; }
    // What one conversation with the server may take, from those times.
    const WireLimits& limits() const { return m_limits; }
    ConnectionInterrupt& interrupt() const { return *m_interrupt; }

    // The names of the source's tables of one kind, without schema; a listing that failed throws.
    QStringList tables(QSql::TableType kind);
    // The server's version where our reading of a statement depends on it (MariaDB), else 0.
    int serverVersion() const;

    // Checks and runs one source statement between beginStatement() and endStatement(); returns its
    // forward-only result before the first row, of at most maxRows rows (0: all). Throws OleDbError:
    // NotAQuery for a statement that is no query (it has not run), ErrorsInCommand or ParameterMissing
    // for one that may not or cannot run, ProviderFailure for a failing connection. A bulk read walks every
    // row and runs nothing else on the session until it ends (PostgreSQL then asks for its rows ahead).
    QSqlQuery read(const QString& statement, int maxRows, bool bulk = false);
    // The same checks for a bulk read whose rows the provider reads in place where it can.
    std::unique_ptr<RowReader> stream(const QString& statement);
    // The fields of a result of read().
    QList<Field> fields(const QSqlQuery& query) const;

    // Marks a statement as running; the first one opens a read-only transaction where the
    // provider needs one, and starts the time limit of SQLite sessions. Refused once the session was interrupted.
    void beginStatement();
    // Marks it as ended; when none is left the transaction is rolled back, undoing whatever the
    // statements might have changed.
    void endStatement();

    // An OleDbError for a driver error, its description without any password.
    [[noreturn]] void fail(const QSqlError& error, bool statement) const;
    // A failure of the server's check of a statement, its description without any password.
    [[noreturn]] void failChecked(const OleDbError& error) const;
    QString redact(const QString& text) const { return m_text.redact(text); }

private:
    void checkText(const QString& statement) const;

    ProviderPlan m_plan;
    ConnectionString m_text;
    QString m_name;
    int m_connectionTimeout;
    int m_commandTimeout;
    WireLimits m_limits;
    int m_openStatements = 0;
    std::shared_ptr<ConnectionInterrupt> m_interrupt;
    // Outlives the connection (a MariaDB wire, SQLite's file system), which the destructor closes first.
    std::unique_ptr<Provider> m_provider;
};

} // namespace sources

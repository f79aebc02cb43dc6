#pragma once

#include "platform/Variant.h"
#include "platform/ado/Recordset.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;

namespace platform::ado {

class StatementWatch;
class UpdatableRecordset;

// A connection to one SQLite database file with the behaviour the program's statements were
// written for: "?" marks bound in order, client-side recordsets, "SELECT @@identity", UCASE and
// a Unicode case-insensitive NOCASE collation, foreign keys enforced, a rollback journal.
// Values, statement texts and result widths are held to what the program's own files need, so a
// file made elsewhere cannot make a read allocate without bound. A database file is data, never
// code: SQLite's defensive configuration is on, the triggers and views stored in the file do not
// run (the connection's own TEMP ones do) and its schema is not trusted to call functions.
// A connection is used on one thread at a time, as the threads' rule says (docs/ARCHITECTURE.md), so
// SQLite locks nothing of its own around each call. Failures throw RuntimeError carrying the ADO
// error number (see ErrorNumbers.h).
class Connection : public std::enable_shared_from_this<Connection> {
public:
    static constexpr int MaxValueBytes = 16 << 20;
    static constexpr int MaxStatementBytes = 1 << 20;
    static constexpr int MaxColumns = 200;

    struct Options {
        bool create = false;        // create the file when it is missing
        bool synchronousOff = false; // a working copy: no fsync, the package save makes it durable
        // Longest run of any one statement, its preparation included, in milliseconds; 0: no limit.
        // A statement still running then is stopped and fails (ErrorNumbers::Timeout).
        int statementMilliseconds = 0;
        // Shows another thread each statement's time limit while it runs, and lets it give the work up
        // (StatementWatch).
        std::shared_ptr<StatementWatch> watch = nullptr;
        // The most bytes one value (a text, a blob, a record the statement makes) may take; a longer one fails.
        int maxValueBytes = MaxValueBytes;
        // Read-only, and the file taken as one nothing else changes: SQLite then neither looks for
        // a journal beside it to roll back nor creates a file of its own there.
        bool immutable = false;
    };

    static std::shared_ptr<Connection> create();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const QString& path, const Options& options);
    void open(const QString& path) { open(path, Options{}); }
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }

    // Runs one statement with values bound to its "?" marks in order. A statement with result
    // columns gives an open recordset (possibly empty), any other a closed one.
    RecordsetPtr execute(const QString& sql, const QList<Variant>& values = {});

    // Runs a statement and hands its rows to visit one at a time, as a recordset of that one row,
    // holding no other row in memory. The time limit counts for each row, not for the whole walk.
    void walk(const QString& sql, const QList<Variant>& values, const std::function<void(const Recordset& row)>& visit);

    // An updatable recordset over a SELECT of one table that includes the table's key, with values
    // bound to its "?" marks in order.
    std::shared_ptr<UpdatableRecordset> openUpdatable(const QString& sql, const QList<Variant>& values = {});

    // Runs a script of several statements without values (schemas, pragmas).
    void executeScript(const QString& sql);

    qint64 lastInsertId() const;
    int changes() const;

    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    sqlite3* handle() const { return m_db; }

private:
    Connection() = default;
    sqlite3* checkedHandle() const;
    // The handle, with the time limit of the statement about to run started.
    sqlite3* startStatement();
    static int onProgress(void* self);
    // Shows the watch, while it lives, that a statement runs.
    class Running;

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_statementMilliseconds = 0;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
    std::shared_ptr<StatementWatch> m_watch;
};

} // namespace platform::ado

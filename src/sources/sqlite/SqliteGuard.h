#pragma once

#include "sources/sqlite/SqliteTempBudget.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <atomic>

struct sqlite3;

namespace sources::sqlite {

// What keeps a source statement served by SQLite (files, text folders, workbooks) to reading within its
// time: an authorizer that allows reads (of tables, of the table-valued functions json_each and json_tree, and of
// the pragma functions that describe the schema: pragma_table_list, pragma_table_info and their kin) and an
// allow-list of plain functions and nothing else; a progress handler that stops the statement at its time limit;
// limits on the length of values and of the statement, the depth of expressions, the arguments of a function and
// the terms of a compound select; and guarded versions of the built-in functions whose cost grows with the product
// of their arguments' lengths (SqliteGuardedFunctions), which watch the time limit themselves. So no single step of
// a statement outlives its limit or builds a gigantic value. The connection's temporary files
// share a budget (SqliteTempBudget), and the progress handler also stops a statement once the
// connection is interrupted from another thread.
class SqliteGuard {
public:
    SqliteGuard();
    SqliteGuard(const SqliteGuard&) = delete;
    SqliteGuard& operator=(const SqliteGuard&) = delete;

    // The URI a source connection opens its database through: the file (or an in-memory database for
    // an empty path) on the guard's file system of bounded temporary files. Empty when that file system
    // could not be made.
    QString uri(const QString& path) const;
    // Installs every part on the connection opened through uri(); false when SQLite refused one. The
    // guard outlives it.
    bool install(sqlite3* db);
    // The mark of an interrupted connection, which the progress handler polls.
    void setInterrupt(const std::atomic<bool>* interrupted) { m_interrupted = interrupted; }

    // A statement begins: its time limit of that many seconds runs from now (0: none).
    void start(int seconds);
    void stop() { m_running = false; }
    // True once the running statement must stop: it has passed its time limit (it stays true until the
    // next start) or the connection was interrupted.
    bool expired();
    bool timedOut() const { return m_timedOut; }
    bool interrupted() const { return m_interrupted && m_interrupted->load(); }
    // True when the statement wrote more temporary data than the budget allows.
    bool tempSpaceExceeded() const { return m_temp.exceeded(); }
    qint64 tempSpaceLimit() const { return m_temp.limit(); }
    // The last function the authorizer refused, or an empty text.
    const QString& deniedFunction() const { return m_deniedFunction; }
    // The last pragma the authorizer refused (a pragma function names its pragma), or an empty text.
    const QString& deniedPragma() const { return m_deniedPragma; }
    // True when the authorizer refused anything but a read, a function or a pragma: the statement is no query.
    bool deniedAction() const { return m_deniedAction; }

    // The pragmas whose table-valued functions (pragma_table_info('t') ...) a statement may read, in lower case: each
    // only describes the schema of the database the statement reads already, its tables and their columns, indexes
    // and foreign keys.
    static const QList<QByteArray>& schemaPragmas();

    // The longest text or blob a statement may build, in bytes.
    static constexpr int MaxLength = 16 * 1024 * 1024;
    // The temporary files of one connection together, in bytes, for the guards made from now on (1 GiB unless set).
    static void setTempLimit(qint64 bytes);
    static qint64 tempLimit();

private:
    static int authorize(void* self, int action, const char* a1, const char* a2, const char* database, const char* trigger);
    static int onProgress(void* self);

    SqliteTempBudget m_temp;
    const std::atomic<bool>* m_interrupted = nullptr;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
    bool m_running = false;
    bool m_timedOut = false;
    QString m_deniedFunction;
    QString m_deniedPragma;
    bool m_deniedAction = false;
};

} // namespace sources::sqlite

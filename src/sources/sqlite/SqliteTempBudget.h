#pragma once

#include <QByteArray>

#include <sqlite3.h>

#include <atomic>

namespace sources::sqlite {

// A file system of SQLite's (a VFS) for one source connection: the connection's own database file goes to the
// default one untouched, and its temporary files (the sorter's runs, the tables of DISTINCT, GROUP BY and
// materialised sub-queries, sub-journals) share one budget of bytes. A write that would take them past it fails as
// a full disk, so a statement cannot fill the disk where SQLite keeps its temporary files. The connection names it
// by its URI (?vfs=); it is registered while the object lives, which must outlast the connection.
class SqliteTempBudget {
public:
    explicit SqliteTempBudget(qint64 limitBytes);
    ~SqliteTempBudget();
    SqliteTempBudget(const SqliteTempBudget&) = delete;
    SqliteTempBudget& operator=(const SqliteTempBudget&) = delete;

    // False when SQLite has no default file system to build on or refused to register this one.
    bool registered() const { return m_registered; }
    // The name a connection's URI gives as its vfs.
    const QByteArray& name() const { return m_name; }
    qint64 limit() const { return m_limit; }
    // True once a write was refused for want of budget (until the next reset).
    bool exceeded() const { return m_exceeded.load(); }
    void reset() { m_exceeded.store(false); }

private:
    struct File;
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static int close(sqlite3_file* file);
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);
    static int truncate(sqlite3_file* file, sqlite3_int64 size);
    static const sqlite3_io_methods* countedMethods();
    static SqliteTempBudget* of(sqlite3_vfs* vfs);
    static sqlite3_vfs* baseOf(sqlite3_vfs* vfs);
    // Takes or gives back bytes of the budget; false when taking them would pass it.
    bool take(sqlite3_int64 bytes);

    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_base = nullptr;
    QByteArray m_name;
    const qint64 m_limit;
    std::atomic<qint64> m_used{0};
    std::atomic<bool> m_exceeded{false};
    bool m_registered = false;
};

} // namespace sources::sqlite

#pragma once

#include "sources/Provider.h"
#include "sources/sqlite/SqliteGuard.h"

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace sources {
struct SqlDialect;
}

namespace sources::sqlite {

// The provider of what SQLite serves: a database file, opened read-only, and the tables of the files provider's
// readers (text folders, workbooks), loaded into an in-memory database. Either is opened through SqliteGuard's file
// system and kept to reading by its authorizer, its allow-list of functions, its limits and its time limit (so no
// transaction is needed), with the Access and Oracle date-part functions beside SQLite's own. A statement's
// failure is told by the guard's reason when it has one. Cancel is sqlite3_interrupt, and the guard's progress
// handler stops a statement that it missed.
class SqliteProvider : public Provider {
public:
    // The database file the plan names.
    explicit SqliteProvider(Session& session);
    // An in-memory database that fill loads before it is made read-only.
    SqliteProvider(Session& session, std::function<void(QSqlDatabase&)> fill);
    ~SqliteProvider() override;

    // SQLite's SQL: only ASCII blanks separate tokens; "..." `...` and [...] names, /* */ that does not nest and
    // runs to the end when it is not closed.
    static const SqlDialect& sqlDialect();

    void connect() override;
    // sqlite3_interrupt, and the guard's progress handler, which stops a statement that it missed.
    std::shared_ptr<InterruptTarget> stopRequest() override;
    void setUp() override;
    QSqlQuery read(const QString& statement, int maxRows, bool bulk) override;
    std::unique_ptr<RowReader> stream(const QString& statement) override;
    QList<Field> fields(const QSqlQuery& query) const override;
    bool usesTransaction() const override;
    void startStatements() override;
    void stopStatements() override;
    void explain(const QSqlError& error, bool statement) const override;
    // The Qt SQLite driver calls every failed step a connection error; with no server behind it, a step fails for
    // what its statement does (a value too long, a division by text...).
    bool isLostConnection(const QSqlError& error) const override;
    // SQLite says "no such column".
    bool isUnknownName(const QSqlError& error) const override;

private:
    void openFile(QSqlDatabase& db);
    void openMemory(QSqlDatabase& db);
    void makeReadOnly();
    // SQLite's wait for a file that another connection holds locked: within the connection's time, and not past
    // an interrupt.
    static int waitWhileBusy(void* provider, int count);
    sqlite3* handle() const;
    // The statement compiled for SqliteRows to step; the caller finalizes it.
    sqlite3_stmt* prepare(const QString& statement);
    // Refuses a statement longer than the session compiles, saying so: SQLite's own word for it is that of a long
    // value ("string or blob too big").
    void refuseLongStatement(const QByteArray& text) const;

    std::function<void(QSqlDatabase&)> m_fill;
    SqliteGuard m_guard;
    QElapsedTimer m_busySince;
};

} // namespace sources::sqlite

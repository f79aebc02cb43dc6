#pragma once

#include "sources/Recordset.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

namespace sources {

class InterruptTarget;
class RowReader;
class Session;

// One database's part of a source session, behind the one interface the session uses: how the database is
// connected to without a login the text does not carry, made read-only and bounded in time and bytes, how it is
// stopped from another thread, how its server checks a statement our reading passed, how its rows are read, and
// how its failures are told. Each provider lives in a folder of its own (postgresql/, mariadb/, sqlite/, odbc/);
// ProviderRegistry makes the one a plan names. What every database shares (the statements' read-only span, the
// order of the checks, the wording of a failure) is the session's.
class Provider {
public:
    explicit Provider(Session& session);
    virtual ~Provider();
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    // Opens the session's connection (Session::name()), read-only before any statement of the source can run.
    // Throws OleDbError; the session then closes the connection.
    virtual void connect() = 0;
    // How the open connection is stopped from another thread, which every provider says: its request to its server
    // and the socket that a server ignoring it is cut off at. The session's interrupt holds it from the moment the
    // connection is open (ConnectionInterrupt::attach).
    virtual std::shared_ptr<InterruptTarget> stopRequest() = 0;
    // Once the connection can be stopped: the session's settings and what its reads need. Throws OleDbError.
    virtual void setUp();

    // The server's version where our reading of a statement depends on it (MariaDB), else 0.
    virtual int serverVersion() const;
    // The names of the source's tables of one kind as its driver lists them, without schema; a listing that failed
    // throws.
    virtual QStringList tables(QSql::TableType kind);

    // Has the server check a statement that our reading passed, and runs it: its forward-only result before the
    // first row, of at most maxRows rows (0: all). A bulk read walks every row and runs nothing else on the session
    // until it ends. Throws as Session::read.
    virtual QSqlQuery read(const QString& statement, int maxRows, bool bulk) = 0;
    // The same checks for a bulk read whose values RowStream reads; by default the rows of read().
    virtual std::unique_ptr<RowReader> stream(const QString& statement);
    // The fields of a result of read(); by default the driver's names and the types of its values.
    virtual QList<Field> fields(const QSqlQuery& query) const;

    // Whether the statements run inside a transaction that is rolled back when the last one ends (a read-only
    // transaction where the database has one).
    virtual bool usesTransaction() const;
    // The first statement of a run begins, the last one has ended (before the rollback).
    virtual void startStatements();
    virtual void stopStatements();
    // Undoes whatever the run's statements might have changed.
    virtual void rollback();

    // Before the session words a driver's error: throws the provider's own account of it where it has one.
    virtual void explain(const QSqlError& error, bool statement) const;
    // Whether a driver's error says that the connection failed, rather than the statement.
    virtual bool isLostConnection(const QSqlError& error) const;
    // Whether a statement's error says that it names a column the source does not have (a parameter the caller
    // must supply, as OLE DB reports it); by default no error does.
    virtual bool isUnknownName(const QSqlError& error) const;

protected:
    // A query of the session's connection, forward only, prepared for the statement (its failure thrown).
    QSqlQuery prepared(const QString& statement) const;
    // Runs a prepared query, which must give rows.
    void run(QSqlQuery& query) const;

    Session& m_session;
};

} // namespace sources

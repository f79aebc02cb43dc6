#pragma once

#include "sources/Provider.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>

#include <memory>

namespace sources {
struct SqlDialect;
}

namespace sources::mariadb {

class MariaDbDriver;
class MariaDbStatementCheck;
class MariaDbWire;

// The provider of MariaDB and MySQL servers, through a Qt driver of its own (MariaDbDriver, whose opening Cancel
// ends at once) and the client library. The session logs in over the network with the text's login alone (unless
// stored logins are allowed), runs one statement at a time, read-only, with the SQL mode that quotes as our reading
// does; every step's wait and bytes are bounded (MariaDbWire), and every statement is checked by the server's own
// reading of it (MariaDbStatementCheck) before its rows are streamed from the prepared statement (MariaDbStream).
// Once the session is open, Cancel is KILL QUERY for the session's thread on a second connection of the same login;
// sever() shuts the socket.
class MariaDbProvider : public Provider {
public:
    explicit MariaDbProvider(Session& session);
    ~MariaDbProvider() override;

    // MariaDB's SQL: only ASCII blanks separate tokens; "..." and '...' texts with backslash escapes, `...` names,
    // "#" comments, "--" only before an ASCII blank or control character, /* */ that does not nest, and
    // /*!NNNNN ... */ (/*M!NNNNNN ... */) whose text is code when the server's version reaches NNNNN and otherwise
    // a comment that holds any number of comments one level deep.
    static const SqlDialect& sqlDialect();
    // The environment variables through which the client library would find a login or a server.
    static QList<QByteArray> loginVariables();

    void connect() override;
    std::shared_ptr<InterruptTarget> stopRequest() override;
    // Read-only, with the SQL mode that quotes as our reading does.
    void setUp() override;
    int serverVersion() const override;
    QStringList tables(QSql::TableType kind) override;
    // Takes the rows at once, within the bytes of one reply of rows, so that the row limit set for the read is put
    // back, and other statements can run, while they are walked.
    QSqlQuery read(const QString& statement, int maxRows, bool bulk) override;
    // The rows streamed in place as the server sends them, without a row limit: ending the read puts nothing back,
    // so nothing runs while they stream.
    std::unique_ptr<RowReader> stream(const QString& statement) override;
    // Rolls back, and gives back the named locks, which outlive transactions.
    void rollback() override;
    // A server its wire cut off, or whose answer did not come in time, is that failure, whatever the client library
    // said; the server is cut off, so the rest of the session fails at once.
    void explain(const QSqlError& error, bool statement) const override;
    // The server's error for an unknown column, 1054.
    bool isUnknownName(const QSqlError& error) const override;

private:
    void logIn(QSqlDatabase& db) const;
    QStringList addresses(const QString& host) const;
    void reachServer(QSqlDatabase& db, const MariaDbDriver& driver);
    void makeReadOnly(QSqlDatabase& db);
    QString keepDefaultQuoting(QSqlDatabase& db);
    void exec(QSqlDatabase& db, const QString& statement);
    // The server's check of the statement, with at most maxRows rows for the next query.
    void check(const QString& statement, int maxRows);
    void throwServerFailure() const;

    std::unique_ptr<MariaDbWire> m_wire;  // outlives the connection, which the session closes first
    std::unique_ptr<MariaDbStatementCheck> m_check;
};

} // namespace sources::mariadb

#pragma once

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QString>

#include <functional>

struct st_mysql;

namespace sources::mariadb {

// The Qt SQL driver of a MariaDB or MySQL source session. It opens its connection itself, through the client
// library's non-blocking calls, waiting on the socket and on the session's interrupt together: Cancel or the
// connection's time ends the opening at once, whatever it waits for (the TCP connection, the server's greeting,
// TLS, the login, the character set asked for after it), and the connection is closed. (Qt's own driver opens
// with the library's blocking call, whose socket nothing can reach before the server's first word.) The open
// connection is the library's blocking one, which MariaDbWire bounds; its results (MariaDbTextResult) run the
// session's own settings and listing, and the transaction runs on it too. The connection asks for no statements
// in one text, reads no local files and takes nothing from option files; the login is the one QSqlDatabase
// passes, a null password none at all (the library then reads MYSQL_PWD: the provider passes an empty one unless
// stored logins are allowed).
class MariaDbDriver : public QSqlDriver {
public:
    // seconds: the connection's time as a whole, and each of its reads' and writes'. wake: a descriptor that polls
    // readable once the session is interrupted (ConnectionInterrupt), -1 for none.
    MariaDbDriver(int seconds, int wake);
    ~MariaDbDriver() override;

    // The connection of a MariaDB session's driver, or null for any other driver or a closed one.
    static st_mysql* connectionOf(const QSqlDriver* driver);
    // The failure of a step, as the library tells it (its text and number).
    static QSqlError errorOf(st_mysql* mysql, const QString& what, QSqlError::ErrorType type);

    bool hasFeature(DriverFeature feature) const override;
    // The port -1 is the library's default; the connection options, which this driver does not read, are ignored.
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    // Why the last opening ended without the server's say: the session was interrupted or the connection's time
    // passed; empty otherwise.
    const QString& openingEnded() const { return m_ended; }

private:
    bool connect(const QString& db, const QString& user, const QString& password, const QString& host, int port);
    // Runs one of the library's non-blocking calls to its end: `waits` is what its start waits for, `resume` its
    // continuation, given what happened.
    void finish(int waits, const std::function<int(int)>& resume, const QDeadlineTimer& deadline);
    int wait(int waits, const QDeadlineTimer& deadline);
    bool command(const char* sql, const QString& what);

    int m_seconds;
    int m_wake;
    st_mysql* m_mysql = nullptr;
    QString m_ended;
};

} // namespace sources::mariadb

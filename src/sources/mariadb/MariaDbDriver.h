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
// stored logins are allowed), through one of the login methods of allowedPlugins() alone: a server that asks for
// another (the "dialog" plugin, which would ask the program's standard input) is refused with a message.
class MariaDbDriver : public QSqlDriver {
public:
    // milliseconds: the time of the connection as a whole from now, every address tried, and in whole seconds each
    // of its reads' and writes'. wake: a descriptor that polls readable once the session is interrupted
    // (ConnectionInterrupt), -1 for none.
    MariaDbDriver(int milliseconds, int wake);
    ~MariaDbDriver() override;

    // The client library's login plugins a connection may use: the native password and ed25519, each of which proves
    // the password without sending it or anything that opens it. These connections use no TLS, and without it the
    // others hand the password over: PAM's cleartext exchange and "dialog" send it as it is ("dialog" may also ask the
    // terminal), and caching SHA-2, whenever the server asks for its full login, sends it encrypted with a key the
    // server itself gives, which that server (or whoever answers in its place) opens.
    static const char* allowedPlugins();

    // The connection of a MariaDB session's driver, or null for any other driver or a closed one.
    static st_mysql* connectionOf(const QSqlDriver* driver);
    // The failure of a step, as the library tells it (its text and number).
    static QSqlError errorOf(st_mysql* mysql, const QString& what, QSqlError::ErrorType type);

    bool hasFeature(DriverFeature feature) const override;
    // The port -1 is the library's default; the connection options, which this driver does not read, are ignored.
    // Each call tries one address within what is left of the connection's time.
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    // Why the last opening ended without the server's say: the session was interrupted, the connection's time
    // passed or the server asked for a login method off the list; empty otherwise.
    const QString& openingEnded() const { return m_ended; }

    // On the open connection, within what is left of the opening's time: asks the server to stop the statement of
    // the session whose thread is given. False when the server did not take the request in time.
    bool killQuery(unsigned long thread);

private:
    bool connect(const QString& db, const QString& user, const QString& password, const QString& host, int port);
    // Runs one of the library's non-blocking calls to its end: `waits` is what its start waits for, `resume` its
    // continuation, given what happened.
    void finish(int waits, const std::function<int(int)>& resume);
    int wait(int waits);
    bool command(const char* sql, const QString& what);

    int m_milliseconds;
    int m_wake;
    QDeadlineTimer m_deadline;
    st_mysql* m_mysql = nullptr;
    QString m_ended;
};

} // namespace sources::mariadb

#pragma once

#include "sources/WireLimits.h"

#include <QElapsedTimer>
#include <QString>

struct st_mysql;

namespace sources::mariadb {

// The conversation with a MariaDB or MySQL server that the user may not trust, through the client library's
// blocking calls. Before each step the session says what it waits for: a reply to a step (a setting, the server's
// reading of a statement, a transaction's end) or rows. The connection then gives up a read or a write that waits
// longer than that step allows (the library's own time limits, set anew on the open connection for each step),
// and cuts the server off once one reply, or one row, has brought more bytes than the step allows or has taken
// longer than its time, a few bytes at a time (counted as the library reads them). A cut-off connection fails every later call at once. A session owns the wire of its
// connection; the library's read hook finds it as the connection's user data.
class MariaDbWire {
public:
    // The wire must outlive every read on the connection: its owner closes the connection first.
    MariaDbWire(st_mysql* mysql, const WireLimits& limits);
    MariaDbWire(const MariaDbWire&) = delete;
    MariaDbWire& operator=(const MariaDbWire&) = delete;

    static MariaDbWire* of(st_mysql* mysql);

    // While it lives, a connection this thread opens (before it has a wire) is held to `seconds` and a step's bytes
    // in all, its login and the settings after it: the library's own limits hold for each read alone.
    class Opening {
    public:
        explicit Opening(int seconds);
        ~Opening();
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;
        // Why the connection was cut off; empty when it was not.
        const QString& failure() const { return m_failure; }

    private:
        friend class MariaDbWire;
        void onRead(st_mysql* mysql, qint64 length);

        int m_seconds;
        QElapsedTimer m_since;
        qint64 m_read = 0;
        QString m_failure;
        Opening* m_outer;
    };

    // The next step waits for a reply; the next for rows; each row after this one counts its bytes and its time
    // afresh.
    void awaitReply();
    void awaitRows();
    void nextRow();

    void cutOff(const QString& why);
    bool isCutOff() const { return !m_failure.isEmpty(); }
    // Why the step that failed last failed, when the wire knows: the server was cut off, or the step's time passed.
    QString failure() const;

private:
    static void hook();
    static void onRead(int mode, st_mysql* mysql, const unsigned char* buffer, std::size_t length);
    void await(int seconds, qint64 bytes);
    bool timeIsUp() const;
    QString lateAnswer() const;

    st_mysql* m_mysql;
    WireLimits m_limits;
    int m_seconds = 0;
    qint64 m_budget = 0;
    qint64 m_read = 0;
    qint64 m_mark = 0;
    QElapsedTimer m_since;
    QString m_failure;
};

} // namespace sources::mariadb

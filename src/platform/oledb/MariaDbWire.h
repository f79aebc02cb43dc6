#pragma once

#include <QElapsedTimer>
#include <QString>

struct st_mysql;

namespace platform::oledb {

// The conversation with a MariaDB or MySQL server that the user may not trust, through the client library's
// blocking calls. Before each step the session says what it waits for: a reply to a step (a setting, the server's
// reading of a statement, a transaction's end) or rows. The connection then gives up a read or a write that waits
// longer than that step allows (the library's own time limits, set anew on the open connection for each step),
// and cuts the server off once one reply, or one row, has brought more bytes than the step allows (counted as the
// library reads them). A cut-off connection fails every later call at once. A session owns the wire of its
// connection; the library's read hook finds it as the connection's user data.
class MariaDbWire {
public:
    struct Times {
        int replySeconds = 65;  // one reply to a step
        int rowsSeconds = 0;    // one wait for rows; 0: no limit
    };
    static constexpr qint64 StepBytes = qint64(64) << 20;
    static constexpr qint64 RowsBytes = qint64(256) << 20;

    // The wire must outlive every read on the connection: its owner closes the connection first.
    MariaDbWire(st_mysql* mysql, const Times& times);
    MariaDbWire(const MariaDbWire&) = delete;
    MariaDbWire& operator=(const MariaDbWire&) = delete;

    static MariaDbWire* of(st_mysql* mysql);

    // The next step waits for a reply; the next for rows; each row after this one counts its bytes afresh.
    void awaitReply();
    void awaitRows();
    void nextRow() { m_mark = m_read; }

    void cutOff(const QString& why);
    bool isCutOff() const { return !m_failure.isEmpty(); }
    // Why the step that failed last failed, when the wire knows: the server was cut off, or the step's time passed.
    QString failure() const;

private:
    static void onRead(int mode, st_mysql* mysql, const unsigned char* buffer, std::size_t length);
    void await(int seconds, qint64 bytes);

    st_mysql* m_mysql;
    Times m_times;
    int m_seconds = 0;
    qint64 m_budget = 0;
    qint64 m_read = 0;
    qint64 m_mark = 0;
    QElapsedTimer m_since;
    QString m_failure;
};

} // namespace platform::oledb

#pragma once

#include "sources/WireLimits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

struct pg_conn;
struct pg_result;

namespace sources::postgresql {

// The conversation with a PostgreSQL server that the user may not trust, over libpq's asynchronous calls on a
// connection in non-blocking mode. Every wait for the server has an end (poll() against a deadline), and what one
// reply may bring is bounded: its bytes, as the connection's socket counts them, and the rows of a fetch to those
// that were asked for (WireLimits). A server that oversteps either is cut off: its connection is shut down, so every later step
// on it fails at once, and the step fails with a message that says why.
//
// A connection gets its wire when connect() opens it and loses it with the connection (PQfinish). Code that holds
// only the connection reaches the wire through of(), or calls the static forms, which take the connection and
// behave as libpq's blocking calls of the same names do, bounded.
class PgWire {
public:
    // A fetch of at most this many rows has its rows counted as they arrive, one result each.
    static constexpr qint64 CountedRows = 100;

    PgWire(const PgWire&) = delete;
    PgWire& operator=(const PgWire&) = delete;

    // Opens a connection with these libpq keywords and values, each value kept as it is (an empty one too; a name
    // standing for a connection text is not expanded), in non-blocking mode, giving it its wire. Every wait of the
    // connection, and of its wire after, ends once `wake` polls readable (an interrupted session; -1 for none). Null
    // after a failure, which *error describes.
    static pg_conn* connect(const QList<QByteArray>& keywords, const QList<QByteArray>& values, const WireLimits& limits,
                            int wake, QString* error);
    // The wire of a connection that connect() opened, else null.
    static PgWire* of(const pg_conn* connection);

    // As PQexecParams, PQprepare, PQdescribePrepared and PQdescribePortal, each waiting at most a reply's time for
    // a reply of at most WireLimits::StepBytes; a connection without a wire runs libpq's own call. Null after a failure.
    static pg_result* execParams(pg_conn* connection, const char* command, int nParams, const unsigned int* types,
                                 const char* const* values, const int* lengths, const int* formats, int resultFormat);
    static pg_result* prepare(pg_conn* connection, const char* name, const char* query, int nParams,
                              const unsigned int* types);
    static pg_result* describePrepared(pg_conn* connection, const char* name);
    static pg_result* describePortal(pg_conn* connection, const char* name);
    // The text of a failure: the result's message, else the wire's reason for cutting the server off, else the
    // connection's message.
    static QString errorText(pg_conn* connection, const pg_result* result);

    // A statement without parameters whose results are read with result() and copyData(): a copy.
    bool send(const QByteArray& sql);
    // A fetch of at most `rows` rows, in binary or as text, whose rows receiveRows() gives.
    bool sendRows(const QByteArray& sql, qint64 rows, bool binary);
    // The rows of the fetch sent last, all of its results read; null after a failure. More rows than were asked for
    // is a failure.
    pg_result* receiveRows();
    // The next result of the statement sent last, as PQgetResult, waiting a reply's time.
    pg_result* result();
    // As PQgetCopyData: the next message of a copy (its length, in *buffer to free with PQfreemem), -1 at the end,
    // -2 after a failure. A message may take the time and bytes of a reply of rows.
    int copyData(char** buffer);
    // Reads and drops every result of the statement sent last; false when that could not end within a reply's
    // time and bytes (the server is then cut off).
    bool discardResults();
    // Asks the server to stop the statement that runs, over a connection of its own, waiting at most the request's
    // own time (PgCancelRequest) for it to take the request; a server that does not is cut off.
    void cancel();

    // A step that libpq took (its asynchronous call's result), and its reply: every result, kept as PQexec keeps
    // them, within a reply's time and bytes; null after a failure.
    bool stepSent(int accepted);
    pg_result* stepResult();

    // Shuts the connection down for `why`, which every later failure on it tells.
    void cutOff(const QString& why);
    bool isCutOff() const { return !m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }
    // The bytes the reply received last brought.
    qint64 lastReplyBytes() const { return m_lastReplyBytes; }
    // Whether the rows received last could not be kept for want of memory.
    bool outOfMemory() const { return m_outOfMemory; }
    // The bytes the rows of a small fetch may take once gathered into one result, past which their gathering fails
    // as when memory runs out: the machine's memory alone, unless a test lowers it to see that failure reported.
    static void setGatheredBytesLimit(qint64 bytes);

private:
    // One wait for the server: until when, the seconds that gives (for the message), and the bytes the reply may
    // bring since it began (0: any).
    struct Wait {
        QDeadlineTimer until;
        int seconds = 0;
        qint64 bytes = 0;
    };

    PgWire(pg_conn* connection, const WireLimits& limits, int wake);

    Wait replyWait() const;
    Wait rowsWait() const;
    int poll(short events, const Wait& wait);
    bool flush(const Wait& wait);
    bool consume(const Wait& wait);
    bool waitForInput(const Wait& wait);
    bool await(const Wait& wait);
    pg_result* lastResult(const Wait& wait);
    pg_result* countedRows(qint64 asked);
    bool sent(int accepted);
    void markReply();
    qint64 replyBytes() const;

    pg_conn* m_conn;
    WireLimits m_limits;
    int m_wake;
    QString m_failure;
    qint64 m_mark = 0;          // the socket's received bytes when the reply awaited began
    bool m_readSinceMark = false;
    qint64 m_lastReplyBytes = 0;
    qint64 m_rowsAsked = -1;    // the rows of the fetch sent last, -1 when it was no fetch
    bool m_counted = false;     // that fetch's rows arrive one result each
    bool m_outOfMemory = false; // the rows received last could not be kept
};

} // namespace sources::postgresql

#pragma once

#include <QString>

namespace sources {

// What one conversation with a server that the user may not trust may take, the same for every database: the
// time of the connection (every address tried, the login), of one reply to a step (a setting, the server's reading
// of a statement, a cursor, a catalog list, a transaction's end) and of one wait for rows, and the bytes one reply
// may bring. A provider's wire cuts off a server that oversteps any of them, with the texts below.
struct WireLimits {
    int connectSeconds = 60;
    int replySeconds = 65;
    int rowsSeconds = 0;  // 0: no limit

    // The bytes of a step's reply (the server's reading of a statement with its notices among them), and of a reply
    // of rows or one message of a copy (a row).
    static constexpr qint64 StepBytes = qint64(64) << 20;
    static constexpr qint64 RowsBytes = qint64(256) << 20;
    // Seconds a server may take past a statement's time limit before the client stops waiting for its answer.
    static constexpr int ServerGraceSeconds = 5;

    // A session's: a connection waits at most its own time, a minute when that is none; a reply a little longer
    // than a statement may run, and at most a minute more when it may run without limit; a wait for rows as long as
    // the statement may run, and a little longer. Seconds; 0 sets no limit.
    static WireLimits of(int connectionTimeout, int commandTimeout);

    // Why a server was cut off.
    static QString connectTooLong(int seconds);
    static QString openingTooLarge();
    static QString replyTooLarge(qint64 bytes);
    static QString noAnswer(int seconds);
    static QString moreRowsThanAsked();
};

} // namespace sources

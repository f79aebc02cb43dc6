#pragma once

#include "pivot/CubeData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sources {
class Connection;
}

namespace pivot {

// Reads a source's rows into new fact data. The rows are read on a worker thread that opens its own read-only
// session; the worker never touches a cube, and every callback runs on the calling thread, which waits for the
// worker meanwhile. The statement (without the ";" that end it, read in the source's dialect) is wrapped as a
// sub-query, so it and each field's expression are first read in that dialect: a statement that could escape its
// parentheses or an expression that could be more than one select item is refused; a field named like a result
// column is read as that column, whatever its name holds. Failures throw PivotError E_FAIL with the driver's
// description (secrets removed).
//
// However the fetch ends (a stop asked by progress, its time limit, its memory limit, a failure on either side),
// the statement is interrupted on the server before the fetch returns (the session's ConnectionInterrupt), so that
// nothing of it goes on running there; a server that does not act on it within a second has its connection shut.
class CubeFetcher {
public:
    struct Source {
        QString name;             // source column or expression in the source's dialect
        bool measure = false;
        bool calculated = false;  // a formula: nothing is read, its values are null
    };
    struct Request {
        QString connectText;
        QString packageFolder;        // what a relative database file path is read against (Connection)
        QString recordSource;
        std::vector<Source> fields;   // one column per field, in this order
        int timeoutSeconds = 0;       // the whole fetch's time limit, 0 none: past it the fetch fails
        int notifyDelay = 0;          // least milliseconds between progress notices, <= 0 none
        std::size_t memoryLimit = 0;  // bytes the rows read may take, 0 none: past it the fetch fails
    };
    struct Listener {
        std::function<void(QString*)> beforeQuery;   // may change the statement about to run
        std::function<void()> queryCompleted;
        // Rows so far, 0 until the first one: notices come from the fetch's start, in every phase (connecting,
        // the statement running before its first row, reading, a stopped fetch winding down). True stops the
        // fetch, keeping the rows read.
        std::function<bool(qint32)> progress;
        std::function<qint64()> clock;                // milliseconds; empty: a monotonic clock
    };

    // Runs the fetch and returns the rows read: all of them, or those read until progress asked to stop.
    // With no column to read it only runs the statement's check on the source and returns null.
    static std::shared_ptr<CubeData> run(const Request& request, const Listener& listener);

    // The result columns of a record source as a fetch reads them (the same check, then a run of the wrapped
    // statement that gives no row), on an open connection. Throws what the source throws.
    static QStringList columns(sources::Connection& connection, const QString& recordSource);

    // The description of a fetch that ran out of memory.
    static QString outOfMemoryText();
    // The description of a fetch whose rows need more than the request's memory limit.
    static QString tooLargeText(std::size_t limit);
    // The description of a fetch stopped by its time limit.
    static QString timeLimitText(int seconds);
    // How long a stopped fetch waits for the server to end the statement before it shuts the connection.
    static constexpr int GraceMilliseconds = 1000;

    // The worker publishes its row count every this many rows.
    static constexpr std::uint64_t NoticeStride = 4096;
};

} // namespace pivot

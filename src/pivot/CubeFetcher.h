#pragma once

#include "pivot/CubeData.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pivot {

// Reads a source's rows into new fact data. The rows are read on a worker thread that opens its own read-only
// session; the worker never touches a cube, and every callback runs on the calling thread, which waits for the
// worker meanwhile. The statement (without the blanks and ";" that end it) is wrapped as a sub-query, so it and
// each field's expression are first read in the source's dialect: a statement that could escape its parentheses
// or an expression that could be more than one select item is refused. Failures throw PivotError E_FAIL with the
// driver's description (secrets removed).
class CubeFetcher {
public:
    struct Source {
        QString name;             // source column or expression in the source's dialect
        bool measure = false;
        bool calculated = false;  // a formula: nothing is read, its values are null
    };
    struct Request {
        QString connectText;
        QString recordSource;
        std::vector<Source> fields;   // one column per field, in this order
        int timeoutSeconds = 0;       // statement time limit, 0 none
        int notifyDelay = 0;          // least milliseconds between progress notices, <= 0 none
    };
    struct Listener {
        std::function<void(QString*)> beforeQuery;   // may change the statement about to run
        std::function<void()> queryCompleted;
        std::function<bool(qint32)> progress;        // rows so far; true stops the fetch, keeping them
        std::function<qint64()> clock;                // milliseconds; empty: a monotonic clock
    };

    // Runs the fetch and returns the rows read: all of them, or those read until progress asked to stop.
    // With no column to read it only runs the statement's check on the source and returns null.
    static std::shared_ptr<CubeData> run(const Request& request, const Listener& listener);

    // The description of a fetch that ran out of memory.
    static QString outOfMemoryText();

    // The worker publishes its row count every this many rows.
    static constexpr std::uint64_t NoticeStride = 4096;
};

} // namespace pivot

#pragma once

#include <QDeadlineTimer>

#include <atomic>

namespace platform::ado {

// The statements of connections that work on one thread, watched from another. Each connection given the watch
// (Connection::Options::watch) shows here, from a statement's start to its end, the moment that statement's time
// limit is up. A statement past it is stopped by its own connection at its next step, but one step of SQLite can
// last longer than any limit (its page check of a whole file, one call of a slow function, a wait for a lock), so
// a watcher that finds the moment passed may give the work up: from then on every statement of those connections
// stops at its next step and none starts (each fails with ErrorNumbers::Timeout).
class StatementWatch {
public:
    // Whether a statement still runs past its time limit.
    bool overdue() const;
    void giveUp() { m_givenUp = true; }
    bool givenUp() const { return m_givenUp; }

    // Called by the connections: a statement started with this time limit, or none runs.
    void started(const QDeadlineTimer& deadline) { m_deadline = deadline.deadline(); }
    void ended() { m_deadline = 0; }

private:
    std::atomic<qint64> m_deadline{0}; // the running statement's QDeadlineTimer::deadline(); 0: none runs
    std::atomic<bool> m_givenUp{false};
};

} // namespace platform::ado

#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace sources {

class InterruptTarget;

// Stops what a connection runs, from any thread, while the thread that runs it may be blocked waiting for the
// server: the one way a read is stopped, whatever ends it (a cancel, a time limit, a failure, a caller that gave
// up). The request reaches the server at once, as the session's provider asks it (InterruptTarget): PostgreSQL's
// cancel request, KILL QUERY for the session's thread on a second connection of the same login to MariaDB,
// sqlite3_interrupt for SQLite. The connection stays marked: no statement of it starts afterwards, and SQLite's
// progress handler stops one that sqlite3_interrupt missed. A server that does not act on the request is left by
// sever(), which shuts the session's socket down so that a read blocked on it returns at once. The requests to the
// servers run on threads of their own, each within its own time limits, so interrupt() and sever() never wait on a
// server.
class ConnectionInterrupt {
public:
    ConnectionInterrupt();
    ~ConnectionInterrupt();
    ConnectionInterrupt(const ConnectionInterrupt&) = delete;
    ConnectionInterrupt& operator=(const ConnectionInterrupt&) = delete;

    // Any thread. The first call asks the server to stop the session's statement; later ones do nothing more.
    void interrupt();
    // Any thread. Asks the server again and shuts the session's socket down.
    void sever();
    bool interrupted() const { return m_interrupted.load(); }
    // The mark, for a progress handler that polls it.
    const std::atomic<bool>& flag() const { return m_interrupted; }

    // The session's own thread: what to interrupt, from the moment its provider can be stopped until just before
    // the session closes. A null target leaves nothing to interrupt.
    void attach(std::shared_ptr<InterruptTarget> target);
    void detach();

    // The description of a statement the interrupt stopped.
    static QString stoppedText();

private:
    std::mutex m_mutex;
    std::atomic<bool> m_interrupted{false};
    std::shared_ptr<InterruptTarget> m_target;
};

} // namespace sources

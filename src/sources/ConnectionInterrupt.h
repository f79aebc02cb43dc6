#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace sources {

class InterruptTarget;

// Stops what a connection runs, from any thread, while the thread that runs it may be blocked waiting for the
// server: the one way a read is stopped, whatever ends it (a cancel, a time limit, a failure, a caller that gave
// up), in every phase of the session (its connection, login and set-up, a statement, its rows). The request reaches
// the server at once, as the session's provider asks it (InterruptTarget): PostgreSQL's cancel request, KILL QUERY
// for the session's thread on a second connection of the same login to MariaDB, sqlite3_interrupt for SQLite. The
// connection stays marked: no statement of it starts afterwards, every wait of the session on its server ends
// (wakeDescriptor()), and SQLite's progress handler stops one that sqlite3_interrupt missed. A server that does not
// act on the request is left by sever(), which shuts the session's socket down so that a read blocked on it returns
// at once. A stopped read sends one request to its server, which runs apart within its own time limit so that
// interrupt() and sever() never wait on a server, and is over once the session closes (detach()).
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
    // A descriptor that polls readable from the moment the connection is interrupted, for a wait on the server that
    // must end then; -1 when the system gave none.
    int wakeDescriptor() const { return m_wake; }

    // The session's own thread: what to interrupt, from the moment its provider can be stopped until just before
    // the session closes. A null target leaves nothing to interrupt; one attached after an interrupt is stopped and
    // cut off at once. detach() returns once the request sent to the server, if any, is over.
    void attach(std::shared_ptr<InterruptTarget> target);
    void detach();

    // The description of a statement the interrupt stopped.
    static QString stoppedText();

private:
    void wake();
    void cut() const;

    std::mutex m_mutex;
    int m_wake = -1;
    std::atomic<bool> m_interrupted{false};
    std::shared_ptr<InterruptTarget> m_target;
};

} // namespace sources

#pragma once

#include <QDeadlineTimer>

#include <sys/types.h>

struct pg_conn;
struct pg_cancel;

namespace sources::postgresql {

// PostgreSQL's request to stop a session's statement, over a connection of its own. libpq's PQcancel waits for the
// server to close that connection, without a time limit, and cannot be stopped from outside; being safe in a
// signal handler, it runs in a child process of its own, which finish() ends once the request's time is up. So a
// server that keeps the request's connection open holds neither a thread nor a socket of the program past it.
class PgCancelRequest {
public:
    // The seconds the server has to take the request.
    static constexpr int Seconds = 1;

    explicit PgCancelRequest(pg_conn* connection);
    ~PgCancelRequest();
    PgCancelRequest(const PgCancelRequest&) = delete;
    PgCancelRequest& operator=(const PgCancelRequest&) = delete;

    // A connection that can be stopped (one open to its server).
    bool valid() const { return m_cancel != nullptr; }
    // Sends the request; later calls, and a call without a process to spare, do nothing.
    void send();
    // Waits for the request sent, at most until its time is up, then ends it: true when the server took it.
    bool finish();

private:
    pg_cancel* m_cancel;
    pid_t m_child = -1;
    bool m_sent = false;
    QDeadlineTimer m_until;
};

} // namespace sources::postgresql

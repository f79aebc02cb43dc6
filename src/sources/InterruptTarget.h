#pragma once

namespace sources {

// What stops an open session of one provider from another thread (ConnectionInterrupt holds it while the session
// is open): the provider's request to its server, and the socket that a server which does not act on it is cut off
// at. Each provider makes its own from its connection.
class InterruptTarget {
public:
    virtual ~InterruptTarget();

    // Any thread, under the interrupt's lock: asks the server to stop the session's statement, without waiting on
    // the server. A request that talks to the server is sent once, however often this is called.
    virtual void request() = 0;
    // The session's socket, which ConnectionInterrupt::sever() shuts down; -1 when there is none.
    virtual int socket() const { return -1; }
    // The session's thread, once the target is detached: what request() started is over when this returns. It
    // waits for the request at most the request's own time limit, then ends it.
    virtual void settle() {}
};

} // namespace sources

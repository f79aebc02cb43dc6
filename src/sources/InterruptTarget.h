#pragma once

#include <functional>

namespace sources {

// What stops an open session of one provider from another thread (ConnectionInterrupt holds it while the session
// is open): the provider's request to its server, and the socket that a server which does not act on it is cut off
// at. Each provider makes its own from its connection.
class InterruptTarget {
public:
    virtual ~InterruptTarget();

    // Any thread, under the interrupt's lock: asks the server to stop the session's statement, without waiting on
    // the server (a request that talks to it runs detached()).
    virtual void request() = 0;
    // The session's socket, which ConnectionInterrupt::sever() shuts down; -1 when there is none.
    virtual int socket() const { return -1; }

protected:
    // Runs a request to a server on a thread of its own, so that a server that does not answer holds nobody;
    // without a thread to spare the request is left out, and sever() is what remains.
    static void detached(std::function<void()> request);
};

} // namespace sources

#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

// One client connection of a FakeServer, as its handler sees it: reads that wait for their bytes and writes that
// send all of theirs, each giving up (false) once the client has gone or the server stops.
class FakeConnection {
public:
    // stalls: counts the connections where the server began to hold its client (FakeServer::stalls()).
    FakeConnection(int socket, const std::atomic<bool>& stopping, std::atomic<int>& stalls);

    bool read(char* into, std::size_t count);
    bool readBytes(QByteArray& into, std::size_t count);
    bool write(const QByteArray& bytes);
    // Sends the bytes one at a time, TrickleMs apart: a server that answers, but never within any time.
    bool trickle(const QByteArray& bytes);
    static constexpr int TrickleMs = 500;
    // Sends the bytes chunk at a time, everyMs apart.
    bool writePaced(const QByteArray& bytes, qsizetype chunk, int everyMs);
    // Waits, reading and dropping whatever comes, until the client goes or the server stops: a server that takes
    // a request and never answers it.
    void ignoreEverything();
    bool stopping() const { return m_stopping.load(); }

private:
    bool waitFor(short event);
    void stall();

    int m_socket;
    const std::atomic<bool>& m_stopping;
    std::atomic<int>& m_stalls;
    bool m_stalled = false;
};

// A server of our own on 127.0.0.1 (or another address of the loopback) for the tests: it listens on a free port
// and runs the handler on a thread of its own for each connection. Everything stops with the object: the
// connections are shut down and the threads joined.
class FakeServer {
public:
    explicit FakeServer(std::function<void(FakeConnection&)> handler, const char* address = "127.0.0.1");
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    // The connections accepted so far, and those whose handler still runs (the client has not gone).
    int connections() const { return m_accepted.load(); }
    int openConnections() const { return m_open.load(); }
    // The connections where the server began to hold its client: it answers nothing more (ignoreEverything()), or
    // a byte at a time (trickle()). A test waits for this to act while a client waits.
    int stalls() const { return m_stalls.load(); }

private:
    void acceptLoop();

    std::function<void(FakeConnection&)> m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_stalls{0};
    std::mutex m_guard;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace testing_support

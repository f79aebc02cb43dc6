/*
 * Runs a small TCP server for tests, with blocking-style conversations that can still be
 * interrupted. An accept loop on one thread gives each client its own thread, where the handler
 * talks through a FakeConnection. Reads and writes wait in short polls and look at the shared
 * stopping flag between them, so a silent client cannot hold up the end of the server. The
 * destructor raises that flag, then joins the threads before it closes the client sockets.
 */
#include "common/FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

// How often a waiting read or write looks whether the server stops.
constexpr int SliceMs = 50;

} // namespace

FakeConnection::FakeConnection(int socket, const std::atomic<bool>& stopping, std::atomic<int>& stalls)
    : m_socket(socket)
    , m_stopping(stopping)
    , m_stalls(stalls)
{
}

void FakeConnection::stall()
{
    // Counts a connection once, however often its handler trickles or goes silent, so the total is
    // of connections and not of calls.
    if (!m_stalled)
        ++m_stalls;
    m_stalled = true;
}

bool FakeConnection::waitFor(short event)
{
    while (!m_stopping.load()) {
        pollfd p{m_socket, event, 0};
        const int ready = ::poll(&p, 1, SliceMs);
        if (ready > 0)
            return true;
        // A timeout (0) or an interrupted poll goes round again; a hang-up counts as ready, and
        // the recv or send that follows reports it.
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool FakeConnection::read(char* into, std::size_t count)
{
    while (count > 0) {
        if (!waitFor(POLLIN))
            return false;
        const ssize_t n = ::recv(m_socket, into, count, 0);
        if (n <= 0)
            return false;
        into += n;
        count -= std::size_t(n);
    }
    return true;
}

bool FakeConnection::readBytes(QByteArray& into, std::size_t count)
{
    into.resize(qsizetype(count));
    return read(into.data(), count);
}

bool FakeConnection::write(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        if (!waitFor(POLLOUT))
            return false;
        // MSG_NOSIGNAL turns a write to a departed client into an error; otherwise SIGPIPE could
        // end the whole test process.
        const ssize_t n = ::send(m_socket, at, left, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
        left -= std::size_t(n);
    }
    return true;
}

bool FakeConnection::trickle(const QByteArray& bytes)
{
    stall();
    return writePaced(bytes, 1, TrickleMs);
}

bool FakeConnection::writePaced(const QByteArray& bytes, qsizetype chunk, int everyMs)
{
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        if (!write(bytes.mid(at, chunk)))
            return false;
        // The pause follows the last chunk too: three bytes trickled at 500 ms take about 1.5 s.
        // It is slept in slices of at most 50 ms to notice a stop.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(everyMs);
        while (std::chrono::steady_clock::now() < next) {
            if (m_stopping.load())
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(next - std::chrono::steady_clock::now(),
                                                                                       std::chrono::milliseconds(SliceMs)));
        }
    }
    return true;
}

void FakeConnection::ignoreEverything()
{
    stall();
    char sink[4096];
    while (waitFor(POLLIN) && ::recv(m_socket, sink, sizeof sink, 0) > 0) {
    }
}

FakeServer::FakeServer(std::function<void(FakeConnection&)> handler, const char* where)
    : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    // The port is still zero at bind, so the system picks a free one, which getsockname then
    // writes back into address.
    if (m_listener < 0 || ::inet_pton(AF_INET, where, &address.sin_addr) != 1
        || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("the fake server cannot listen on ") + where);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FakeServer::~FakeServer()
{
    m_stopping = true;
    // Once the acceptor has ended, no socket or thread can be added behind the cleanup below.
    m_acceptor.join();
    ::close(m_listener);
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_guard);
        for (const int s : m_sockets)
            ::shutdown(s, SHUT_RDWR);
        threads.swap(m_threads);
    }
    for (std::thread& t : threads)
        t.join();
    // Descriptors are closed only after the joins, so no handler can use a number the system has
    // since given to something else.
    for (const int s : m_sockets)
        ::close(s);
}

void FakeServer::acceptLoop()
{
    while (!m_stopping.load()) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, SliceMs) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Both counts rise before the thread starts, so its decrement cannot come first and take
        // m_open below zero.
        ++m_accepted;
        ++m_open;
        std::lock_guard<std::mutex> lock(m_guard);
        m_sockets.push_back(client);
        m_threads.emplace_back([this, client] {
            FakeConnection connection(client, m_stopping, m_stalls);
            m_handler(connection);
            // The client sees the end of the conversation as soon as the handler is done with it.
            ::shutdown(client, SHUT_RDWR);
            --m_open;
        });
    }
}

} // namespace testing_support

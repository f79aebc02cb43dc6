#include "sources/ConnectionInterrupt.h"

#include "sources/InterruptTarget.h"

#include <cerrno>
#include <cstdint>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sources {

ConnectionInterrupt::ConnectionInterrupt()
    : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ConnectionInterrupt::~ConnectionInterrupt()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

QString ConnectionInterrupt::stoppedText()
{
    return QStringLiteral("The read was stopped before its end.");
}

// The descriptor stays readable: nothing reads it.
void ConnectionInterrupt::wake()
{
    const std::uint64_t one = 1;
    if (m_wake < 0)
        return;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Under the lock: asks the server again and shuts the session's socket down.
void ConnectionInterrupt::cut() const
{
    m_target->request();
    // The session's thread closes the socket only after detach(), which waits for this lock.
    if (m_target->socket() >= 0)
        ::shutdown(m_target->socket(), SHUT_RDWR);
}

void ConnectionInterrupt::interrupt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_interrupted.exchange(true))
        return;
    wake();
    if (m_target)
        m_target->request();
}

void ConnectionInterrupt::sever()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_interrupted.exchange(true))
        wake();
    if (m_target)
        cut();
}

void ConnectionInterrupt::attach(std::shared_ptr<InterruptTarget> target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = std::move(target);
    // An interrupt that came while the session opened, before there was anything to stop.
    if (m_target && m_interrupted.load())
        cut();
}

void ConnectionInterrupt::detach()
{
    std::shared_ptr<InterruptTarget> target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        target.swap(m_target);
    }
    // Outside the lock: an interrupt meanwhile finds nothing left to stop, and never waits for the request.
    if (target)
        target->settle();
}

} // namespace sources

#include "sources/ConnectionInterrupt.h"

#include "sources/InterruptTarget.h"

#include <sys/socket.h>

namespace sources {

ConnectionInterrupt::ConnectionInterrupt() = default;

ConnectionInterrupt::~ConnectionInterrupt() = default;

QString ConnectionInterrupt::stoppedText()
{
    return QStringLiteral("The read was stopped before its end.");
}

void ConnectionInterrupt::interrupt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_interrupted.exchange(true))
        return;
    if (m_target)
        m_target->request();
}

void ConnectionInterrupt::sever()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted.store(true);
    if (!m_target)
        return;
    m_target->request();
    // The session's thread closes the socket only after detach(), which waits for this lock.
    if (m_target->socket() >= 0)
        ::shutdown(m_target->socket(), SHUT_RDWR);
}

void ConnectionInterrupt::attach(std::shared_ptr<InterruptTarget> target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = std::move(target);
}

void ConnectionInterrupt::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target.reset();
}

} // namespace sources

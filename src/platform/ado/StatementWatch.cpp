/*
 * Tells a watching thread whether the running statement's time is up.
 */
#include "platform/ado/StatementWatch.h"

namespace platform::ado {

bool StatementWatch::overdue() const
{
    // Read once, since ended() may zero it between the two tests.
    const qint64 deadline = m_deadline;
    return deadline != 0 && QDeadlineTimer::current().deadline() > deadline;
}

} // namespace platform::ado

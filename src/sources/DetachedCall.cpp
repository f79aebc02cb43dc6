/*
 * Holds the parts of a detached call that do not depend on its result type: the shared state, the
 * thread's start and the caller's timed wait. The worker sets the ended flag under the mutex and
 * writes to an event descriptor, on which the caller sleeps together with the interrupt's wake
 * descriptor. waitFor() does not say why it returned; run() reads the flag under the mutex and
 * either takes the outcome or marks the call abandoned and calls giveUp().
 */
#include "sources/DetachedCall.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sources {

DetachedCall::LeftBehind::LeftBehind(const QString& why)
    : OleDbError(ProviderFailure, why)
{
}

DetachedCall::Shared::Shared()
    : done(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

DetachedCall::Shared::~Shared()
{
    if (done >= 0)
        ::close(done);
}

void DetachedCall::Shared::finish()
{
    ended = true;
    const std::uint64_t one = 1;
    // Tried again only when a signal broke off the write; otherwise the caller could sleep on
    // until its deadline.
    while (::write(done, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool DetachedCall::ownThread(std::function<void()> job)
{
    try {
        std::thread(std::move(job)).detach();
        return true;
    } catch (const std::system_error&) {
        // No thread could be created; run() turns the false into the caller's noThread failure.
        return false;
    }
}

void DetachedCall::waitFor(const Shared& shared, const Wait& wait, const ConnectionInterrupt& interrupt)
{
    const QDeadlineTimer deadline = wait.seconds > 0 ? QDeadlineTimer(qint64(wait.seconds) * 1000) : QDeadlineTimer::Forever;
    QDeadlineTimer stopping = QDeadlineTimer::Forever;  // from the interrupt on, the time the call has to end
    pollfd waits[2] = {{shared.done, POLLIN, 0}, {interrupt.wakeDescriptor(), POLLIN, 0}};
    for (;;) {
        if (interrupt.interrupted() && stopping.isForever()) {
            // Set only once, so later rounds do not extend it. With stoppingMs 0 it has expired at
            // once and the check below returns.
            stopping = QDeadlineTimer(wait.stoppingMs);
            // The wake descriptor stays readable from now on: only the call's end is waited for.
            waits[1].fd = -1;
        }
        if (deadline.hasExpired() || stopping.hasExpired())
            return;
        // A remaining time of -1 means no limit, and poll() reads a negative time the same way.
        qint64 ms = qMin(deadline, stopping).remainingTime();
        // Without a wake descriptor the interrupt is looked at every 100 ms.
        if (waits[1].fd < 0 && stopping.isForever())
            ms = ms < 0 ? 100 : qMin<qint64>(ms, 100);
        if (::poll(waits, 2, int(qMin<qint64>(ms, INT_MAX))) > 0 && waits[0].revents != 0)
            return;
    }
}

void DetachedCall::giveUp(const Wait& wait, const ConnectionInterrupt& interrupt)
{
    if (!interrupt.interrupted())
        throw LeftBehind(wait.tooLong);
    throw LeftBehind(wait.stoppingMs > 0 && !wait.notStopped.isEmpty() ? wait.notStopped : ConnectionInterrupt::stoppedText());
}

} // namespace sources

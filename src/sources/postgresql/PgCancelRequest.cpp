#include "sources/postgresql/PgCancelRequest.h"

#include <libpq-fe.h>

#include <cerrno>
#include <climits>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sources::postgresql {

namespace {

// The child's exit statuses.
constexpr int Taken = 0;
constexpr int NotTaken = 1;

// Waits for the child to end, at most until the deadline: false when it has not.
bool awaitChild(pid_t child, const QDeadlineTimer& until)
{
    const int descriptor = int(syscall(SYS_pidfd_open, child, 0));
    if (descriptor < 0) {
        // A kernel without process descriptors: the child is looked at every few milliseconds.
        int status = 0;
        while (waitpid(child, &status, WNOHANG | WNOWAIT) == 0 && !until.hasExpired())
            poll(nullptr, 0, 10);
        return waitpid(child, &status, WNOHANG | WNOWAIT) == child;
    }
    pollfd p{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&p, 1, int(qBound(qint64(0), until.remainingTime(), qint64(INT_MAX))));
    } while (ready < 0 && errno == EINTR);
    ::close(descriptor);
    return ready > 0;
}

} // namespace

PgCancelRequest::PgCancelRequest(pg_conn* connection)
    : m_cancel(connection ? PQgetCancel(connection) : nullptr)
{
}

PgCancelRequest::~PgCancelRequest()
{
    finish();
    if (m_cancel)
        PQfreeCancel(m_cancel);
}

void PgCancelRequest::send()
{
    if (m_sent || !m_cancel)
        return;
    m_sent = true;
    m_until = QDeadlineTimer(qint64(Seconds) * 1000);
    const pid_t child = fork();
    if (child != 0) {
        m_child = child;  // -1 when no process could be made: the caller's sever() remains
        return;
    }
    // The child: nothing but calls that are safe after a fork of a program with threads. It keeps none of the
    // program's descriptors.
    syscall(SYS_close_range, 3U, ~0U, 0U);
    char error[256];
    _exit(PQcancel(m_cancel, error, int(sizeof error)) ? Taken : NotTaken);
}

bool PgCancelRequest::finish()
{
    if (m_child <= 0)
        return false;
    if (!awaitChild(m_child, m_until))
        kill(m_child, SIGKILL);
    int status = 0;
    pid_t ended = -1;
    do {
        ended = waitpid(m_child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    m_child = -1;
    return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == Taken;
}

} // namespace sources::postgresql

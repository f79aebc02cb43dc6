#include "sources/odbc/OdbcThread.h"

#include "sources/Session.h"
#include "sources/WireLimits.h"
#include "sources/odbc/OdbcCancel.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlResult>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <sched.h>
#include <sql.h>
#include <unistd.h>

namespace sources::odbc {

namespace {

// The calling thread's working directory becomes a folder of its own, made and removed at once: a file opened by a
// relative path is found in no folder, and none can be made in one that is gone. False where the system does not
// let the thread have a working directory of its own, or the folder cannot be made and removed.
bool enterFolderOfItsOwn()
{
    if (::unshare(CLONE_FS) != 0)
        return false;
    QByteArray folder = QDir(QDir::tempPath()).filePath(QStringLiteral("lumetra-odbc-XXXXXX")).toLocal8Bit();
    if (!::mkdtemp(folder.data()))
        return false;
    const bool entered = ::chdir(folder.constData()) == 0;
    return ::rmdir(folder.constData()) == 0 && entered;
}

QString givenUp(const QString& why) { return why + QStringLiteral(" The connection to it was given up."); }

// The statements once the driver's cancel no longer uses them, then the connection.
void closeLine(OdbcLine& line, OdbcCancel& cancel)
{
    for (const auto& [key, statement] : line.statements)
        cancel.release(OdbcLine::handle(statement->result()->handle()));
    line.statements.clear();
    if (line.driver) {
        line.driver->close();
        delete line.driver;
        line.driver = nullptr;
    }
}

} // namespace

void* OdbcLine::handle(const QVariant& h)
{
    return h.isValid() && h.metaType() == QMetaType::fromType<SQLHANDLE>() ? *static_cast<const SQLHANDLE*>(h.constData())
                                                                            : nullptr;
}

struct OdbcThread::Control {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool leaving = false;
    OdbcLine line;
    std::shared_ptr<OdbcCancel> cancel;

    // The thread's life: the jobs in order until the connection is left, then its close.
    void loop();
};

void OdbcThread::Control::loop()
{
    line.ownFolder = enterFolderOfItsOwn();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return leaving || !jobs.empty(); });
        if (leaving)
            break;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
    // Jobs posted before the connection was left: nobody waits for them.
    std::deque<std::function<void()>> dropped;
    dropped.swap(jobs);
    lock.unlock();
    dropped.clear();
    closeLine(line, *cancel);
}

OdbcThread::OdbcThread(const Session& session, std::shared_ptr<OdbcCancel> cancel)
    : m_session(session)
    , m_interrupt(session.interrupt())
    , m_control(std::make_shared<Control>())
{
    m_control->cancel = std::move(cancel);
    try {
        std::thread([control = m_control] { control->loop(); }).detach();
    } catch (const std::system_error&) {
        throw OleDbError(OleDbError::ProviderFailure, noThread());
    }
}

OdbcThread::~OdbcThread()
{
    {
        std::lock_guard<std::mutex> lock(m_control->mutex);
        m_control->leaving = true;
    }
    m_control->wake.notify_all();
}

OdbcLine& OdbcThread::lineOf(const std::shared_ptr<Control>& control) { return control->line; }

QString OdbcThread::noThread() { return QStringLiteral("The connection cannot be used: the system has no thread to spare."); }

bool OdbcThread::post(std::function<void()> job) const
{
    {
        std::lock_guard<std::mutex> lock(m_control->mutex);
        if (m_control->leaving)
            return false;
        m_control->jobs.push_back(std::move(job));
    }
    m_control->wake.notify_all();
    return true;
}

void OdbcThread::leave(const QString& why)
{
    m_left = why.isEmpty() ? givenUp(QStringLiteral("The server did not answer.")) : why;
    {
        std::lock_guard<std::mutex> lock(m_control->mutex);
        m_control->leaving = true;
    }
    m_control->wake.notify_all();
}

void OdbcThread::close()
{
    if (isLeft())
        return;
    try {
        call<bool>(Step::Reply, [cancel = m_control->cancel](OdbcLine& line) {
            closeLine(line, *cancel);
            return true;
        });
    } catch (...) {
        // A close that did not end in time has left the connection, which its thread closes when it can.
    }
}

DetachedCall::Wait OdbcThread::waitFor(Step step) const
{
    const int statement = m_session.commandTimeout();
    DetachedCall::Wait wait;
    switch (step) {
    case Step::Connect:
        // Nothing stops a driver's connect: the wait ends at the interrupt.
        wait.seconds = m_session.limits().connectSeconds;
        wait.tooLong = WireLimits::connectTooLong(wait.seconds);
        return wait;
    case Step::Reply: wait.seconds = m_session.limits().replySeconds; break;
    // A statement with a time limit is stopped by the driver at that limit, which the server must acknowledge.
    case Step::Reading: wait.seconds = statement > 0 ? statement + StopSeconds : m_session.limits().replySeconds; break;
    case Step::Rows: wait.seconds = statement > 0 ? statement + StopSeconds : 0; break;
    }
    wait.tooLong = step != Step::Reply && statement > 0
        ? givenUp(QStringLiteral("The statement ran past its time limit of %1 s, and the server did not end it within %2 s.")
                      .arg(statement)
                      .arg(StopSeconds))
        : givenUp(WireLimits::noAnswer(wait.seconds));
    wait.stoppingMs = StopSeconds * 1000;
    wait.notStopped = givenUp(QStringLiteral("The read was stopped, and the server did not end its work within %1 s.")
                                  .arg(StopSeconds));
    return wait;
}

} // namespace sources::odbc

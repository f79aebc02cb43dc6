#include "sources/odbc/OdbcConnectAttempt.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/WireLimits.h"

#include <QDeadlineTimer>
#include <QPluginLoader>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sources::odbc {

namespace {

// What the session and its attempt share: the attempt's result, or the session's word that it no longer waits.
struct Attempt {
    Attempt()
        : done(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~Attempt()
    {
        if (done >= 0)
            ::close(done);
    }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    std::mutex mutex;
    bool ended = false;      // the attempt has its result
    bool abandoned = false;  // the session no longer waits for it
    QSqlDriver* driver = nullptr;
    int done;                // polls readable once the attempt has its result
};

// Qt's ODBC driver, made on the calling thread: the plugin's own factory, since QSqlDatabase would make it on the
// thread that registers the connection.
QSqlDriver* newOdbcDriver()
{
    static QPluginLoader loader(QStringLiteral("sqldrivers/qsqlodbc"));
    auto* plugin = qobject_cast<QSqlDriverPlugin*>(loader.instance());
    return plugin ? plugin->create(QStringLiteral("QODBC")) : nullptr;
}

void connectOn(const std::shared_ptr<Attempt>& attempt, const QString& text, const QString& options, QThread* session)
{
    QSqlDriver* driver = newOdbcDriver();
    if (driver && !driver->open(text, QString(), QString(), QString(), -1, options))
        driver->close();
    std::unique_lock<std::mutex> lock(attempt->mutex);
    if (attempt->abandoned) {
        lock.unlock();
        delete driver;
        return;
    }
    if (driver)
        driver->moveToThread(session);
    attempt->driver = driver;
    attempt->ended = true;
    const std::uint64_t one = 1;
    while (::write(attempt->done, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

} // namespace

QSqlDriver* OdbcConnectAttempt::open(const QString& text, const QString& options, int seconds,
                                     const ConnectionInterrupt& interrupt)
{
    const auto attempt = std::make_shared<Attempt>();
    try {
        std::thread(connectOn, attempt, text, options, QThread::currentThread()).detach();
    } catch (const std::system_error&) {
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The connection cannot be opened: the system has no thread to spare."));
    }
    const int limit = seconds > 0 ? seconds : 60;
    const QDeadlineTimer deadline(qint64(limit) * 1000);
    pollfd p[2] = {{attempt->done, POLLIN, 0}, {interrupt.wakeDescriptor(), POLLIN, 0}};
    while (!interrupt.interrupted() && !deadline.hasExpired()) {
        if (::poll(p, 2, int(qBound(qint64(0), deadline.remainingTime(), qint64(INT_MAX)))) > 0 && p[0].revents != 0)
            break;
    }
    std::lock_guard<std::mutex> lock(attempt->mutex);
    if (!attempt->ended) {
        attempt->abandoned = true;
        throw OleDbError(OleDbError::ProviderFailure,
                         interrupt.interrupted() ? ConnectionInterrupt::stoppedText() : WireLimits::connectTooLong(limit));
    }
    if (!attempt->driver)
        throw OleDbError(OleDbError::ProviderNotFound, QStringLiteral("The database driver QODBC is not installed on this computer."));
    return attempt->driver;
}

} // namespace sources::odbc

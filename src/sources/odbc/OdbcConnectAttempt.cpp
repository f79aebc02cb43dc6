/*
 * Opens a Qt ODBC driver through DetachedCall, which gets three steps: one makes and opens the
 * driver, one moves it to the session's thread, and one deletes it.
 */
#include "sources/odbc/OdbcConnectAttempt.h"

#include "sources/DetachedCall.h"
#include "sources/OleDbError.h"
#include "sources/WireLimits.h"

#include <QPluginLoader>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QThread>

namespace sources::odbc {

namespace {

// Qt's ODBC driver, made on the calling thread: the plugin's own factory, since QSqlDatabase would make it on the
// thread that registers the connection.
QSqlDriver* newOdbcDriver()
{
    // If the plugin cannot be loaded, instance() is null, and the null returned here becomes
    // ProviderNotFound in open().
    static QPluginLoader loader(QStringLiteral("sqldrivers/qsqlodbc"));
    auto* plugin = qobject_cast<QSqlDriverPlugin*>(loader.instance());
    return plugin ? plugin->create(QStringLiteral("QODBC")) : nullptr;
}

} // namespace

QSqlDriver* OdbcConnectAttempt::open(const QString& text, const QString& options, int seconds,
                                     const ConnectionInterrupt& interrupt)
{
    // Taken before the call, since inside the steps currentThread() could name another thread.
    QThread* session = QThread::currentThread();
    DetachedCall::Wait wait;
    wait.seconds = seconds > 0 ? seconds : 60;
    wait.tooLong = WireLimits::connectTooLong(wait.seconds);
    QSqlDriver* driver = DetachedCall::run<QSqlDriver*>(
        [text, options] {
            // The texts are captured by value because this step may still be running after open()
            // has given up and returned.
            QSqlDriver* opened = newOdbcDriver();
            if (opened && !opened->open(text, QString(), QString(), QString(), -1, options))
                opened->close();
            return opened;
        },
        [session](QSqlDriver*& opened) {
            // Qt lets an object be moved only from the thread it lives in, so this has to run
            // where the driver was made.
            if (opened)
                opened->moveToThread(session);
        },
        [](QSqlDriver*& opened) { delete opened; }, wait, interrupt,
        QStringLiteral("The connection cannot be opened: the system has no thread to spare."));
    if (!driver)
        throw OleDbError(OleDbError::ProviderNotFound, QStringLiteral("The database driver QODBC is not installed on this computer."));
    return driver;
}

} // namespace sources::odbc

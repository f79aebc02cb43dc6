#pragma once

#include "sources/DetachedCall.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class QSqlDriver;

namespace sources {
class Session;
}

namespace sources::odbc {

class OdbcCancel;

// What the calls on an ODBC connection's thread find there, which nothing else touches: Qt's ODBC driver of the
// connection, made on the thread (null until it opens), and the statements it runs, by their keys.
struct OdbcLine {
    QSqlDriver* driver = nullptr;
    std::map<quint64, std::unique_ptr<QSqlQuery>> statements;
    quint64 lastKey = 0;
    // The thread works in a folder of its own (OdbcThread).
    bool ownFolder = false;

    // The ODBC handle a Qt driver or result gives, or null.
    static void* handle(const QVariant& qtHandle);
};

// The thread of one ODBC connection. The connection opens there, and every call that waits on its server runs there
// in order while the session waits for it as for a DetachedCall: until the call returns, its time is up, or the
// session is interrupted and the call has had a second more to end (the driver's own cancel may stop a statement).
// A call not waited for to its end leaves the connection behind: the thread closes it once that call returns and
// then ends, and every later call fails at once. The thread's working directory is a folder of its own that no
// longer exists, so that what a driver would open or make by a relative path lands in none of the user's folders.
class OdbcThread {
public:
    // What a call waits on: the connection's opening (nothing stops it but its own time), a reply to a step (the
    // set-up, a transaction's begin or end, a listing, a statement's close, the disconnect), the server's reading of
    // a statement, and a statement's rows (its run and each batch of them).
    enum class Step { Connect, Reply, Reading, Rows };
    // How long a server has to end its work once the driver asked it to stop.
    static constexpr int StopSeconds = 1;

    // The thread starts; the times are the session's. Throws OleDbError when no thread can start.
    OdbcThread(const Session& session, std::shared_ptr<OdbcCancel> cancel);
    // Leaves the connection, closed by then or not: the thread closes what is left once the call under way, if any,
    // returns.
    ~OdbcThread();
    OdbcThread(const OdbcThread&) = delete;
    OdbcThread& operator=(const OdbcThread&) = delete;

    // Runs work(line) on the thread and returns what it returns, or throws what it throws. Throws OleDbError once the
    // connection was left, and when the wait for this step ends first, which leaves it.
    template <typename T, typename Work>
    T call(Step step, Work work);
    // Closes the connection and its statements on the thread; never throws (a close that does not end in time leaves
    // the connection).
    void close();
    bool isLeft() const { return !m_left.isEmpty(); }

private:
    struct Control;

    // On the thread alone.
    static OdbcLine& lineOf(const std::shared_ptr<Control>& control);
    static QString noThread();
    DetachedCall::Wait waitFor(Step step) const;
    bool post(std::function<void()> job) const;
    void leave(const QString& why);

    const Session& m_session;
    const ConnectionInterrupt& m_interrupt;
    std::shared_ptr<Control> m_control;
    QString m_left;  // why the connection was left behind; empty while it is not
};

template <typename T, typename Work>
T OdbcThread::call(Step step, Work work)
{
    if (isLeft())
        throw OleDbError(OleDbError::ProviderFailure, m_left);
    const auto nothing = [](T&) {};
    try {
        return DetachedCall::run<T>([work = std::move(work), control = m_control]() mutable { return work(lineOf(control)); },
                                    nothing, nothing, waitFor(step), m_interrupt, noThread(),
                                    [this](std::function<void()> job) { return post(std::move(job)); });
    } catch (const DetachedCall::LeftBehind& e) {
        leave(e.description());
        throw;
    }
}

} // namespace sources::odbc

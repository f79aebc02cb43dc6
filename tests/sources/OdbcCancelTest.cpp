#include "common/FakeMariaDb.h"
#include "common/FakeTds.h"
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "common/WaitUntil.h"
#include "pivot/CubeFetcher.h"
#include "platform/RuntimeError.h"
#include "sources/Connection.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"
#include "sources/RowStream.h"
#include "sources/odbc/OdbcCancel.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <sql.h>
#include <sqlext.h>

using sources::Connection;
using sources::ConnectionInterrupt;
using sources::OleDbError;
using testing_support::FakeMariaDb;
using testing_support::FakeTds;
using testing_support::waitUntil;

namespace {

// FreeTDS against a server that takes the connection and never says a word, which the driver waits on until its own
// login time: Cancel ends the attempt within 2 s, and the attempt left behind closes its connection once the driver
// gives up.
TEST(OdbcConnect, CancelEndsTheAttemptWithin2s)
{
    FakeMariaDb silent(FakeMariaDb::Misbehaviour::SilentAtLogin);  // silent in every protocol
    Connection c;
    c.setConnectionTimeout(4);
    QElapsedTimer sinceCancel;
    std::thread cancel([&] {
        waitUntil([&] { return silent.stalls() > 0; }, 10000);
        sinceCancel.start();
        c.interrupter()->interrupt();
    });
    QString failure;
    try {
        c.open(QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,%1;User ID=u;Password=p").arg(silent.port()));
    } catch (const OleDbError& e) {
        failure = e.description();
    }
    const qint64 ranOn = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    cancel.join();
    EXPECT_EQ(failure, ConnectionInterrupt::stoppedText());
    EXPECT_GE(ranOn, 0) << "the attempt ended before Cancel";
    EXPECT_LT(ranOn, 2000);
    EXPECT_TRUE(waitUntil([&] { return silent.openConnections() == 0; }, 20000)) << "the attempt left behind stays connected";
}

// A statement handle of PostgreSQL's ODBC driver on the real server, connected and freed by this.
class OdbcStatement {
public:
    explicit OdbcStatement(const testing_support::Server& s)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const QByteArray text = QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;UID=%4;PWD=%5")
                                    .arg(s.host)
                                    .arg(s.port)
                                    .arg(s.database, s.user, s.password)
                                    .toUtf8();
        m_connected = SQL_SUCCEEDED(SQLDriverConnect(m_dbc, nullptr, (SQLCHAR*)text.constData(), SQL_NTS, nullptr, 0,
                                                     nullptr, SQL_DRIVER_NOPROMPT));
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
    }
    ~OdbcStatement()
    {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    bool connected() const { return m_connected; }
    SQLHSTMT handle() const { return m_stmt; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_connected = false;
};

// The request to stop an ODBC session's statement is the driver's own cancel: a statement that would run for 30 s
// ends at once; once asked, no further statement of the session runs.
TEST(OdbcCancel, TheDriversCancelStopsTheRunningStatement)
{
    LUMETRA_NEED_SERVER("PG");
    OdbcStatement statement(testing_support::Server::named(QStringLiteral("PG")));
    ASSERT_TRUE(statement.connected());
    sources::odbc::OdbcCancel cancel;
    ASSERT_TRUE(cancel.run(statement.handle()));
    std::atomic<bool> started{false};
    auto running = std::async(std::launch::async, [&] {
        started = true;
        return SQLExecDirect(statement.handle(), (SQLCHAR*)"SELECT pg_sleep(30)", SQL_NTS);
    });
    waitUntil([&] { return started.load(); }, 5000);
    QThread::msleep(300);
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    cancel.request();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the statement ran on";
    EXPECT_EQ(running.get(), SQL_ERROR);
    EXPECT_LT(sinceCancel.elapsed(), 2000);
    cancel.release(statement.handle());
    EXPECT_FALSE(cancel.run(statement.handle()));
}

// A read on a thread of its own, which owns its connection and everything else the read uses: a read that never ends
// is left running rather than holding the test.
class LoneRead {
public:
    // read: what runs with the connection, which has a connection time of 5 s and the given statement time limit.
    LoneRead(int commandTimeout, std::function<void(Connection&)> read)
        : m_shared(std::make_shared<Shared>())
    {
        std::thread([shared = m_shared, commandTimeout, read = std::move(read)] {
            QString failure;
            {
                Connection c;
                c.setConnectionTimeout(5);
                c.setCommandTimeout(commandTimeout);
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    shared->interrupt = c.interrupter();
                }
                try {
                    read(c);
                } catch (const platform::RuntimeError& e) {
                    failure = e.description();
                }
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->ended = std::chrono::steady_clock::now();
            shared->failure = failure;
            shared->wake.notify_all();
        }).detach();
    }

    // Stops the read as Cancel does, from now on.
    void cancel()
    {
        m_from = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->interrupt->interrupt();
    }
    // Milliseconds from the start of the read, or from its Cancel, to its end: -1 when it has not ended within ms.
    qint64 endsWithin(qint64 ms)
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->wake.wait_until(lock, m_from + std::chrono::milliseconds(ms), [&] { return m_shared->ended.has_value(); });
        if (!m_shared->ended)
            return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(*m_shared->ended - m_from).count();
    }
    QString failure() const
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        return m_shared->failure;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::shared_ptr<sources::ConnectionInterrupt> interrupt;
        std::optional<std::chrono::steady_clock::time_point> ended;
        QString failure;
    };
    std::shared_ptr<Shared> m_shared;
    std::chrono::steady_clock::time_point m_from = std::chrono::steady_clock::now();
};

// What a variable load does with its connection: one row of the statement.
void loadOneRow(Connection& c, const QString& text)
{
    c.open(text);
    c.execute(QStringLiteral("SELECT v FROM lumetra_fake"), 1)->readAll();
}

// A batch build's fetch of the statement's rows within a time limit.
void buildWithin(int seconds, const QString& text)
{
    pivot::CubeFetcher::Request request;
    request.connectText = text;
    request.recordSource = QStringLiteral("SELECT v FROM lumetra_fake");
    request.fields = {pivot::CubeFetcher::Source{QStringLiteral("v"), true}};
    request.timeoutSeconds = seconds;
    pivot::CubeFetcher::run(request, {});
}

// Servers that take an ODBC connection and then hold it: one that logs the client in and answers nothing more (its
// first request is the transaction's), and one that answers everything but the run of the statement and never
// acknowledges the driver's cancel of it.
const FakeTds::Misbehaviour Holding[] = {FakeTds::Misbehaviour::SilentAfterLogin, FakeTds::Misbehaviour::SilentOnRows};

// Cancel ends the read within 2 s wherever the server holds it, the connection left behind, and says why.
TEST(OdbcWaits, CancelEndsTheReadWithin2s)
{
    for (const FakeTds::Misbehaviour holding : Holding) {
        SCOPED_TRACE(int(holding));
        FakeTds server(holding);
        LoneRead read(0, [text = server.connectionText()](Connection& c) { loadOneRow(c, text); });
        ASSERT_TRUE(waitUntil([&] { return server.stalls() > 0; }, 10000)) << "the server was never reached";
        read.cancel();
        const qint64 took = read.endsWithin(10000);
        EXPECT_GE(took, 0) << "the read did not end";
        EXPECT_LT(took, 2000);
        if (holding == FakeTds::Misbehaviour::SilentOnRows) {
            EXPECT_TRUE(read.failure().contains(QLatin1String("did not end its work within 1 s"))) << read.failure().toStdString();
        }
    }
}

// Without Cancel, the read ends at its time limit: a reply to a step waits at most the statement's limit and 5 s
// more, a statement at most its limit, at which the driver stops it, and a second more.
TEST(OdbcWaits, TheTimeLimitEndsTheRead)
{
    struct Case {
        FakeTds::Misbehaviour holding;
        qint64 limitMs;
        const char* why;
    };
    const Case cases[] = {
        {FakeTds::Misbehaviour::SilentAfterLogin, 7000, "did not answer within 7 s"},
        {FakeTds::Misbehaviour::SilentOnRows, 3000, "past its time limit of 2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FakeTds server(c.holding);
        LoneRead read(2, [text = server.connectionText()](Connection& connection) { loadOneRow(connection, text); });
        const qint64 took = read.endsWithin(c.limitMs + 10000);
        EXPECT_GE(took, 0) << "the read did not end";
        EXPECT_LT(took, c.limitMs + 1500);
        EXPECT_TRUE(read.failure().contains(QLatin1String(c.why))) << read.failure().toStdString();
        EXPECT_TRUE(read.failure().contains(QLatin1String("given up"))) << read.failure().toStdString();
    }
}

// A batch build's time limit ends its read wherever the server holds it.
TEST(OdbcWaits, ABatchBuildEndsWithinItsLimit)
{
    for (const FakeTds::Misbehaviour holding : Holding) {
        SCOPED_TRACE(int(holding));
        FakeTds server(holding);
        LoneRead read(0, [text = server.connectionText()](Connection&) { buildWithin(3, text); });
        const qint64 took = read.endsWithin(20000);
        EXPECT_GE(took, 0) << "the build did not end";
        EXPECT_LT(took, 5000);
        EXPECT_EQ(read.failure(), pivot::CubeFetcher::timeLimitText(3));
    }
}

// A server that answers is read in full through the connection's thread: the rows of a statement, as many as asked
// for, in bulk and by the cube fetch; the connection closes with the read.
TEST(OdbcRead, AServerThatAnswersIsReadInFull)
{
    FakeTds server(FakeTds::Misbehaviour::None);
    const QString statement = QStringLiteral("SELECT v FROM lumetra_fake");
    {
        Connection c;
        c.setConnectionTimeout(5);
        c.setCommandTimeout(5);
        c.open(server.connectionText());
        const auto rows = c.execute(statement)->readAll();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0][0].toDouble(), FakeTds::Values[0]);
        EXPECT_EQ(rows[1][0].toDouble(), FakeTds::Values[1]);
        EXPECT_EQ(c.execute(statement, 1)->readAll().size(), 1);
        auto stream = c.stream(statement);
        ASSERT_EQ(stream->fields().size(), 1);
        EXPECT_EQ(stream->fields()[0].name, QStringLiteral("v"));
        QList<double> streamed;
        while (stream->next())
            streamed.append(stream->value(0).toDouble());
        EXPECT_EQ(streamed, (QList<double>{FakeTds::Values[0], FakeTds::Values[1]}));
    }
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 10000)) << "the connection stays open";
    EXPECT_EQ(server.passwords(), QStringList{QStringLiteral("fake")});
    pivot::CubeFetcher::Request request;
    request.connectText = server.connectionText();
    request.recordSource = statement;
    request.fields = {pivot::CubeFetcher::Source{QStringLiteral("v"), true}};
    const std::shared_ptr<pivot::CubeData> data = pivot::CubeFetcher::run(request, {});
    ASSERT_TRUE(data);
    EXPECT_EQ(data->rows, 2u);
}

} // namespace

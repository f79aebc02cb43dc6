#include "common/FakeMariaDb.h"
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "common/WaitUntil.h"
#include "sources/Connection.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/odbc/OdbcCancel.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <sql.h>
#include <sqlext.h>

using sources::Connection;
using sources::ConnectionInterrupt;
using sources::OleDbError;
using testing_support::FakeMariaDb;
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
    cancel.forget();
    EXPECT_FALSE(cancel.run(statement.handle()));
}

} // namespace

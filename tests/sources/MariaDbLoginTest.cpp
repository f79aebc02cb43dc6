#include "common/ChildProcess.h"
#include "common/FakeMariaDb.h"
#include "common/OpenStandardInput.h"
#include "common/WaitUntil.h"
#include "sources/Connection.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/HostLookup.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <thread>


using sources::Connection;
using sources::ConnectionInterrupt;
using sources::OleDbError;
using testing_support::FakeMariaDb;
using testing_support::OpenStandardInput;

namespace {

using My = FakeMariaDb::Misbehaviour;

// Runs `work` on a thread of its own (a connection belongs to the thread that opens it) and waits for it at most
// `ms`: false when it had not ended by then, after the standard input was answered so that it could.
bool endsWithin(const std::function<void()>& work, int ms, OpenStandardInput& input)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool ended = done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    if (!ended)
        input.answer();
    thread.join();
    return ended;
}

// The error of opening `text` and reading the fake's table, empty when both went through.
QString loginFailure(const QString& text)
{
    try {
        Connection c;
        c.setConnectionTimeout(5);
        c.open(text);
        EXPECT_EQ(c.execute(QStringLiteral("SELECT v FROM lumetra_fake"))->readAll().size(), 1);
    } catch (const OleDbError& e) {
        return e.description();
    }
    return QString();
}

struct Login {
    const char* name;
    My server;
    const char* password;
    bool refused;
};

void PrintTo(const Login& l, std::ostream* out) { *out << l.name; }

const Login kLogins[] = {
    {"NativePassword", My::None, "own", false},
    {"Ed25519", My::Ed25519, "own", false},
    // Without TLS caching SHA-2's full login sends the password encrypted with the key the server gives: refused
    // before the fast login too, as the client cannot know which of the two the server will ask for.
    {"CachingSha2", My::CachingSha2, "own", true},
    {"CachingSha2FullLogin", My::CachingSha2FullLogin, "own", true},
    {"ClearPassword", My::CleartextPassword, "own", true},
    {"DialogWithPassword", My::DialogPassword, "own", true},
    {"DialogWithoutPassword", My::DialogPassword, "", true},
};

class MariaDbLogin : public ::testing::TestWithParam<Login> {};

// A server may ask the client to log in with any plugin the client library has. Only the two that prove the
// password without sending it or a key to it log in; a server that asks for another is refused at once, with a
// message: the password never goes out, in clear (PAM's cleartext exchange without TLS, the "dialog" plugin, which
// sends it as an answer) or encrypted with a key the server gives (caching SHA-2's full login without TLS), and the
// dialog plugin never waits on the program's standard input, here an open pipe.
TEST_P(MariaDbLogin, OnlyThePluginsThatKeepThePasswordLogIn)
{
    const Login& login = GetParam();
    FakeMariaDb my(login.server);
    OpenStandardInput input;
    QString failure;
    const QString text = my.connectionText(QStringLiteral("User ID=lumetra;Password=%1").arg(QLatin1String(login.password)));
    ASSERT_TRUE(endsWithin([&] { failure = loginFailure(text); }, 10000, input))
        << "the login waited on the standard input";
    if (login.refused) {
        EXPECT_TRUE(failure.contains(QLatin1String("login method"))) << failure.toStdString();
    } else {
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    EXPECT_FALSE(my.passwords().contains(QStringLiteral("own"))) << "the password went out";
}

INSTANTIATE_TEST_SUITE_P(Plugins, MariaDbLogin, ::testing::ValuesIn(kLogins),
                         [](const ::testing::TestParamInfo<Login>& info) { return std::string(info.param.name); });

class MariaDbStopRequest : public ::testing::TestWithParam<My> {};

// The request to stop a statement goes over a connection of its own, which a server may hold (never greet it),
// switch to the dialog plugin or ask for caching SHA-2's full login: none holds the stopped read past 2 s after
// Cancel (the read is cut off after a second, as the cube build does), the request never waits on the standard
// input, and the password never goes out.
TEST_P(MariaDbStopRequest, EndsWithin2sWhateverTheServerDoesWithIt)
{
    FakeMariaDb my(GetParam());
    OpenStandardInput input;
    std::promise<std::shared_ptr<ConnectionInterrupt>> interrupter;
    std::future<std::shared_ptr<ConnectionInterrupt>> stopper = interrupter.get_future();
    QElapsedTimer sinceCancel;
    qint64 ranOn = -1;
    const auto read = [&] {
        Connection c;
        c.setConnectionTimeout(5);
        interrupter.set_value(c.interrupter());
        try {
            c.open(my.connectionText(QStringLiteral("User ID=lumetra;Password=own")));
            c.execute(QStringLiteral("SELECT v FROM lumetra_fake"));
            ADD_FAILURE() << "the read ended without its rows";
        } catch (const OleDbError&) {
        }
        c.close();
        ranOn = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    };
    const auto cancel = [&] {
        const std::shared_ptr<ConnectionInterrupt> interrupt = stopper.get();
        testing_support::waitUntil([&] { return my.stalls() > 0; }, 10000);
        sinceCancel.start();
        interrupt->interrupt();
        QThread::msleep(1000);
        interrupt->sever();
    };
    std::thread canceller(cancel);
    const bool ended = endsWithin(read, 15000, input);
    canceller.join();
    ASSERT_TRUE(ended) << "the stop request waited on the standard input";
    std::cout << "the read ended " << ranOn << " ms after Cancel" << std::endl;
    EXPECT_GE(ranOn, 0);
    EXPECT_LT(ranOn, 2000);
    EXPECT_FALSE(my.passwords().contains(QStringLiteral("own"))) << "the password went out";
}

INSTANTIATE_TEST_SUITE_P(Servers, MariaDbStopRequest,
                         ::testing::Values(My::SilentOnStopRequest, My::DialogOnStopRequest, My::FullLoginOnStopRequest),
                         [](const ::testing::TestParamInfo<My>& info) {
                             switch (info.param) {
                             case My::SilentOnStopRequest: return std::string("Silent");
                             case My::DialogOnStopRequest: return std::string("Dialog");
                             default: return std::string("FullLogin");
                             }
                         });

// In a file system of its own whose /etc/hosts gives lumetra-two.test two addresses: a fake server listens on the
// last of them alone, and the source reaches it through the name.
const testing_support::ChildRoutine readThroughTheLastAddress("readThroughTheLastAddress", [](const QStringList&) {
    const ConnectionInterrupt interrupt;
    const QStringList addresses = sources::HostLookup::addresses(QStringLiteral("lumetra-two.test"), 5, interrupt);
    if (addresses.size() != 2) {
        std::cerr << "lumetra-two.test has " << addresses.size() << " addresses" << std::endl;
        return 2;
    }
    FakeMariaDb my(My::None, addresses.constLast().toLatin1().constData());
    const QString failure =
        loginFailure(QStringLiteral("Provider=QMARIADB;Server=lumetra-two.test;Port=%1;User ID=lumetra").arg(my.port()));
    std::cerr << failure.toStdString() << std::endl;
    return failure.isEmpty() && my.connections() == 1 ? 0 : 1;
});

// A server's name may have several addresses, of which the first does not listen: MariaDB tries each in turn, as
// PostgreSQL's client does.
TEST(MariaDbAddresses, EveryAddressOfTheServersNameIsTried)
{
    QTemporaryDir folder;
    const QString hosts = folder.filePath(QStringLiteral("hosts"));
    QFile file(hosts);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("127.0.0.2 lumetra-two.test\n127.0.0.3 lumetra-two.test\n");
    file.close();
    const QStringList launcher = {QStringLiteral("unshare"), QStringLiteral("-rm"), QStringLiteral("sh"),
                                  QStringLiteral("-c"),
                                  QStringLiteral("mount --bind \"$1\" /etc/hosts && shift && exec \"$@\""),
                                  QStringLiteral("sh"), hosts};
    const std::unique_ptr<QProcess> child =
        testing_support::startChildUnder(launcher, QStringLiteral("readThroughTheLastAddress"));
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0) << "unshare -rm must be allowed; 2: the name does not have its two addresses";
}

// A server that ends the session while the program lists its tables: the listing fails and says why, rather than
// finding no table.
TEST(MariaDbListing, AListingThatFailsSaysWhy)
{
    FakeMariaDb my(My::EndsOnListing);
    Connection c;
    c.setConnectionTimeout(5);
    c.open(my.connectionText());
    try {
        const QList<sources::TableEntry> tables = c.tables();
        ADD_FAILURE() << "the listing found " << tables.size() << " tables";
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
        EXPECT_FALSE(e.description().trimmed().isEmpty());
        std::cout << e.description().toStdString() << std::endl;
    }
}

} // namespace

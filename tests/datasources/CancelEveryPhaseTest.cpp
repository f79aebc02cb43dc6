#include "common/ChildProcess.h"
#include "common/FakeMariaDb.h"
#include "common/FakePostgres.h"
#include "common/WaitUntil.h"
#include "pivot/CubeFetcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <variant>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testing_support::FakeMariaDb;
using testing_support::FakePostgres;
using testing_support::waitUntil;

namespace {

using Pg = FakePostgres::Misbehaviour;
using My = FakeMariaDb::Misbehaviour;

// A SQLite file that another process holds locked for writing.
struct LockedFile {};

// A server whose name the system looks up at a name server that takes the query and never answers.
struct SilentNameServer {
    const char* provider;
};

// One phase of a build in which the user cancels it: a server that stops answering there (or a locked file), and
// whether the server is asked to stop the session's statement (there is one from the session's set-up on).
// Whether the server is asked to stop a statement. A Cancel during the set-up may come while libpq still reads the
// login's last answer, before there is a statement to stop; the connection is cut either way.
enum class StopRequest { None, Sent, EitherWay };

struct Phase {
    const char* name;
    std::variant<Pg, My, LockedFile, SilentNameServer> source;
    StopRequest stop;
};

void PrintTo(const Phase& p, std::ostream* out) { *out << p.name; }

const Phase kPhases[] = {
    {"PgNameLookUp", SilentNameServer{"QPSQL"}, StopRequest::None},
    {"MariaDbNameLookUp", SilentNameServer{"QMYSQL"}, StopRequest::None},
    {"PgConnect", Pg::SilentAtLogin, StopRequest::None},
    {"PgPassword", Pg::SilentAtPassword, StopRequest::None},
    {"PgSetUp", Pg::SilentAfterLogin, StopRequest::EitherWay},
    {"PgStatement", Pg::SilentOnRows, StopRequest::Sent},
    {"PgRows", Pg::TrickleRows, StopRequest::Sent},
    // The request to stop the statement gets no answer either: it ends with the build all the same.
    {"PgStopRequestHeldOpen", Pg::HoldsCancel, StopRequest::Sent},
    {"MariaDbGreeting", My::SilentAtLogin, StopRequest::None},
    {"MariaDbPassword", My::SilentAtPassword, StopRequest::None},
    {"MariaDbSetUp", My::SilentAfterLogin, StopRequest::None},
    {"MariaDbStatement", My::SilentOnRows, StopRequest::Sent},
    {"MariaDbRows", My::TrickleRows, StopRequest::Sent},
    {"SqliteLockedFile", LockedFile{}, StopRequest::None},
};

// Holds the SQLite file named for writing, says "k", and waits to be killed.
const testing_support::ChildRoutine holdSqliteLock("holdSqliteLock", [](const QStringList& arguments) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
    db.setDatabaseName(arguments.value(0));
    QSqlQuery lock(db);
    if (!db.open() || !lock.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return 1;
    (void)!write(STDOUT_FILENO, "k", 1);
    for (;;)
        pause();
    return 0;
});

// The build of one column of lumetra_fake from the source named.
pivot::CubeFetcher::Request buildOf(const QString& connectText)
{
    pivot::CubeFetcher::Request request;
    request.connectText = connectText;
    request.recordSource = QStringLiteral("SELECT v FROM lumetra_fake");
    request.fields = {pivot::CubeFetcher::Source{QStringLiteral("v"), true, false}};
    request.notifyDelay = 10;
    return request;
}

// Runs the build and cancels it, as the designer's button does, once it waits where `waiting` tells: how long it
// ran on after Cancel, -1 when it ended before.
qint64 cancelWhenWaiting(const pivot::CubeFetcher::Request& request, const std::function<bool()>& waiting)
{
    QElapsedTimer sinceCancel;
    pivot::CubeFetcher::Listener listener;
    listener.progress = [&](qint32) {
        if (!sinceCancel.isValid() && waiting())
            sinceCancel.start();
        return sinceCancel.isValid();
    };
    EXPECT_NO_THROW(pivot::CubeFetcher::run(request, listener));
    return sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
}

// In a network and a file system of its own: listens as the name server on
// 127.0.0.1, builds from a source named by a host name, cancels once the look-up's query came, and writes how long
// the build ran on after.
const testing_support::ChildRoutine cancelNameLookUp("cancelNameLookUp", [](const QStringList& arguments) {
    const int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 2;
    const qint64 ms = cancelWhenWaiting(
        buildOf(QStringLiteral("Provider=%1;Server=lumetra-fake.test;Database=fake;User ID=lumetra;Password=fake")
                    .arg(arguments.value(0))),
        [server] {
            char byte = 0;
            return recv(server, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
        });
    std::cout << ms << std::flush;
    return ms < 0 ? 3 : 0;
});

// Runs cancelNameLookUp in a user namespace whose /etc/resolv.conf names 127.0.0.1 as its one name server, waiting
// long for it: the build ran on after Cancel this long.
qint64 cancelNameLookUpAlone(const char* provider)
{
    QTemporaryDir folder;
    const QString resolver = folder.filePath(QStringLiteral("resolv.conf"));
    QFile file(resolver);
    if (!file.open(QIODevice::WriteOnly) || file.write("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n") < 0)
        return -1;
    file.close();
    const QStringList launcher = {
        QStringLiteral("unshare"), QStringLiteral("-rmn"), QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("ip link set lo up && mount --bind \"$1\" /etc/resolv.conf && shift && exec \"$@\""),
        QStringLiteral("sh"), resolver};
    const std::unique_ptr<QProcess> child =
        testing_support::startChildUnder(launcher, QStringLiteral("cancelNameLookUp"), {QString::fromLatin1(provider)});
    const bool ended = child->waitForFinished(120000);
    EXPECT_TRUE(ended && child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0)
        << "the child in a namespace of its own failed (" << child->exitCode() << "): unshare -rmn must be allowed";
    bool read = false;
    const qint64 ms = child->readAllStandardOutput().toLongLong(&read);
    return read ? ms : -1;
}

// True while this process has the file open: a reader of it has begun.
bool openHere(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList links = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo& link : links)
        if (link.symLinkTarget() == target)
            return true;
    return false;
}

// The build ran on `ms` after Cancel (-1: it ended before); true when it reached its phase.
bool expectEndedSoon(const Phase& phase, qint64 ms)
{
    EXPECT_GE(ms, 0) << "the build ended before it reached its phase";
    if (ms < 0)
        return false;
    std::cout << phase.name << ": the build ended " << ms << " ms after Cancel" << std::endl;
    EXPECT_LT(ms, 5000);
    return true;
}

class CancelEveryPhase : public ::testing::TestWithParam<Phase> {};

// Cancel ends a build wherever it waits, with none of the old waits for the connection's or the statement's time
// (15 to 65 s): the build returns soon after (it tells how soon), nothing of it stays connected to the server,
// and a server with a session is asked to stop its statement.
TEST_P(CancelEveryPhase, EndsTheBuildAndLeavesNothingBehind)
{
    const Phase& phase = GetParam();
    if (const auto* lookUp = std::get_if<SilentNameServer>(&phase.source)) {
        expectEndedSoon(phase, cancelNameLookUpAlone(lookUp->provider));
        return;
    }
    std::unique_ptr<FakePostgres> pg;
    std::unique_ptr<FakeMariaDb> my;
    testing_support::FakeDatabase* server = nullptr;
    std::unique_ptr<QProcess> locker;
    QTemporaryDir folder;
    QString connectText;
    std::function<bool()> waiting;
    if (const auto* m = std::get_if<Pg>(&phase.source)) {
        server = (pg = std::make_unique<FakePostgres>(*m)).get();
    } else if (const auto* m = std::get_if<My>(&phase.source)) {
        server = (my = std::make_unique<FakeMariaDb>(*m)).get();
    } else {
        const QString file = folder.filePath(QStringLiteral("locked.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE lumetra_fake (v REAL)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        locker = testing_support::startChild(QStringLiteral("holdSqliteLock"), {file});
        while (locker->bytesAvailable() == 0 && locker->waitForReadyRead(60000)) {
        }
        ASSERT_EQ(locker->readAllStandardOutput(), QByteArray("k"));
        connectText = QStringLiteral("Provider=QSQLITE;Data Source=") + file;
        waiting = [file] { return openHere(file); };
    }
    if (server) {
        connectText = server->connectionText(QStringLiteral("User ID=lumetra;Password=fake"));
        waiting = [server] { return server->stalls() > 0; };
    }
    if (!expectEndedSoon(phase, cancelWhenWaiting(buildOf(connectText), waiting)))
        return;

    if (locker) {
        locker->kill();
        locker->waitForFinished(60000);
        return;
    }
    // The stop request reaches the fake's own thread a moment after the build returns.
    if (phase.stop == StopRequest::Sent) {
        EXPECT_TRUE(waitUntil([server] { return server->takeStopRequest(); }, 20000)) << "the server was not asked to stop";
    }
    // The session's connection and the one that asked to stop the statement are both closed.
    EXPECT_TRUE(waitUntil([server] { return server->openConnections() == 0; }, 20000))
        << server->openConnections() << " connections stay open";
    if (phase.stop == StopRequest::None) {
        EXPECT_FALSE(server->takeStopRequest());
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, CancelEveryPhase, ::testing::ValuesIn(kPhases),
                         [](const ::testing::TestParamInfo<Phase>& info) { return std::string(info.param.name); });

} // namespace

#include "common/ChildProcess.h"
#include "common/FakeMariaDb.h"
#include "common/FakePostgres.h"
#include "pivot/CubeFetcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <variant>

#include <unistd.h>

using testing_support::FakeMariaDb;
using testing_support::FakePostgres;

namespace {

using Pg = FakePostgres::Misbehaviour;
using My = FakeMariaDb::Misbehaviour;

// A SQLite file that another process holds locked for writing.
struct LockedFile {};

// One phase of a build in which the user cancels it: a server that stops answering there (or a locked file), and
// whether the server is asked to stop the session's statement (there is one from the session's set-up on).
struct Phase {
    const char* name;
    std::variant<Pg, My, LockedFile> source;
    bool stopAsked;
};

void PrintTo(const Phase& p, std::ostream* out) { *out << p.name; }

const Phase kPhases[] = {
    {"PgConnect", Pg::SilentAtLogin, false},
    {"PgPassword", Pg::SilentAtPassword, false},
    {"PgSetUp", Pg::SilentAfterLogin, true},
    {"PgStatement", Pg::SilentOnRows, true},
    {"PgRows", Pg::TrickleRows, true},
    // The request to stop the statement gets no answer either: it ends with the build all the same.
    {"PgStopRequestHeldOpen", Pg::HoldsCancel, true},
    {"MariaDbPassword", My::SilentAtPassword, false},
    {"MariaDbSetUp", My::SilentAfterLogin, false},
    {"MariaDbStatement", My::SilentOnRows, true},
    {"MariaDbRows", My::TrickleRows, true},
    {"SqliteLockedFile", LockedFile{}, false},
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

// Waits until the condition holds, at most `ms`.
bool waitUntil(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

class CancelEveryPhase : public ::testing::TestWithParam<Phase> {};

// Cancel ends a build wherever it waits, with none of the old waits for the connection's or the statement's time
// (15 to 65 s): the build returns soon after (it tells how soon), nothing of it stays connected to the server,
// and a server with a session is asked to stop its statement.
TEST_P(CancelEveryPhase, EndsTheBuildAndLeavesNothingBehind)
{
    const Phase& phase = GetParam();
    std::unique_ptr<FakePostgres> pg;
    std::unique_ptr<FakeMariaDb> my;
    testing_support::FakeDatabase* server = nullptr;
    std::unique_ptr<QProcess> locker;
    QTemporaryDir folder;
    pivot::CubeFetcher::Request request;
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
        request.connectText = QStringLiteral("Provider=QSQLITE;Data Source=") + file;
        waiting = [file] { return openHere(file); };
    }
    if (server) {
        request.connectText = server->connectionText(QStringLiteral("User ID=lumetra;Password=fake"));
        waiting = [server] { return server->stalls() > 0; };
    }
    request.recordSource = QStringLiteral("SELECT v FROM lumetra_fake");
    request.fields = {pivot::CubeFetcher::Source{QStringLiteral("v"), true, false}};
    request.notifyDelay = 10;

    // Cancel, as the designer's button asks it, once the build waits in its phase.
    QElapsedTimer sinceCancel;
    pivot::CubeFetcher::Listener listener;
    listener.progress = [&](qint32) {
        if (!sinceCancel.isValid() && waiting())
            sinceCancel.start();
        return sinceCancel.isValid();
    };
    EXPECT_NO_THROW(pivot::CubeFetcher::run(request, listener));
    ASSERT_TRUE(sinceCancel.isValid()) << "the build ended before it reached its phase";
    std::cout << phase.name << ": the build ended " << sinceCancel.elapsed() << " ms after Cancel" << std::endl;
    EXPECT_LT(sinceCancel.elapsed(), 5000);

    if (locker) {
        locker->kill();
        locker->waitForFinished(60000);
        return;
    }
    // The session's connection and the one that asked to stop the statement are both closed.
    EXPECT_TRUE(waitUntil([server] { return server->openConnections() == 0; }, 20000))
        << server->openConnections() << " connections stay open";
    EXPECT_EQ(server->takeStopRequest(), phase.stopAsked);
}

INSTANTIATE_TEST_SUITE_P(Phases, CancelEveryPhase, ::testing::ValuesIn(kPhases),
                         [](const ::testing::TestParamInfo<Phase>& info) { return std::string(info.param.name); });

} // namespace

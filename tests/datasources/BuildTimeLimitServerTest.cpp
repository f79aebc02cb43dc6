#include "common/ChildProcess.h"
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "pivot/CubeFetcher.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

#include <signal.h>

using testing_support::AdminSession;
using testing_support::Server;

namespace {

// The time limit of the builds here, as a batch run sets it.
constexpr int LimitSeconds = 3;

// A build with the time limit given, as the batch run makes it; its statement runs far longer than that.
const testing_support::ChildRoutine limitedBuild("limitedBuild", [](const QStringList& arguments) {
    pivot::CubeFetcher::Request request;
    request.connectText = arguments.value(0);
    request.recordSource = arguments.value(1);
    request.fields = {pivot::CubeFetcher::Source{arguments.value(2), true, false}};
    request.timeoutSeconds = arguments.value(3).toInt();
    try {
        pivot::CubeFetcher::run(request, {});
    } catch (...) {
    }
    return 0;
});

class BuildTimeLimitServer : public ::testing::TestWithParam<const char*> {};

// A batch run that stops answering (frozen, not dead: its connection stays open) leaves nothing running on the
// server past its build's time limit: the server ends the statement itself.
TEST_P(BuildTimeLimitServer, TheServerEndsTheStatementOfAFrozenBatchBuild)
{
    LUMETRA_NEED_SERVER(GetParam());
    const Server server = Server::named(QString::fromLatin1(GetParam()));
    AdminSession admin(server);
    const QString table = admin.table(QStringLiteral("lumetra_limit"));
    admin.exec(QStringLiteral("CREATE TABLE %1 (n INTEGER)").arg(table));
    QStringList values;
    for (int i = 0; i < 1000; ++i)
        values << QStringLiteral("(%1)").arg(i);
    admin.exec(QStringLiteral("INSERT INTO %1 (n) VALUES %2").arg(table, values.join(QLatin1Char(','))));
    // A trillion rows to count: far more than minutes of work, named by a column of this process.
    const QString column = table + QStringLiteral("_count");
    const QString statement = QStringLiteral("SELECT count(*) AS %1 FROM %2 a, %2 b, %2 c, %2 d").arg(column, table);
    // The build's statement once it has run a while (the program's quick checks of it never do).
    const QString running =
        server.name == QLatin1String("PG")
            ? QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND query LIKE '%%1%' "
                             "AND now() - query_start > interval '0.3 s' AND pid <> pg_backend_pid()").arg(column)
            : QStringLiteral("SELECT count(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%%1%' "
                             "AND TIME_MS > 300 AND ID <> CONNECTION_ID()").arg(column);
    const QString text = testing_support::connectionTexts(server, server.password).value(0).second;

    const auto build = testing_support::startChild(QStringLiteral("limitedBuild"),
                                                   {text, statement, column, QString::number(LimitSeconds)});
    const auto waitFor = [&](bool runs, int ms) {
        const QDeadlineTimer deadline(ms);
        while ((admin.count(running) > 0) != runs && !deadline.hasExpired())
            QThread::msleep(20);
        return (admin.count(running) > 0) == runs;
    };
    ASSERT_TRUE(waitFor(true, 60000)) << "the build's statement did not start";
    QElapsedTimer sinceFrozen;
    sinceFrozen.start();
    ::kill(pid_t(build->processId()), SIGSTOP);
    const bool ended = waitFor(false, 60000);
    std::cout << GetParam() << ": the statement ended " << sinceFrozen.elapsed() << " ms after the build froze"
              << std::endl;
    ::kill(pid_t(build->processId()), SIGKILL);
    build->waitForFinished(60000);
    EXPECT_TRUE(ended);
    // The limit, and the time the server takes to look at it, well short of the statement's own minutes.
    EXPECT_LT(sinceFrozen.elapsed(), (LimitSeconds + 15) * 1000);
}

INSTANTIATE_TEST_SUITE_P(Servers, BuildTimeLimitServer, ::testing::Values("PG", "MARIADB"));

} // namespace

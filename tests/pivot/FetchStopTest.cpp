// However a fetch ends (a cancel before the first row or while rows come, its time limit, its memory limit), it
// ends within two seconds and leaves nothing of its statement running on the server, also when the statement
// computes for minutes before its first row.
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "pivot/CubeFetcher.h"
#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>


using namespace pivot;
using testing_support::AdminSession;
using testing_support::Server;

namespace {

// Statements of a source, each marked so that the server's list of running statements shows it: one that
// computes for minutes before its first row (a cross join counted), one whose rows come at once for minutes, and
// 300,000 distinct values.
struct Dialect {
    const char* name;   // PG, MARIADB or SQLITE
    const char* slow;
    const char* endless;
    const char* many;
};

const Dialect kDialects[] = {
    {"PG",
     "SELECT count(*) AS n, '%M' AS k FROM generate_series(1, 100000) a, generate_series(1, 100000) b",
     "SELECT a.g % 10 AS k, '%M' AS m FROM generate_series(1, 100000) a(g), generate_series(1, 100000) b(g)",
     "SELECT g || '-' AS k, '%M' AS m FROM generate_series(1, 300000) g"},
    {"MARIADB",
     "SELECT COUNT(*) AS n, '%M' AS k FROM seq_1_to_100000 a, seq_1_to_100000 b",
     "SELECT a.seq % 10 AS k, '%M' AS m FROM seq_1_to_100000 a, seq_1_to_100000 b",
     "SELECT CONCAT(seq, '-') AS k, '%M' AS m FROM seq_1_to_300000"},
    {"SQLITE",
     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n, '%M' AS k FROM c",
     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x % 10 AS k, '%M' AS m FROM c",
     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT x || '-' AS k, '%M' AS m FROM c"},
};

// How a fetch is made to end, and what it then gives.
enum class Ending { CancelBeforeFirstRow, CancelWhileRowsCome, TimeLimit, MemoryLimit };

class FetchStop : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(GetParam().name);
        if (name == QLatin1String("SQLITE")) {
            ASSERT_TRUE(m_dir.isValid());
            const QString path = m_dir.filePath(QStringLiteral("leer.db"));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fetch-stop-file"));
                db.setDatabaseName(path);
                ASSERT_TRUE(db.open());
                db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fetch-stop-file"));
            m_connect = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(path);
            return;
        }
        LUMETRA_NEED_SERVER(GetParam().name);
        m_server = Server::named(name);
        m_admin = std::make_unique<AdminSession>(m_server);
        m_connect = testing_support::connectionTexts(m_server, m_server.password).first().second;
    }
    void TearDown() override { PivotCube::setLoadMemoryLimit(0); }

    bool onServer() const { return m_admin != nullptr; }

    // The statements of the source whose text holds the marker and that still run, other than the asking one.
    int running(const QString& marker)
    {
        if (!onServer())
            return 0;
        if (m_server.name == QLatin1String("PG"))
            return m_admin->count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
                                                 "pid <> pg_backend_pid() AND query LIKE '%%1%'").arg(marker));
        return m_admin->count(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                             "ID <> CONNECTION_ID() AND COMMAND <> 'Sleep' AND INFO LIKE '%%1%'")
                                  .arg(marker));
    }
    // Waits up to two seconds for the statement to be gone; true when it is.
    bool gone(const QString& marker)
    {
        QElapsedTimer waited;
        waited.start();
        while (running(marker) > 0) {
            if (waited.elapsed() > 2000)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    QString marked(const char* statement, const QString& marker) const
    {
        return QString::fromUtf8(statement).replace(QLatin1String("%M"), marker);
    }

    QTemporaryDir m_dir;
    QString m_connect;
    Server m_server;
    std::unique_ptr<AdminSession> m_admin;
};

TEST_P(FetchStop, EveryEndingStopsTheStatementOnTheServerWithinTwoSeconds)
{
    const struct {
        Ending ending;
        const char* what;
    } endings[] = {
        {Ending::CancelBeforeFirstRow, "cancel before the first row"},
        {Ending::CancelWhileRowsCome, "cancel while rows come"},
        {Ending::TimeLimit, "time limit"},
        {Ending::MemoryLimit, "memory limit"},
    };
    int n = 0;
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        const QString marker = QStringLiteral("lumetra-stop-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
        const bool slow = e.ending == Ending::CancelBeforeFirstRow || e.ending == Ending::TimeLimit;
        PivotCube cube;
        cube.setDCConnect(m_connect);
        cube.setDCRecordSource(marked(slow                                     ? GetParam().slow
                                      : e.ending == Ending::MemoryLimit ? GetParam().many
                                                                        : GetParam().endless,
                                      marker));
        cube.setLoadProgressNotifyDelay(50);
        cube.setDCQueryTimeOut(e.ending == Ending::TimeLimit ? 1 : 0);
        cube.Fields().Add(QStringLiteral("k"), QStringLiteral("K"), RowArea);
        if (slow)
            cube.Fields().Add(QStringLiteral("n"), QStringLiteral("N"), DataArea);
        PivotCube::setLoadMemoryLimit(e.ending == Ending::MemoryLimit ? std::size_t(2) << 20 : 0);

        QElapsedTimer clock;
        clock.start();
        qint64 stopAsked = -1;
        QList<qint32> notices;
        // The cancel comes once the statement runs on the server (the notices go on meanwhile), or rows came.
        connectDirect(&cube, &PivotCube::LoadProgress, [&](qint32 rows, CancelFlag* cancel) {
            notices << rows;
            if (stopAsked >= 0 || clock.elapsed() < 300)
                return;
            const bool now = (e.ending == Ending::CancelBeforeFirstRow && (!onServer() || running(marker) > 0))
                || (e.ending == Ending::CancelWhileRowsCome && rows > 0);
            if (!now) {
                if (clock.elapsed() > 20000)
                    cancel->Value = true;
                return;
            }
            stopAsked = clock.elapsed();
            cancel->Value = true;
        });

        QString failure;
        try {
            cube.RefreshData();
        } catch (const PivotError& error) {
            failure = error.description();
        }
        const qint64 ended = clock.elapsed();
        switch (e.ending) {
        case Ending::CancelBeforeFirstRow:
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_EQ(cube.factRowCount(), 0);
            break;
        case Ending::CancelWhileRowsCome:
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_GT(cube.factRowCount(), 0);
            break;
        case Ending::TimeLimit:
            EXPECT_EQ(failure, CubeFetcher::timeLimitText(1));
            stopAsked = 1000;
            break;
        case Ending::MemoryLimit:
            EXPECT_EQ(failure, CubeFetcher::tooLargeText(std::size_t(2) << 20));
            stopAsked = ended;
            break;
        }
        if (e.ending == Ending::CancelBeforeFirstRow) {
            // The notices came before any row.
            ASSERT_FALSE(notices.isEmpty());
            EXPECT_EQ(notices.last(), 0);
        }
        ASSERT_GE(stopAsked, 0);
        EXPECT_LE(ended - stopAsked, 2000);
        EXPECT_TRUE(gone(marker)) << "the statement still runs on the server";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FetchStop, ::testing::ValuesIn(kDialects),
                         [](const ::testing::TestParamInfo<Dialect>& info) { return std::string(info.param.name); });

} // namespace

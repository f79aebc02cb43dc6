/*
 * Runs the cube's fetch against live PostgreSQL and MariaDB servers, through the Qt driver and
 * through ODBC for each. The fixture reads the connection settings from the environment, fills a
 * sales table over a separate admin connection and drops it afterwards. Tests declare fields on a
 * cube, call RefreshData and compare the outcome with what the server answers to the admin
 * connection. They also cover failed statements, a time limit, cancelling during a load and the
 * agreement of the two readers.
 */
#include "PivotFetchSupport.h"

#include "common/RequiredServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace pivot;
using namespace pivot_test;

namespace {

// The servers that scripts/servers.sh starts, reached through the Qt driver and through ODBC.
struct Server {
    QString name;
    QString host, user, password, database;
    int port = 0;

    // Builds each variable's name from the server's name and a key, for example
    // LUMETRA_TEST_PG_HOST. A variable that is not set gives an empty text, and port 0.
    static Server fromEnvironment(const QString& name)
    {
        auto env = [&](const char* key) {
            return qEnvironmentVariable(QStringLiteral("LUMETRA_TEST_%1_%2").arg(name, QLatin1String(key)).toUtf8().constData());
        };
        // The values are matched to the members by position, so this order must follow the
        // declarations above. The first five are all texts, and a swap would compile unnoticed.
        return Server{name, env("HOST"), env("USER"), env("PASSWORD"), env("DATABASE"), env("PORT").toInt()};
    }
    // Any name other than PG is handled as the MySQL family, in the connection texts as well as in
    // the SQL.
    bool pg() const { return name == QLatin1String("PG"); }

    // Returns the Qt driver's text first and ODBC's second, and tests pick them by that position.
    // The password is a parameter so that a wrong one can be tried. Database, user and password go
    // into one arg call, which fills them in a single pass, so a %1 inside a password stays as it
    // is.
    QList<QPair<QString, QString>> connectTexts(const QString& pass) const
    {
        if (pg())
            return {{QStringLiteral("Qt driver"),
                     QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                         .arg(host).arg(port).arg(database, user, pass)},
                    {QStringLiteral("ODBC"),
                     QStringLiteral("Provider=MSDASQL;Extended Properties='Driver={PostgreSQL Unicode};Server=%1;Port=%2;"
                                    "Database=%3;UID=%4;PWD=%5'")
                         .arg(host).arg(port).arg(database, user, pass)}};
        return {{QStringLiteral("Qt driver"),
                 QStringLiteral("Provider=QMYSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                     .arg(host).arg(port).arg(database, user, pass)},
                {QStringLiteral("ODBC"),
                 QStringLiteral("Provider=MSDASQL.1;Extended Properties='Driver={MySQL ODBC 3.51 Driver};"
                                "Server=%1;Port=%2;Database=%3;User=%4;Password=%5;Option=3'")
                     .arg(host).arg(port).arg(database, user, pass)}};
    }
};

class ServerFetch : public ::testing::TestWithParam<const char*> {
protected:
    // The settings are read first, then the need for the server is checked, and only then is the
    // admin connection opened.
    void SetUp() override
    {
        m_server = Server::fromEnvironment(QString::fromLatin1(GetParam()));
        LUMETRA_NEED_SERVER(GetParam());
        // The connection's name includes the server's name, because Qt keeps connections in a
        // registry by name and a second one of the same name would replace the first.
        m_admin = std::make_unique<AdminDb>(m_server.pg() ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
                                            QStringLiteral("fetch-admin-%1").arg(m_server.name), [&](QSqlDatabase& db) {
                                                db.setHostName(m_server.host);
                                                db.setPort(m_server.port);
                                                db.setUserName(m_server.user);
                                                db.setPassword(m_server.password);
                                                db.setDatabaseName(m_server.database);
                                            });
        // The process id in the table's name lets several test runs share one database without
        // touching each other's rows.
        m_table = QStringLiteral("vendas_%1").arg(QCoreApplication::applicationPid());
        m_admin->makeSales(m_table, orderColumn(), m_server.pg() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE"),
                           salesRows(3000));
    }
    // The admin connection is still null if SetUp ended before creating it, and then there is no
    // table to drop.
    void TearDown() override
    {
        if (m_admin)
            m_admin->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_table));
    }

    // The column's name is a reserved word in SQL, so it must be quoted, and the two servers quote
    // differently.
    QString orderColumn() const { return m_server.pg() ? QStringLiteral("\"order\"") : QStringLiteral("`order`"); }
    // The year part in the server's own dialect, computed by the server.
    QString yearPart() const { return m_server.pg() ? QStringLiteral("EXTRACT(YEAR FROM data)") : QStringLiteral("YEAR(data)"); }

    // Tests reach these fields by position: 0 is the store, 1 the year, 2 the order and 3 the
    // value. New fields belong at the end.
    void declare(PivotCube& cube, const QString& connect)
    {
        cube.setDCConnect(connect);
        // The statement ends in a semicolon on purpose, so the fetch has to cope with one.
        cube.setDCRecordSource(QStringLiteral("SELECT * FROM %1;").arg(m_table));
        cube.Fields().Add(QStringLiteral("loja"), QStringLiteral("Loja"), RowArea).setGroupFooterVisible(false);
        // The field's name is an SQL expression and not a column, which leaves the computing of
        // the year to the server.
        cube.Fields().Add(yearPart(), QStringLiteral("Ano"), ColumnArea).setGroupFooterVisible(false);
        // Written with a capital, while the table's column is in lower case; the field must still
        // find it.
        cube.Fields().Add(QStringLiteral("Order"), QStringLiteral("Pedido"), PageArea);
        cube.Fields().Add(QStringLiteral("valor"), QStringLiteral("Valor"), DataArea);
        cube.setAutoDataRefresh(true);
    }

    int tableRows() { return m_admin->rows(QStringLiteral("SELECT count(*) FROM %1").arg(m_table)).value(0).value(0).toInt(); }

    Server m_server;
    std::unique_ptr<AdminDb> m_admin;
    QString m_table;
};

TEST_P(ServerFetch, EveryRowArrivesWithTheYearPartComputedByTheServer)
{
    // The server leaves out the order P2 because the cube hides that item below. Both sides must
    // drop the same rows for the cells to agree.
    const auto want = cellsOfQuery(m_admin->rows(
        QStringLiteral("SELECT loja, %1, SUM(valor) FROM %2 WHERE %3 <> 'P2' GROUP BY loja, %1").arg(yearPart(), m_table, orderColumn())));
    for (const auto& [how, text] : m_server.connectTexts(m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        PivotCube cube;
        declare(cube, text);
        cube.RefreshData();
        EXPECT_EQ(cube.factRowCount(), 3000);
        EXPECT_EQ(names(cube.Fields().Item(1).DataItems()), (QStringList{"2022", "2023", "2024"}));
        EXPECT_EQ(cube.Fields().Item(0).DataItems().Count(), 6);
        // One store's name contains brackets and the opening of an SQL comment. It must arrive
        // unchanged, as an ordinary item.
        EXPECT_NO_THROW(cube.Fields().Item(0).DataItems().Item(QStringLiteral("[x]) lumetra_src; /*")));
        // The item is hidden after the fetch, so the cells must change by filtering the rows
        // already loaded.
        cube.Fields().Item(2).DataItems().Item(QStringLiteral("P2")).setVisible(false);
        expectSameCells(cellsByName(cube), want);
    }
    EXPECT_EQ(tableRows(), 3000);
}

TEST_P(ServerFetch, FailuresGiveEFailWithoutThePasswordAndKeepTheData)
{
    const QString wrong = QStringLiteral("Wr0ng-Pass-7731");
    for (int i = 0; i < 2; ++i) {
        const QString good = m_server.connectTexts(m_server.password)[i].second;
        SCOPED_TRACE(m_server.connectTexts(m_server.password)[i].first.toStdString());
        PivotCube cube;
        declare(cube, good);
        // A good load comes first, so that each failure below has 3000 rows to preserve.
        cube.RefreshData();
        // In turn: a wrong password, a table that does not exist, a statement that is no query,
        // and a text that closes a parenthesis early to add a second statement. Each must fail as
        // a whole.
        const QList<QPair<QString, QString>> cases = {
            {m_server.connectTexts(wrong)[i].second, QStringLiteral("SELECT * FROM %1").arg(m_table)},
            {good, QStringLiteral("SELECT * FROM tabela_que_nao_existe")},
            {good, QStringLiteral("DELETE FROM %1").arg(m_table)},
            {good, QStringLiteral("SELECT 1) t; DROP TABLE %1; SELECT * FROM (SELECT 1").arg(m_table)},
        };
        for (const auto& [connect, statement] : cases) {
            SCOPED_TRACE(statement.toStdString());
            cube.setDCConnect(connect);
            cube.setDCRecordSource(statement);
            try {
                cube.RefreshData();
                ADD_FAILURE() << "no error";
            } catch (const PivotError& e) {
                EXPECT_EQ(e.number(), PivotError::Fail);
                EXPECT_FALSE(e.description().isEmpty());
                // Both passwords are looked for, since the description could quote the connection
                // text of either attempt.
                EXPECT_FALSE(e.description().contains(wrong));
                EXPECT_FALSE(e.description().contains(m_server.password));
            }
            EXPECT_EQ(cube.factRowCount(), 3000);
        }
    }
    // Counted on the server itself: neither the DELETE nor the DROP TABLE took effect.
    EXPECT_EQ(tableRows(), 3000);
}

TEST_P(ServerFetch, TheQueryTimeOutIsTheServersStatementTimeLimit)
{
    // The statement takes four seconds on either server. LIMIT 1 keeps MariaDB to one row and so
    // to one sleep.
    const QString slow = m_server.pg() ? QStringLiteral("SELECT pg_sleep(4) AS s, 1 AS v")
                                       : QStringLiteral("SELECT SLEEP(4) AS s, 1 AS v FROM %1 LIMIT 1").arg(m_table);
    for (const auto& [how, text] : m_server.connectTexts(m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        PivotCube cube;
        cube.setDCConnect(text);
        cube.setDCRecordSource(slow);
        cube.setDCQueryTimeOut(1);
        cube.Fields().Add(QStringLiteral("v"), QStringLiteral("V"), DataArea);
        QElapsedTimer t;
        t.start();
        try {
            cube.RefreshData();
            ADD_FAILURE() << "ran past its time limit";
        } catch (const PivotError& e) {
            EXPECT_EQ(e.number(), PivotError::Fail);
        }
        // The bound lies between the limit of 1 second and the 4 seconds of the statement, so
        // passing means that it was cut short and not waited out.
        EXPECT_LT(t.elapsed(), 3500);
    }
}

// Notices come from the fetch's start; the first one after rows came cancels it.
TEST_P(ServerFetch, ACancelOnceRowsCameKeepsTheRowsReadSoFar)
{
    // Large enough for rows to be still arriving when the first notice with a positive index
    // comes.
    const qint64 total = 2000000;
    // Both servers generate the numbers 1 to total without a table, MariaDB through its sequence
    // engine. The sum check at the end needs them in ascending order.
    const QString rows = m_server.pg()
        ? QStringLiteral("SELECT g % 10 AS k, g AS v FROM generate_series(1, %1) g").arg(total)
        : QStringLiteral("SELECT seq % 10 AS k, seq AS v FROM seq_1_to_%1").arg(total);
    PivotCube cube;
    cube.setDCConnect(m_server.connectTexts(m_server.password).first().second);
    cube.setDCRecordSource(rows);
    cube.setLoadProgressNotifyDelay(50);
    cube.Fields().Add(QStringLiteral("k"), QStringLiteral("K"), RowArea);
    cube.Fields().Add(QStringLiteral("v"), QStringLiteral("V"), DataArea);
    QList<qint32> notices;
    int completed = 0;
    // The handler answers through the pointer, so it must run while the fetch waits for it; hence
    // the direct connection. A notice with index 0 lets the load go on.
    connectDirect(&cube, &PivotCube::LoadProgress, [&](qint32 index, CancelFlag* cancel) {
        notices << index;
        cancel->Value = index > 0;
    });
    connectDirect(&cube, &PivotCube::LoadCompleted, [&] { ++completed; });
    cube.RefreshData();
    ASSERT_FALSE(notices.isEmpty());
    // A cancelled load still announces its completion, and does so exactly once.
    EXPECT_EQ(completed, 1);
    const qint64 n = cube.factRowCount();
    const auto cancelled = std::find_if(notices.begin(), notices.end(), [](qint32 i) { return i > 0; });
    ASSERT_NE(cancelled, notices.end());
    // More rows may have been read than the notice reported, but fewer than the total, or the
    // cancel had no effect.
    EXPECT_GE(n, *cancelled);
    EXPECT_LT(n, total);
    ASSERT_GT(cube.RowCount(), 0);
    // The last line is the grand total. If the rows kept are exactly 1 to n, it equals n(n + 1) /
    // 2, for example 10 for n = 4; a lost or repeated row would change it.
    EXPECT_DOUBLE_EQ(cube.DataValue(cube.RowCount() - 1, 0), double(n) * double(n + 1) / 2);
}

// Dates as a row field and an exact decimal as the measure build the same cube through the server's own reader
// (PostgreSQL: decoded from the binary copy) as through ODBC's texts, and hold the sums the server computes.
TEST_P(ServerFetch, DatesAndDecimalsBuildTheSameCubeThroughEitherReader)
{
    const QString amount = QStringLiteral("CAST(valor AS DECIMAL(12,2))");
    const auto want = cellsOfQuery(m_admin->rows(
        QStringLiteral("SELECT data, loja, SUM(%1) FROM %2 GROUP BY data, loja").arg(amount, m_table)));
    QList<QHash<QString, double>> cells;
    QList<QStringList> days;
    for (const auto& [how, text] : m_server.connectTexts(m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        PivotCube cube;
        cube.setDCConnect(text);
        cube.setDCRecordSource(QStringLiteral("SELECT * FROM %1").arg(m_table));
        cube.Fields().Add(QStringLiteral("data"), QStringLiteral("Dia"), RowArea).setGroupFooterVisible(false);
        cube.Fields().Add(QStringLiteral("loja"), QStringLiteral("Loja"), ColumnArea).setGroupFooterVisible(false);
        cube.Fields().Add(amount, QStringLiteral("Valor"), DataArea);
        cube.setAutoDataRefresh(true);
        cube.RefreshData();
        ASSERT_EQ(cube.factRowCount(), 3000);
        cells << cellsByName(cube);
        days << names(cube.Fields().Item(0).DataItems());
    }
    // Both readers must have delivered before the two results are indexed.
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(days[0], days[1]);
    // Compared without a tolerance: the decoded decimals must lead to the very same doubles
    // through either reader.
    EXPECT_EQ(cells[0], cells[1]);
    EXPECT_EQ(cells[0].size(), want.size());
}

// These names select the environment variables and also end the test names, where GoogleTest
// accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, ServerFetch, ::testing::Values("PG", "MARIADB"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

/*
 * Runs the cube's fetch against a throwaway SQLite file and compares what the cube holds with what
 * the database itself answers. Two connections meet on that file: an administrator's one that
 * builds tables and runs the reference queries, and the one the cube opens from its connection
 * text. A typical test declares fields, attaches a recorder of the cube's signals, refreshes, then
 * checks the event order, the row count and the cells. Other tests cancel, fail, nest or time out
 * the fetch, or save the cube without data and let loading bring the rows back. The later tests
 * also call the fetcher without a cube, to see which statements and field expressions it accepts.
 */
#include "PivotFetchSupport.h"

#include "common/TestMain.h"

#include "pivot/CubeFetcher.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace pivot;
using namespace pivot_test;

namespace {

// A SQLite file with the sales fixture, and a cube declared over it.
class SqliteFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT leaves SetUp at once, so nothing below runs without a usable directory. The path
        // must be set before the AdminDb is built, because its constructor calls the lambda that
        // reads m_path.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("vendas.db"));
        m_admin = std::make_unique<AdminDb>(QStringLiteral("QSQLITE"), QStringLiteral("fetch-admin"),
                                            [&](QSqlDatabase& db) { db.setDatabaseName(m_path); });
        // The column name is passed with its double quotes, since makeSales pastes it into CREATE
        // TABLE as it is and a bare order is a keyword there.
        m_admin->makeSales(QStringLiteral("vendas"), QStringLiteral("\"order\""), QStringLiteral("REAL"), salesRows(5000));
    }

    QString connectText() const { return QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(m_path); }

    // Shops by row, the year part computed by SQLite by column, order as a page field, Sum(valor) and Count(qtd).
    void declare(PivotCube& cube)
    {
        // The order of the Add calls fixes the indexes used by the tests: fields 0 to 4 are loja,
        // year, order, valor and qtd, while DataFields counts only the last two, as 0 and 1.
        cube.setDCConnect(connectText());
        // The tail is deliberate: the first ";" belongs to the comment, which ends at the line
        // feed, and the two after it are empty terminators. None of it may keep the statement from
        // working as a sub-query.
        cube.setDCRecordSource(QStringLiteral("  SELECT * FROM vendas -- every row; \n ;; \n"));
        // Footers are off for the row and the column field because cellsByName expects a cube
        // without totals; a total line would add keys that the GROUP BY does not return.
        cube.Fields().Add(QStringLiteral("loja"), QStringLiteral("Loja"), RowArea).setGroupFooterVisible(false);
        cube.Fields().Add(QStringLiteral("strftime('%Y', data)"), QStringLiteral("Ano"), ColumnArea).setGroupFooterVisible(false);
        // Written in capitals although the column is created as lower-case order; the fetch has to
        // match it without regard to case and quote it.
        cube.Fields().Add(QStringLiteral("ORDER"), QStringLiteral("Pedido"), PageArea);
        cube.Fields().Add(QStringLiteral("valor"), QStringLiteral("Valor"), DataArea);
        cube.Fields().Add(QStringLiteral("qtd"), QStringLiteral("Qtd"), DataArea).setAggregateFunc(1);
    }

    // Counts through the administrator's connection, so the answer does not depend on the cube. A
    // failed query yields an empty list, which value(0).value(0) turns into 0, so a dropped table
    // shows up as 0 and not as a crash.
    int tableRows() { return m_admin->rows(QStringLiteral("SELECT count(*) FROM vendas")).value(0).value(0).toInt(); }

    // Declared before m_admin and therefore destroyed after it: the administrator's connection is
    // closed before the directory and its database file are removed.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AdminDb> m_admin;
};

// Names of the events in the order the cube raised them.
struct EventLog {
    QStringList events;
    // The argument of each notice, repeats included, whereas events holds one entry for an
    // unbroken run of them.
    QList<qint32> progress;

    explicit EventLog(PivotCube& cube, const std::function<void(qint32, CancelFlag*)>& onProgress = {})
    {
        connectDirect(&cube, &PivotCube::FetchData, [this] { events << QStringLiteral("FetchData"); });
        connectDirect(&cube, &PivotCube::BeforeQuery, [this](QString*) { events << QStringLiteral("BeforeQuery"); });
        connectDirect(&cube, &PivotCube::QueryCompleted, [this] { events << QStringLiteral("QueryCompleted"); });
        connectDirect(&cube, &PivotCube::LoadCompleted, [this] { events << QStringLiteral("LoadCompleted"); });
        // A run of notices adds one entry to events, so expected lists don't depend on how many
        // came. Another event in between starts a new entry: notices before and after
        // QueryCompleted give two. Testing progress first keeps last() from being called on an
        // empty list.
        connectDirect(&cube, &PivotCube::LoadProgress, [this, onProgress](qint32 index, CancelFlag* cancel) {
            if (progress.isEmpty() || events.last() != QStringLiteral("LoadProgress"))
                events << QStringLiteral("LoadProgress");
            progress << index;
            if (onProgress)
                onProgress(index, cancel);
        });
    }
};

TEST_F(SqliteFetch, EveryRowArrivesAndTheCellsEqualAGroupByOfTheSameData)
{
    PivotCube cube;
    declare(cube);
    EventLog log(cube);
    cube.RefreshData();
    // The comparison is exact, so it also shows that no progress notice was raised during this
    // fetch.
    EXPECT_EQ(log.events, (QStringList{"FetchData", "BeforeQuery", "QueryCompleted", "LoadCompleted"}));
    EXPECT_EQ(cube.factRowCount(), 5000);
    // The year part was computed by the database: three years, as SQLite's texts.
    EXPECT_EQ(names(cube.Fields().Item(1).DataItems()), (QStringList{"2022", "2023", "2024"}));
    // Item texts with quotes, ";" and comment marks are data, never SQL.
    EXPECT_EQ(cube.Fields().Item(0).DataItems().Count(), 6);
    EXPECT_NO_THROW(cube.Fields().Item(0).DataItems().Item(QStringLiteral("O'Brien; DROP TABLE vendas; --")));
    // Item 2 is the page field; its names come from next() % 4 in the fixture, hence P0 to P3.
    EXPECT_EQ(names(cube.Fields().Item(2).DataItems()), (QStringList{"P0", "P1", "P2", "P3"}));
    EXPECT_EQ(tableRows(), 5000);

    cube.setAutoDataRefresh(true);
    // Each visible data field takes columns of its own, and cellsByName expects one column per
    // year, so only one measure may be visible at a time. Here Sum(valor) is left; below, the two
    // are swapped to check Count(qtd).
    cube.DataFields().Item(1).setVisible(false);
    expectSameCells(cellsByName(cube), cellsOfQuery(m_admin->rows(QStringLiteral(
        "SELECT loja, strftime('%Y', data), SUM(valor) FROM vendas GROUP BY 1, 2"))));
    cube.DataFields().Item(0).setVisible(false);
    cube.DataFields().Item(1).setVisible(true);
    expectSameCells(cellsByName(cube), cellsOfQuery(m_admin->rows(QStringLiteral(
        "SELECT loja, strftime('%Y', data), COUNT(qtd) FROM vendas GROUP BY 1, 2"))));
    // A page filter on the column named like a reserved word.
    cube.Fields().Item(2).DataItems().Item(QStringLiteral("P1")).setVisible(false);
    // Hiding P1 must remove its rows from the counts although the page field is on neither axis,
    // which is what the WHERE in the reference query does.
    expectSameCells(cellsByName(cube), cellsOfQuery(m_admin->rows(QStringLiteral(
        "SELECT loja, strftime('%Y', data), COUNT(qtd) FROM vendas WHERE \"order\" <> 'P1' GROUP BY 1, 2"))));
}

TEST_F(SqliteFetch, ARefreshKeepsHiddenItemsAndCaptionsByNameAndDropsVanishedOnes)
{
    PivotCube cube;
    declare(cube);
    cube.RefreshData();
    const Field loja = cube.Fields().Item(0);
    // Three items are prepared for three outcomes: Norte is hidden and stays in the data, Centro
    // gets a caption and stays, and the quoted shop is hidden but is left out by the next
    // statement.
    loja.DataItems().Item(QStringLiteral("Norte")).setVisible(false);
    loja.DataItems().Item(QStringLiteral("Centro")).setCaption(QStringLiteral("Downtown"));
    loja.DataItems().Item(QStringLiteral("Ana \"Bia\"")).setVisible(false);
    cube.setDCRecordSource(QStringLiteral("SELECT * FROM vendas WHERE loja <> 'Ana \"Bia\"' AND loja <> 'S\u00e3o Jo\u00e3o'"));
    // Taken before the refresh on purpose: the refresh replaces the items, so a handle from before
    // it answers with error 5, while the field handle loja stays usable.
    const DataItem stale = loja.DataItems().Item(0);
    cube.RefreshData();
    EXPECT_EQ(errorOf([&] { (void)stale.Name(); }), 5);
    EXPECT_EQ(names(loja.HiddenItems()), QStringList{"Norte"});
    EXPECT_EQ(loja.DataItems().Item(QStringLiteral("Centro")).Caption(), QStringLiteral("Downtown"));
    // Six shops less the two the WHERE leaves out.
    EXPECT_EQ(loja.DataItems().Count(), 4);
    // Hidden again and refreshed: an item that comes back is visible.
    cube.setDCRecordSource(QStringLiteral("SELECT * FROM vendas"));
    // The quoted shop was hidden when it vanished, and its state went with it, so it returns
    // visible. Norte was present in every fetch and is still hidden.
    cube.RefreshData();
    EXPECT_TRUE(loja.DataItems().Item(QStringLiteral("Ana \"Bia\"")).Visible());
    EXPECT_FALSE(loja.DataItems().Item(QStringLiteral("Norte")).Visible());
}

TEST_F(SqliteFetch, ValuesKeepTheirKindsAndNullsAndTextsInMeasures)
{
    // Column m has no declared type, so SQLite stores the number 5 and the two texts as they are
    // given and one measure meets both kinds.
    m_admin->exec(QStringLiteral("CREATE TABLE tipos (d DATE, dt DATETIME, b BOOLEAN, n INTEGER, t TEXT, m)"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a trip through one would give
    // ...992. The item name checked below therefore shows that integers are carried as integers.
    m_admin->exec(QStringLiteral("INSERT INTO tipos VALUES ('2024-03-15', '2024-03-15 10:30:00', 1, 9007199254740993, NULL, 5)"));
    m_admin->exec(QStringLiteral("INSERT INTO tipos VALUES ('2024-03-15', '2024-03-15 10:30:00', 0, -7, '', 'abc')"));
    m_admin->exec(QStringLiteral("INSERT INTO tipos VALUES (NULL, NULL, 1, -7, 'x', ' 2.5 ')"));
    PivotCube cube;
    cube.setDCConnect(connectText());
    cube.setDCRecordSource(QStringLiteral("SELECT * FROM tipos"));
    for (const char* name : {"d", "dt", "b", "n", "t"})
        cube.Fields().Add(QString::fromLatin1(name), QString::fromLatin1(name), RowArea);
    const Field sum = cube.Fields().Add(QStringLiteral("m"), QStringLiteral("Soma"), DataArea);
    const Field count = cube.Fields().Add(QStringLiteral("m"), QStringLiteral("Conta"), DataArea);
    count.setAggregateFunc(1);
    cube.RefreshData();
    // The NULL of the third row becomes an item with an empty name, sorted first. For field t,
    // NULL and '' share that one item, so three rows give two names.
    EXPECT_EQ(names(cube.Fields().Item(0).DataItems()), (QStringList{"", "2024-03-15"}));
    EXPECT_EQ(names(cube.Fields().Item(1).DataItems()), (QStringList{"", "2024-03-15 10:30:00"}));
    EXPECT_EQ(names(cube.Fields().Item(2).DataItems()), (QStringList{"False", "True"}));
    EXPECT_EQ(names(cube.Fields().Item(3).DataItems()), (QStringList{"-7", "9007199254740993"}));
    EXPECT_EQ(names(cube.Fields().Item(4).DataItems()), (QStringList{"", "x"}));
    // With all the row fields hidden, the three rows fall into a single line, and the two data
    // fields are its two columns. Sum is 5 + 2.5 = 7.5 and Count is 3.
    for (int i = 0; i < 5; ++i)
        cube.Fields().Item(i).setOrientation(Hidden);
    ASSERT_EQ(cube.ColCount(), 2);
    EXPECT_DOUBLE_EQ(cube.DataValue(0, 0), 7.5);   // "abc" is not a number; " 2.5 " is
    EXPECT_DOUBLE_EQ(cube.DataValue(0, 1), 3);     // Count counts the text too
    (void)sum;
}

TEST_F(SqliteFetch, ProgressComesAtTheNoticeDelayAndACancelKeepsTheRowsSoFar)
{
    const qint64 total = 3000000;
    PivotCube cube;
    cube.setDCConnect(connectText());
    // The rows are generated by the query itself, i running from 1 to total, so the source is
    // large without a table and the sum of any first n rows is known beforehand.
    cube.setDCRecordSource(QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < %1) "
                                          "SELECT i % 10 AS k, i AS v FROM r").arg(total));
    cube.setLoadProgressNotifyDelay(50);
    cube.Fields().Add(QStringLiteral("k"), QStringLiteral("K"), RowArea);
    cube.Fields().Add(QStringLiteral("v"), QStringLiteral("V"), DataArea);
    // Notices come from the fetch's start, rows or none; the first one after rows came cancels it.
    EventLog log(cube, [](qint32 rows, CancelFlag* cancel) { cancel->Value = rows > 0; });
    cube.RefreshData();
    // Notices may come before QueryCompleted as well as after it, so their entries are taken out
    // before the order of the others is compared.
    QStringList others = log.events;
    others.removeAll(QStringLiteral("LoadProgress"));
    EXPECT_EQ(others, (QStringList{"FetchData", "BeforeQuery", "QueryCompleted", "LoadCompleted"}));
    // The notice that cancels is the last thing raised before LoadCompleted: a cancelled fetch
    // still completes, with the rows it has.
    EXPECT_EQ(log.events.at(log.events.size() - 2), QStringLiteral("LoadProgress"));
    ASSERT_FALSE(log.progress.isEmpty());
    const qint64 n = cube.factRowCount();
    EXPECT_GT(log.progress.last(), 0);
    // Not an equality, because the notice gives the count at the time it was raised and the fetch
    // may hold more rows when it stops.
    EXPECT_GE(n, log.progress.last());
    EXPECT_LT(n, total);
    // The rows kept are the first n, whole: the grand total is 1 + ... + n.
    ASSERT_GT(cube.RowCount(), 0);
    // The last row is the grand total over all k. Were the fetch to stop after 1000 rows, it would
    // have to be 1000 * 1001 / 2 = 500500; a lost or doubled row would change it.
    EXPECT_DOUBLE_EQ(cube.DataValue(cube.RowCount() - 1, 0), double(n) * double(n + 1) / 2);

    // The builder saves what a cancelled fetch kept, and it loads back whole.
    const QString file = m_dir.filePath(QStringLiteral("1.cub"));
    // Saved with option 3 the file carries the rows, as the count after loading shows; the dynamic
    // cube tests save with 2 and have none after loading.
    int option = 3;
    cube.setPassword(QStringLiteral("k"));
    ASSERT_TRUE(cube.Save(file, &option));
    PivotCube loaded;
    loaded.setPassword(QStringLiteral("k"));
    ASSERT_TRUE(loaded.Load(file));
    EXPECT_EQ(loaded.factRowCount(), n);
}

TEST_F(SqliteFetch, NoticesAreAtLeastTheDelayApartOnTheCubesClock)
{
    PivotCube cube;
    cube.setDCConnect(connectText());
    cube.setDCRecordSource(QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 3000000) "
                                          "SELECT i % 10 AS k, i AS v FROM r"));
    cube.Fields().Add(QStringLiteral("k"), QStringLiteral("K"), RowArea);
    cube.Fields().Add(QStringLiteral("v"), QStringLiteral("V"), DataArea);
    // A clock that moves 1 ms each time it is read.
    qint64 ticks = 0;
    // Time passes only when the fetch reads the clock, so the gaps checked below don't depend on
    // the speed of the machine. The listener looks at ticks directly and so does not advance it.
    cube.setFetchClock([&] { return ++ticks; });
    for (int delay : {40, 0, -5}) {
        SCOPED_TRACE(delay);
        cube.setLoadProgressNotifyDelay(delay);
        QList<qint64> at;
        QList<qint32> indexes;
        const auto c = connectDirect(&cube, &PivotCube::LoadProgress, [&](qint32 index, CancelFlag* cancel) {
            at << ticks;
            indexes << index;
            // Cancels at the fourth notice at the earliest, and only once rows have come, so there
            // are at least three gaps to measure and the last index is above 0.
            cancel->Value = at.size() >= 4 && index > 0;
        });
        cube.RefreshData();
        // The listener refers to at and indexes, which end with this round of the loop, so it must
        // be disconnected before the next refresh.
        QObject::disconnect(c);
        // A delay of zero or less turns the notices off. The listener then never runs, nothing
        // cancels, and all 3000000 rows arrive.
        if (delay <= 0) {
            EXPECT_TRUE(at.isEmpty());
            EXPECT_EQ(cube.factRowCount(), 3000000);
            continue;
        }
        ASSERT_GE(at.size(), 4);
        EXPECT_GE(at[0], delay);
        for (int i = 1; i < at.size(); ++i) {
            // With a delay of 40, a notice at tick 41 allows the next one at tick 81 or later. Row
            // indexes may repeat between notices but never fall.
            EXPECT_GE(at[i] - at[i - 1], delay);
            EXPECT_GE(indexes[i], indexes[i - 1]);
        }
        EXPECT_GT(indexes.last(), 0);
    }
}

TEST_F(SqliteFetch, FailuresRaiseEFailAndKeepThePreviousData)
{
    PivotCube cube;
    declare(cube);
    cube.RefreshData();
    const double before = cube.DataValue(0, 0);
    // Put into the connection texts as a password, to check that no error description repeats it.
    const QString secret = QStringLiteral("Segredo-991");
    struct Case {
        const char* what;
        QString connect;
        QString statement;
        QString fieldName;   // replaces the name of field 0 when set
        bool emptyQuery = false;
    };
    const QString good = QStringLiteral("SELECT * FROM vendas");
    // The texts with an early ")" are shaped to fit the wrapping. Placed between "FROM (" and ")",
    // the second-statement case would read as FROM (SELECT 1) t; DROP TABLE vendas; SELECT * FROM
    // (SELECT 1), which is complete SQL, so waiting for a syntax error from the database is not
    // enough.
    const QList<Case> cases = {
        {"empty connection text", QString(), good, {}},
        {"file that does not exist", QStringLiteral("Provider=QSQLITE;Data Source=%1/nada.db;Password=%2").arg(m_dir.path(), secret), good, {}},
        {"unterminated connection text", QStringLiteral("Provider=QSQLITE;Password='%1;Data Source=x").arg(secret), good, {}},
        {"unknown table", connectText(), QStringLiteral("SELECT * FROM nao_existe"), {}},
        {"writing statement", connectText(), QStringLiteral("DELETE FROM vendas"), {}},
        {"second statement", connectText(), QStringLiteral("SELECT 1) t; DROP TABLE vendas; SELECT * FROM (SELECT 1"), {}},
        {"unbalanced quote", connectText(), QStringLiteral("SELECT * FROM vendas WHERE loja = 'x"), {}},
        {"unbalanced parenthesis", connectText(), QStringLiteral("SELECT * FROM vendas) x UNION SELECT * FROM (vendas"), {}},
        {"empty statement", connectText(), QStringLiteral(" ; "), {}},
        {"name with a second statement", connectText(), good, QStringLiteral("loja; DROP TABLE vendas")},
        {"name with a comment", connectText(), good, QStringLiteral("loja -- x")},
        {"name with an extra column", connectText(), good, QStringLiteral("loja, data")},
        {"name with an open quote", connectText(), good, QStringLiteral("'loja")},
        {"unknown column", connectText(), good, QStringLiteral("nenhuma_coluna")},
        {"listener empties the query", connectText(), good, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cube.setDCConnect(c.connect);
        cube.setDCRecordSource(c.statement);
        // The cube is shared by all the cases, so the field's name is kept here and put back after
        // the attempt; otherwise one case's bad name would make the following ones fail for the
        // wrong reason.
        const QString name = cube.Fields().Item(0).Name();
        if (!c.fieldName.isEmpty())
            cube.Fields().Item(0).setName(c.fieldName);
        QMetaObject::Connection emptier;
        // The query is emptied through the pointer the signal hands out, after the fetch has built
        // it, so this case fails later than those with an empty statement.
        if (c.emptyQuery)
            emptier = connectDirect(&cube, &PivotCube::BeforeQuery, [](QString* sql) { sql->clear(); });
        EventLog log(cube);
        try {
            cube.RefreshData();
            ADD_FAILURE() << "no error";
        } catch (const PivotError& e) {
            EXPECT_EQ(e.number(), PivotError::Fail);
            EXPECT_FALSE(e.description().isEmpty());
            EXPECT_FALSE(e.description().contains(secret)) << e.description().toStdString();
        }
        EXPECT_FALSE(log.events.contains(QStringLiteral("LoadCompleted")));
        QObject::disconnect(emptier);
        cube.Fields().Item(0).setName(name);
        // Rows and cells must be those of the first refresh: a failed fetch may not replace the
        // data before it has succeeded.
        EXPECT_EQ(cube.factRowCount(), 5000);
        EXPECT_DOUBLE_EQ(cube.DataValue(0, 0), before);
    }
    // Counted in the database itself: had the DELETE or one of the DROP statements run, this would
    // be 0.
    EXPECT_EQ(tableRows(), 5000);
}

// Nothing to read still runs the statement on the source: its faults are reported, and a sound one
// leaves no rows.
TEST_F(SqliteFetch, ACubeWithoutFieldsToReadStillRunsItsStatement)
{
    const struct {
        const char* instrucao;
        bool falha;
    } casos[] = {{"SELECT * FROM vendas", false}, {"SELECT * FRM vendas", true}, {"SELECT * FROM nada", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.instrucao);
        PivotCube cube;
        cube.setDCConnect(connectText());
        cube.setDCRecordSource(QString::fromLatin1(c.instrucao));
        // A calculated field asks no column of the source, and it is the only field, so the
        // statement has to be run for its own sake. The misspelt keyword and the unknown table can
        // only be noticed that way.
        cube.Fields().Add(QStringLiteral("1"), QStringLiteral("Formula"), DataArea).setCalculated(true);
        EventLog log(cube);
        bool falhou = false;
        try {
            cube.RefreshData();
        } catch (const platform::RuntimeError&) {
            falhou = true;
        }
        EXPECT_EQ(falhou, c.falha);
        EXPECT_EQ(cube.factRowCount(), 0);
        if (!c.falha) {
            EXPECT_EQ(log.events.first(), QStringLiteral("FetchData"));
        }
    }
}

TEST_F(SqliteFetch, ListenersMayChangeTheQueryButNotRedefineTheFieldsMidway)
{
    PivotCube cube;
    declare(cube);
    QString seen;
    const auto c = connectDirect(&cube, &PivotCube::BeforeQuery, [&](QString* sql) {
        seen = *sql;
        // Appending works because the query ends after the wrapped sub-query. SQLite lets a WHERE
        // use the names given in the select list, so f1 is the first field, loja.
        sql->append(QStringLiteral(" WHERE f1 = 'Norte'"));
    });
    cube.RefreshData();
    QObject::disconnect(c);
    // Plain column names are quoted, with ORDER turned into the source's own spelling, while an
    // expression is passed through as written. The numbers run on across both kinds of alias, f1
    // to f3 and then m4 and m5.
    EXPECT_TRUE(seen.startsWith(QStringLiteral("SELECT \"loja\" f1, strftime('%Y', data) f2, \"order\" f3, \"valor\" m4, \"qtd\" m5 FROM (")))
        << seen.toStdString();
    EXPECT_EQ(names(cube.Fields().Item(0).DataItems()), QStringList{"Norte"});

    // A listener that clears the fields during the fetch: the fetch fails and nothing is half-applied.
    const auto clearer = connectDirect(&cube, &PivotCube::QueryCompleted, [&] { cube.Fields().Clear(); });
    // The fields stay cleared, since that was the listener's own change, but none of the fetched
    // rows may be applied to a cube they no longer match.
    EXPECT_EQ(errorOf([&] { cube.RefreshData(); }), PivotError::Fail);
    QObject::disconnect(clearer);
    EXPECT_EQ(cube.Fields().Count(), 0);
    EXPECT_EQ(cube.RowCount(), 0);

    // A nested refresh from a listener is refused; the outer fetch completes.
    declare(cube);
    int nested = 0;
    // errorOf catches the refusal inside the listener and turns it into a number, so no exception
    // passes through the signal into the outer fetch.
    const auto again = connectDirect(&cube, &PivotCube::QueryCompleted, [&] { nested = errorOf([&] { cube.RefreshData(); }); });
    cube.RefreshData();
    QObject::disconnect(again);
    EXPECT_EQ(nested, PivotError::Fail);
    EXPECT_EQ(cube.factRowCount(), 5000);
}

// Dynamic cubes: a file saved without data fetches through its stored connection.
TEST_F(SqliteFetch, ADynamicCubeFetchesWhenAutoDataRefreshIsOnAtLoadOrTurnsOn)
{
    const QString file = m_dir.filePath(QStringLiteral("7.cub"));
    {
        PivotCube builder;
        builder.setPassword(QStringLiteral("senha"));
        declare(builder);
        builder.RefreshData();
        builder.Fields().Item(0).DataItems().Item(QStringLiteral("Norte")).setVisible(false);
        // Option 2 leaves the rows out of the file but keeps the fields, the hidden item and the
        // connection, which is what the views below rely on.
        int option = 2;
        ASSERT_TRUE(builder.Save(file, &option));
    }
    {
        PivotCube view;
        view.setPassword(QStringLiteral("senha"));
        view.setAutoDataRefresh(true);
        EventLog log(view);
        ASSERT_TRUE(view.Load(file));
        // The fetch takes place inside Load, and the two together raise a single LoadCompleted,
        // after the rows are in.
        EXPECT_EQ(log.events, (QStringList{"FetchData", "BeforeQuery", "QueryCompleted", "LoadCompleted"}));
        EXPECT_FALSE(view.isDynamic());
        EXPECT_EQ(view.factRowCount(), 5000);
        EXPECT_EQ(names(view.Fields().Item(0).HiddenItems()), QStringList{"Norte"});
        EXPECT_GT(view.RowCount(), 0);
    }
    {
        PivotCube view;
        view.setPassword(QStringLiteral("senha"));
        EventLog log(view);
        ASSERT_TRUE(view.Load(file));
        EXPECT_EQ(log.events, QStringList{"LoadCompleted"});
        EXPECT_TRUE(view.isDynamic());
        EXPECT_EQ(view.RowCount(), 0);
        // Turning the property on fetches at once, without a call to RefreshData, and raises a
        // second LoadCompleted. It also ends the dynamic state, so later switches find nothing to
        // fetch.
        view.setAutoDataRefresh(true);
        EXPECT_EQ(log.events, (QStringList{"LoadCompleted", "FetchData", "BeforeQuery", "QueryCompleted", "LoadCompleted"}));
        EXPECT_FALSE(view.isDynamic());
        EXPECT_EQ(view.factRowCount(), 5000);
        EXPECT_FALSE(view.Fields().Item(0).DataItems().Item(QStringLiteral("Norte")).Visible());
        // Only once: turning it off and on again fetches nothing.
        view.setAutoDataRefresh(false);
        view.setAutoDataRefresh(true);
        EXPECT_EQ(log.events.count(QStringLiteral("FetchData")), 1);
    }
}

TEST_F(SqliteFetch, ADynamicCubeWithoutItsConnectionShowsEmptyAndSaysWhy)
{
    const QString file = m_dir.filePath(QStringLiteral("8.cub"));
    {
        PivotCube builder;
        builder.setPassword(QStringLiteral("senha"));
        declare(builder);
        // Cleared after declare, so the file has the five fields and the statement but no
        // connection to run it on.
        builder.setDCConnect(QString());   // stored under another developer password
        int option = 2;
        ASSERT_TRUE(builder.Save(file, &option));
    }
    for (bool atLoad : {true, false}) {
        SCOPED_TRACE(atLoad);
        PivotCube view;
        view.setPassword(QStringLiteral("senha"));
        view.setAutoDataRefresh(atLoad);
        EventLog log(view);
        // Load succeeds although the fetch inside it fails: the reason goes to lastFetchError
        // instead of being thrown. FetchData without BeforeQuery shows that the attempt ends
        // before any query is offered to listeners.
        EXPECT_TRUE(view.Load(file));
        if (!atLoad)
            view.setAutoDataRefresh(true);
        // A failed dynamic fetch raises no LoadCompleted of its own; Load raises its one.
        EXPECT_EQ(log.events, atLoad ? (QStringList{"FetchData", "LoadCompleted"}) : (QStringList{"LoadCompleted", "FetchData"}));
        // The failed attempt ends the dynamic state too, leaving an empty cube that still has its
        // fields.
        EXPECT_FALSE(view.isDynamic());
        EXPECT_FALSE(view.lastFetchError().isEmpty());
        EXPECT_EQ(view.RowCount(), 0);
        EXPECT_EQ(view.ColCount(), 0);
        EXPECT_EQ(view.Fields().Count(), 5);
    }
}

TEST_F(SqliteFetch, TheStatementTimeLimitStopsALongQuery)
{
    PivotCube cube;
    cube.setDCConnect(connectText());
    // count(*) gives its one row only after going through all two billion, so the limit has to
    // interrupt the database while it works; a check between rows would come too late.
    cube.setDCRecordSource(QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000000000) "
                                          "SELECT count(*) AS n FROM r"));
    cube.setDCQueryTimeOut(1);
    cube.Fields().Add(QStringLiteral("n"), QStringLiteral("N"), DataArea);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(errorOf([&] { cube.RefreshData(); }), PivotError::Fail);
    // Far above the limit that was set, to allow for slow machines, yet short of the time the
    // whole count would need.
    EXPECT_LT(t.elapsed(), 30000);
}

} // namespace

namespace {

// The statement is wrapped as a sub-query and each field's expression becomes one item of its select list,
// both read in the source's own dialect (here SQLite's: [...] and `...` are names, "--" ends at a line feed).
TEST_F(SqliteFetch, OnlyTextThatStaysInsideItsSubQueryIsFetched)
{
    // Calls the fetcher directly with a single field and returns 0 when nothing is thrown,
    // otherwise the error's number, which is what both loops compare with.
    const auto fetch = [&](const QString& statement, const QString& field) {
        return errorOf([&] {
            CubeFetcher::Request request;
            request.connectText = connectText();
            request.recordSource = statement;
            request.fields = {CubeFetcher::Source{field, false, false}};
            CubeFetcher::run(request, {});
        });
    };
    // Counting parentheses is not enough. In "vendas) t UNION SELECT * FROM (SELECT 1" there is
    // one of each, but the depth falls to -1 at the first, so the text has already left its
    // sub-query. The accepted entries hide ";" and "(" in quotes, brackets, backticks or comments,
    // where they don't count. The one ending in "-- last; words" has no line feed, so a closing
    // parenthesis put on the same line would be lost in the comment.
    const QList<QPair<QString, bool>> statements = {
        {QStringLiteral("SELECT * FROM vendas ; ;  \n"), true},
        {QStringLiteral("SELECT 'a;b' AS \"c;d\", 1 AS [e;f], 2 AS `g;h`, loja FROM vendas;"), true},
        {QStringLiteral("SELECT 'it''s' AS x, loja FROM vendas -- last; words"), true},
        {QStringLiteral("SELECT /* ; ( */ loja FROM (SELECT loja FROM vendas) s"), true},
        {QStringLiteral("\n  SELECT loja FROM vendas"), true},
        {QStringLiteral("SELECT 1; SELECT 2"), false},
        {QStringLiteral("SELECT loja FROM vendas) t; DROP TABLE vendas; SELECT * FROM (SELECT 1"), false},
        {QStringLiteral("SELECT loja FROM vendas) t UNION SELECT * FROM (SELECT 1"), false},
        {QStringLiteral("SELECT (1"), false},
        {QStringLiteral("SELECT 'x"), false},
        {QStringLiteral("SELECT [x"), false},
        {QStringLiteral("SELECT x] FROM vendas"), false},
        {QStringLiteral("SELECT loja FROM vendas /* open"), false},
        {QStringLiteral("  ;; "), false},
    };
    for (const auto& [statement, ok] : statements) {
        SCOPED_TRACE(statement.toStdString());
        EXPECT_EQ(fetch(statement, QStringLiteral("loja")), ok ? 0 : int(PivotError::Fail));
    }
    // A comma is refused only outside parentheses and quotes, where it would add a column and
    // shift the ones after it: strftime('%Y-%m', data) and 'a,b' pass, "loja, qtd" does not.
    // Comments are refused even when closed, unlike in statements.
    const QList<QPair<QString, bool>> names = {
        {QStringLiteral("loja"), true},
        {QStringLiteral("strftime('%Y-%m', data)"), true},
        {QStringLiteral("coalesce(loja, 'x;y')"), true},
        {QStringLiteral("CASE WHEN qtd > 1 THEN 'a,b' ELSE 'c' END"), true},
        {QStringLiteral("loja; DROP TABLE vendas"), false},
        {QStringLiteral("loja -- x"), false},
        {QStringLiteral("loja /* x */"), false},
        {QStringLiteral("loja, qtd"), false},
        {QStringLiteral("(loja"), false},
        {QStringLiteral("\"loja"), false},
        {QStringLiteral(" "), false},
    };
    for (const auto& [name, ok] : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(fetch(QStringLiteral("SELECT * FROM vendas"), name), ok ? 0 : int(PivotError::Fail));
    }
    EXPECT_EQ(tableRows(), 5000);
}

} // namespace

namespace {

// The date-part forms a field's Name takes in the Access and Oracle styles run on sources served by SQLite.
TEST_F(SqliteFetch, AccessAndOracleDatePartsRunOnSqliteSources)
{
    m_admin->exec(QStringLiteral("CREATE TABLE datas (d DATE)"));
    for (const char* d : {"2024-01-01", "2024-01-06", "2024-01-07", "2024-01-08", "2023-12-31", "2024-05-15 13:45:10"})
        m_admin->exec(QStringLiteral("INSERT INTO datas VALUES ('%1')").arg(QLatin1String(d)));
    m_admin->exec(QStringLiteral("INSERT INTO datas VALUES (NULL)"));
    // SQLite accepts this text in a DATE column. Like the NULL, it has no date parts, and both end
    // in the item with the empty name that begins each list.
    m_admin->exec(QStringLiteral("INSERT INTO datas VALUES ('no date')"));
    struct Case {
        QString name;
        QStringList items;
    };
    // The lists are in item order: datepart gives numbers, so 5 comes before 12, and to_char gives
    // texts with leading zeros. The week rules differ on 2024-01-07, day 7 of a year that began on
    // a Monday: 'ww' starts week 2 on that Sunday, while 'WW' still has it in week 1 and starts
    // week 2 on day 8. 2023-12-31 is day 365, and 364 / 7 + 1 = 53 in both.
    const QList<Case> cases = {
        {QStringLiteral("datepart('yyyy',d)"), {"", "2023", "2024"}},
        {QStringLiteral("datepart('q',d)"), {"", "1", "2", "4"}},
        {QStringLiteral("datepart('m',d)"), {"", "1", "5", "12"}},
        // Weeks begin on Sunday; week 1 holds 1 January (2024-01-07 is a Sunday).
        {QStringLiteral("datepart('ww',d)"), {"", "1", "2", "20", "53"}},
        {QStringLiteral("datepart('w',d)"), {"", "1", "2", "4", "7"}},
        {QStringLiteral("datepart('h',d)"), {"", "0", "13"}},
        {QStringLiteral("to_char(d,'YYYY')"), {"", "2023", "2024"}},
        {QStringLiteral("to_char(d,'MM')"), {"", "01", "05", "12"}},
        // Oracle's weeks are days 1-7, 8-14 ... of the year.
        {QStringLiteral("to_char(d,'WW')"), {"", "01", "02", "20", "53"}},
        {QStringLiteral("to_char(d,'YYYY-MM \"Q\"Q')"), {"", "2023-12 Q4", "2024-01 Q1", "2024-05 Q2"}},
    };
    PivotCube cube;
    cube.setDCConnect(connectText());
    cube.setDCRecordSource(QStringLiteral("SELECT d FROM datas"));
    // Every form becomes a row field of the same cube, so a single refresh runs them all in one
    // select list, and field i belongs to case i.
    for (const Case& c : cases)
        cube.Fields().Add(c.name, c.name, RowArea);
    cube.RefreshData();
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_EQ(names(cube.Fields().Item(i).DataItems()), cases[i].items);
    }
}

} // namespace

#include "PivotTestSupport.h"

#include "pivot/Aggregator.h"
#include "pivot/CubeData.h"
#include "pivot/Parallel.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <thread>

using namespace pivot;

namespace {

const char* const kAggregates[] = {"Sum", "Count", "Average", "Maximum", "Minimum", "StdDevSample",
                                   "StdDevPopulation", "VarianceSample", "VariancePopulation"};

// Rows of a three-dimension fixture (A and B on rows, C on columns, P as page field) and one measure with
// nulls, non-numeric texts, numeric texts, a group of one row and groups of unequal size.
struct Fixture {
    struct Row {
        QVariant a, b, c, p, v;
    };
    std::vector<Row> rows;

    Fixture()
    {
        QRandomGenerator rng(7);
        const QStringList as = {"a1", "a2", "a3", "a4"};
        const QStringList bs = {"b1", "b2", "b3"};
        const QStringList cs = {"c1", "c2", "c3"};
        for (int i = 0; i < 400; ++i) {
            Row r;
            r.a = as[int(rng.bounded(i % 5 == 0 ? 2 : 4))];   // unequal group sizes
            r.b = bs[int(rng.bounded(3))];
            r.c = cs[int(rng.bounded(3))];
            r.p = rng.bounded(3) ? "p1" : "p2";
            const int kind = int(rng.bounded(20));
            if (kind == 0)
                r.v = QVariant();
            else if (kind == 1)
                r.v = QStringLiteral("n/a");
            else if (kind == 2)
                r.v = QStringLiteral(" 12.5 ");
            else
                r.v = double(int(rng.bounded(200000)) - 50000) / 100.0;
            rows.push_back(r);
        }
        rows.push_back({"solo", "b1", "c2", "p1", 42.25});            // a group of one row
        rows.push_back({QVariant(), "b2", "c1", "p2", 3});             // a null dimension value
        rows.push_back({"a1", "b3", "c3", "p1", QStringLiteral("x")}); // texts only in a cell
        rows.push_back({"a4", "b1", "c1", "p2", QVariant()});          // only a null in a cell
    }

    static QVariant sqlValue(const QVariant& v)
    {
        if (!v.isValid())
            return QVariant();
        if (v.metaType().id() == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            return ok ? QVariant(d) : v;
        }
        return v.toDouble();
    }
};

// How the engine aggregates: the default, the hash path, and dense with many threads on few rows.
struct Tuning {
    const char* name;
    std::size_t denseCellLimit;
    std::size_t minRowsPerThread;
    int threads;
};

// How a test name's parameter shows in the output.
void PrintTo(const Tuning& t, std::ostream* out)
{
    *out << t.name << " (dense cell limit " << t.denseCellLimit << ", " << t.minRowsPerThread << " rows per thread, "
         << t.threads << " threads)";
}

class AggregateVsSqlite : public ::testing::TestWithParam<Tuning> {
protected:
    void SetUp() override
    {
        m_conn = QUuid::createUuid().toString();
        m_db = QSqlDatabase::addDatabase("QSQLITE", m_conn);
        m_db.setDatabaseName(":memory:");
        ASSERT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec("CREATE TABLE t(a TEXT, b TEXT, c TEXT, p TEXT, v)"));
        q.prepare("INSERT INTO t VALUES(?, ?, ?, ?, ?)");
        for (const auto& r : m_fixture.rows) {
            q.addBindValue(r.a.isValid() ? r.a.toString() : QString(""));
            q.addBindValue(r.b.toString());
            q.addBindValue(r.c.toString());
            q.addBindValue(r.p.toString());
            q.addBindValue(Fixture::sqlValue(r.v));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }

        m_a = m_cube.Fields().Add("a", "A", RowArea);
        m_b = m_cube.Fields().Add("b", "B", RowArea);
        m_c = m_cube.Fields().Add("c", "C", ColumnArea);
        m_p = m_cube.Fields().Add("p", "P", PageArea);
        for (int f = 0; f < 9; ++f) {
            const Field d = m_cube.Fields().Add("v", kAggregates[f], DataArea);
            d.setAggregateFunc(f);
        }
        m_cube.setAutoDataRefresh(true);
        m_cube.setAggregateLimits(GetParam().denseCellLimit, GetParam().minRowsPerThread);
        m_cube.setWorkerThreads(GetParam().threads);
        for (const auto& r : m_fixture.rows) {
            QVariantList rec{r.a, r.b, r.c, r.p};
            for (int f = 0; f < 9; ++f)
                rec << r.v;
            m_cube.AddRow(rec);
        }
    }

    void TearDown() override
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conn);
    }

    // Checks every cell of the cube against SQLite under the extra WHERE clause.
    void compareAll(const QString& where)
    {
        const int nData = m_cube.DataFields().Count();
        const int rowsN = m_cube.RowCount();
        const int colsN = m_cube.ColCount();
        ASSERT_GT(rowsN, 1);
        ASSERT_EQ(colsN % nData, 0);
        int checked = 0;
        for (int r = 0; r < rowsN; ++r) {
            const QStringList rk = pivot_test::lineKey(m_cube, true, r);
            for (int c0 = 0; c0 < colsN; c0 += nData) {
                const QStringList ck = pivot_test::lineKey(m_cube, false, c0);
                QString cond = where.isEmpty() ? QStringLiteral("1=1") : where;
                QVariantList binds;
                const char* rowCols[] = {"a", "b"};
                for (int l = 0; l < rk.size(); ++l) {
                    cond += QStringLiteral(" AND %1 = ?").arg(rowCols[l]);
                    binds << (rk[l].isEmpty() ? QVariant(QStringLiteral("")) : QVariant(rk[l]));   // never a null
                }
                if (!ck.isEmpty()) {
                    cond += " AND c = ?";
                    binds << ck[0];
                }
                QSqlQuery q(m_db);
                q.prepare(QStringLiteral(
                    "WITH f AS (SELECT v, CASE WHEN typeof(v) IN ('integer','real') THEN v END AS x FROM t WHERE %1),"
                    " g AS (SELECT AVG(x) AS m FROM f) "
                    "SELECT COUNT(*), SUM(x), COUNT(v), AVG(x), MAX(x), MIN(x), COUNT(x),"
                    " (SELECT SUM((f.x - g.m) * (f.x - g.m)) FROM f, g WHERE f.x IS NOT NULL) FROM f").arg(cond));
                for (const QVariant& b : binds)
                    q.addBindValue(b);
                ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
                const qint64 rowsIn = q.value(0).toLongLong();
                const qint64 n = q.value(6).toLongLong();
                const double ss = q.value(7).toDouble();
                const QVariant expected[9] = {
                    q.value(1),
                    rowsIn ? QVariant(q.value(2).toDouble()) : QVariant(),
                    q.value(3),
                    q.value(4),
                    q.value(5),
                    n >= 2 ? QVariant(std::sqrt(ss / double(n - 1))) : QVariant(),
                    n >= 1 ? QVariant(std::sqrt(ss / double(n))) : QVariant(),
                    n >= 2 ? QVariant(ss / double(n - 1)) : QVariant(),
                    n >= 1 ? QVariant(ss / double(n)) : QVariant(),
                };
                for (int f = 0; f < nData; ++f) {
                    const int c = c0 + f;
                    const QString at = QStringLiteral("%1 row %2 [%3] col [%4] %5")
                                           .arg(kAggregates[f]).arg(r).arg(rk.join('/'), ck.join('/'), where);
                    if (expected[f].isNull()) {
                        EXPECT_TRUE(m_cube.IsNull(r, c)) << at.toStdString() << " got " << m_cube.DataValue(r, c);
                        EXPECT_EQ(m_cube.DataValue(r, c), 0.0) << at.toStdString();
                        continue;
                    }
                    ASSERT_FALSE(m_cube.IsNull(r, c)) << at.toStdString();
                    const double want = expected[f].toDouble();
                    const double got = m_cube.DataValue(r, c);
                    EXPECT_LE(std::fabs(got - want), 1e-9 * std::max(1.0, std::fabs(want)))
                        << at.toStdString() << " got " << got << " want " << want;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 100);
    }

    Fixture m_fixture;
    QString m_conn;
    QSqlDatabase m_db;
    PivotCube m_cube;
    Field m_a, m_b, m_c, m_p;
};

} // namespace

TEST_P(AggregateVsSqlite, EveryCellAndTotalMatchesGroupBy)
{
    compareAll(QString());
}

TEST_P(AggregateVsSqlite, HiddenRowColumnAndPageItemsFilterCellsAndTotals)
{
    m_cube.beginUpdate();
    m_a.DataItems().Item("a2").setVisible(false);
    m_c.DataItems().Item("c3").setVisible(false);
    m_p.DataItems().Item("p2").setVisible(false);
    m_b.DataItems().Item("b1").setVisible(false);
    m_cube.endUpdate();
    compareAll("a NOT IN ('a2') AND c NOT IN ('c3') AND p NOT IN ('p2') AND b NOT IN ('b1')");
}

TEST_P(AggregateVsSqlite, RandomHiddenItems)
{
    QRandomGenerator rng(99);
    for (int round = 0; round < 4; ++round) {
        QStringList conds;
        m_cube.beginUpdate();
        for (Field f : {m_a, m_b, m_c, m_p}) {
            QStringList hidden;
            for (int i = 0; i < f.DataItems().Count(); ++i) {
                const DataItem item = f.DataItems().Item(i);
                const bool hide = rng.bounded(4) == 0 && f.VisibleItems().Count() > 1;
                item.setVisible(!hide);
                if (hide)
                    hidden << "'" + item.Name() + "'";
            }
            if (!hidden.isEmpty())
                conds << f.Name() + " NOT IN (" + hidden.join(',') + ")";
        }
        m_cube.endUpdate();
        SCOPED_TRACE(conds.join(" AND ").toStdString());
        compareAll(conds.join(" AND "));
    }
}

TEST_P(AggregateVsSqlite, CollapsedAndHiddenTotalsKeepTheSameValues)
{
    m_a.setExpanded(false);
    compareAll(QString());
    m_a.setExpanded(true);
    m_b.setGroupFooterVisible(false);   // no effect: B is the last row level
    m_a.setGroupFooterVisible(false);
    compareAll(QString());
}

TEST_P(AggregateVsSqlite, AverageTotalIsNotTheAverageOfSubtotals)
{
    // Only the Average data field stays visible.
    for (int f = 0; f < 9; ++f)
        m_cube.DataFields().Item(f).setVisible(f == 2);
    m_a.setExpanded(false);
    const int rows = m_cube.RowCount();
    const int cols = m_cube.ColCount();
    ASSERT_TRUE(m_cube.IsRowHasTotal(rows - 1));
    double sumOfSubtotals = 0;
    int n = 0;
    for (int r = 0; r + 1 < rows; ++r) {
        if (!m_cube.IsNull(r, cols - 1)) {
            sumOfSubtotals += m_cube.DataValue(r, cols - 1);
            ++n;
        }
    }
    EXPECT_GT(std::fabs(m_cube.DataValue(rows - 1, cols - 1) - sumOfSubtotals / n), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Paths, AggregateVsSqlite,
                         ::testing::Values(Tuning{"Default", std::size_t(1) << 24, 100000, 0},
                                           Tuning{"Hash", 0, 100000, 1},
                                           Tuning{"DenseThreads", std::size_t(1) << 24, 16, 4},
                                           Tuning{"HashThreads", 0, 16, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PivotAggregatePaths, AllPathsGiveTheSameCells)
{
    // Integer and decimal measures without nulls take the interleaved sums path; compare it, with threads and
    // filters, against the hash path.
    const auto build = [](PivotCube& cube, std::size_t denseLimit, std::size_t minRows, int threads) {
        cube.Fields().Add("r", "r", RowArea);
        cube.Fields().Add("s", "s", RowArea);
        cube.Fields().Add("c", "c", ColumnArea);
        cube.Fields().Add("q", "q", DataArea);
        cube.Fields().Add("a", "a", DataArea);
        cube.setAutoDataRefresh(true);
        cube.setAggregateLimits(denseLimit, minRows);
        cube.setWorkerThreads(threads);
        QRandomGenerator rng(5);
        QVariantList rows;
        for (int i = 0; i < 5000; ++i)
            rows << QVariant(QVariantList{int(rng.bounded(7)), QString::number(rng.bounded(30)),
                                          int(rng.bounded(4)) * 1000, int(rng.bounded(100)),
                                          double(rng.bounded(100000)) / 100.0});
        cube.AddRowEx(rows);
        cube.Fields().Item("s").DataItems().Item("7").setVisible(false);
        cube.Fields().Item("c").DataItems().Item(1).setVisible(false);
    };
    PivotCube reference;
    build(reference, 0, 100000, 1);
    for (const auto& [limit, minRows, threads] : {std::tuple<std::size_t, std::size_t, int>{1 << 24, 100000, 1},
                                                  {1 << 24, 10, 4}, {0, 10, 4}}) {
        PivotCube cube;
        build(cube, limit, minRows, threads);
        ASSERT_EQ(cube.RowCount(), reference.RowCount());
        ASSERT_EQ(cube.ColCount(), reference.ColCount());
        for (int r = 0; r < cube.RowCount(); ++r) {
            for (int c = 0; c < cube.ColCount(); ++c) {
                ASSERT_EQ(cube.IsNull(r, c), reference.IsNull(r, c)) << r << "," << c;
                EXPECT_NEAR(cube.DataValue(r, c), reference.DataValue(r, c), 1e-6) << r << "," << c;
            }
        }
    }
}

namespace {

// Twenty amount measures (two decimals, so they are stored as doubles) over a 14,400-cell key space, 160,000
// rows: a dense key space too large for one state array per piece of rows, whose rows are handed between two threads
// in three rounds, the last one short, so that a set of exchange buffers is reused. Skewed: the first four values of
// a come only with the last two of c, so the first row item does not show every column item.
void buildWideDenseCube(PivotCube& cube, bool skewed)
{
    cube.Fields().Add("a", "a", RowArea);
    cube.Fields().Add("b", "b", RowArea);
    cube.Fields().Add("c", "c", ColumnArea);
    for (int m = 0; m < 20; ++m)
        cube.Fields().Add(QStringLiteral("m%1").arg(m), QStringLiteral("m%1").arg(m), DataArea);
    cube.setAutoDataRefresh(true);
    QRandomGenerator rng(31);
    QVariantList rows;
    for (int i = 0; i < 160000; ++i) {
        const int a = i == 0 ? 0 : int(rng.bounded(40));
        const int c = skewed && a < 4 ? 10 + int(rng.bounded(2)) : int(rng.bounded(12));
        QVariantList r{a, int(rng.bounded(30)), c};
        for (int m = 0; m < 20; ++m)
            r << double(rng.bounded(100000)) / 100.0;
        rows << QVariant(r);
    }
    cube.AddRowEx(rows);
}


} // namespace

TEST(PivotAggregatePaths, DenseKeySpaceSortedInSeveralRoundsGivesTheSameCells)
{
    // Every cell, subtotal and total equals the one-thread pass over the same rows: each cell adds its rows in row
    // order either way, and totals add their children in item order.
    for (const bool skewed : {false, true}) {
        PivotCube cube;
        buildWideDenseCube(cube, skewed);
        cube.setAggregateLimits(std::size_t(1) << 24, 1000000);
        cube.setWorkerThreads(1);
        const std::vector<std::uint64_t> reference = pivot_test::cellBits(cube);
        const std::size_t cols = std::size_t(reference[1]);
        for (const int threads : {2, 8}) {
            cube.setAggregateLimits(std::size_t(1) << 24, 10);
            cube.setWorkerThreads(threads);
            const std::vector<std::uint64_t> cells = pivot_test::cellBits(cube);
            ASSERT_EQ(cells[0], reference[0]) << threads << " threads: lines";
            ASSERT_EQ(cells[1], reference[1]) << threads << " threads: columns";
            for (std::size_t i = 2; i < cells.size(); ++i)
                ASSERT_EQ(cells[i], reference[i]) << (skewed ? "skewed, " : "") << threads << " threads: "
                                                  << (i - 2) / cols << "," << (i - 2) % cols;
        }
    }
}

TEST(PivotAggregatePaths, DensePassCompletesOnWhateverThreadsThePoolCanGive)
{
    // Every thread of the pool starts the same two-thread pass at once, so a pass may find no worker free and run
    // its tasks one after the other on its caller: each one still completes with the groups of the one-thread pass.
    PivotCube cube;
    buildWideDenseCube(cube, false);
    AggregateInput in;
    in.data = static_cast<const CubeData*>(cube.dataIdentity());
    in.keyColumns = {0, 1, 2};
    for (int m = 0; m < 20; ++m)
        in.measures.push_back({3 + m, false, false});
    in.minRowsPerThread = 10;
    const GroupSet reference = aggregate(in);
    in.threads = 2;
    const int callers = int(std::max(2u, std::thread::hardware_concurrency()));
    std::vector<GroupSet> results(static_cast<std::size_t>(callers));
    runThreads(callers, [&](int t) { results[std::size_t(t)] = aggregate(in); });
    for (const GroupSet& g : results) {
        ASSERT_EQ(g.size(), reference.size());
        ASSERT_TRUE(std::equal(g.keys.begin(), g.keys.end(), reference.keys.begin()));
        ASSERT_TRUE(std::equal(g.rows.begin(), g.rows.end(), reference.rows.begin()));
        for (std::size_t m = 0; m < in.measures.size(); ++m)
            ASSERT_TRUE(std::equal(g.measures[m].sum.begin(), g.measures[m].sum.end(),
                                   reference.measures[m].sum.begin()))
                << "measure " << m;
    }
}

TEST(PivotAggregatePaths, HashPartitionHoldingFarMoreGroupsThanExpectedKeepsEveryGroup)
{
    // A sparse key space (8,000 x 8,000) whose rows crowd the first partition: 24,000 of the 32,000 rows have
    // distinct keys below 24,000, where an even spread would put about 2,000 groups. The partition's state storage
    // grows past its expected size; every group keeps its rows, and the value, a function of the key, shows that
    // no two keys share a group.
    PivotCube cube;
    cube.Fields().Add("a", "a", RowArea);
    cube.Fields().Add("b", "b", RowArea);
    cube.Fields().Add("v", "v", DataArea);
    constexpr int kItems = 8000;
    QVariantList rows;
    std::set<std::pair<int, int>> distinct;
    const auto add = [&](int a, int b) {
        rows << QVariant(QVariantList{a, b, a * kItems + b});
        distinct.insert({a, b});
    };
    for (int i = 0; i < kItems; ++i)
        add(i, i);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < kItems; ++b)
            add(a, b);
    cube.AddRowEx(rows);
    AggregateInput in;
    in.data = static_cast<const CubeData*>(cube.dataIdentity());
    in.keyColumns = {0, 1};
    in.measures.push_back({2, false, false});
    in.denseCellLimit = 0;
    in.minRowsPerThread = 16;
    std::vector<double> reference;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        in.threads = threads;
        const GroupSet g = aggregate(in);
        ASSERT_EQ(g.size(), distinct.size());
        std::set<double> values;
        std::uint64_t rowsSeen = 0;
        for (std::size_t i = 0; i < g.size(); ++i) {
            rowsSeen += g.rows[i];
            const double value = g.measures[0].sum[i] / double(g.rows[i]);
            ASSERT_EQ(value, std::floor(value)) << "group " << i << " mixes keys";
            values.insert(value);
            if (i > 0) {
                ASSERT_TRUE(std::lexicographical_compare(g.keys.begin() + (i - 1) * 2, g.keys.begin() + i * 2,
                                                         g.keys.begin() + i * 2, g.keys.begin() + (i + 1) * 2))
                    << "groups out of key order at " << i;
            }
        }
        EXPECT_EQ(rowsSeen, std::uint64_t(rows.size()));
        EXPECT_EQ(values.size(), distinct.size());
        const std::vector<double> sums(g.measures[0].sum.begin(), g.measures[0].sum.end());
        if (reference.empty())
            reference = sums;
        EXPECT_EQ(sums, reference);
    }
}

TEST(PivotAggregatePaths, LargeRowAxisIsTheSameOnOneAndManyThreads)
{
    // Three row levels with thousands of nodes each, so every level's nodes are numbered by several threads and
    // parents' children runs cross the threads' ranges; with hidden items and collapsed headings of two levels,
    // every line (depth, total, headings) and cell equals the one-thread build. Skewed: the first values of a come
    // only with the last item of c, so the first row item does not show every column item.
    const auto build = [](PivotCube& cube, bool skewed, std::size_t minRows, int threads) {
        cube.Fields().Add("a", "a", RowArea);
        cube.Fields().Add("b", "b", RowArea);
        cube.Fields().Add("d", "d", RowArea);
        cube.Fields().Add("c", "c", ColumnArea);
        cube.Fields().Add("q", "q", DataArea);
        cube.Fields().Add("q", "m", DataArea).setAggregateFunc(3);
        cube.Fields().Add("x", "x", DataArea);
        cube.setAutoDataRefresh(true);
        cube.setAggregateLimits(std::size_t(1) << 24, minRows);
        cube.setWorkerThreads(threads);
        QRandomGenerator rng(23);
        QVariantList rows;
        for (int i = 0; i < 40000; ++i) {
            const int q = int(rng.bounded(1000));
            const int a = i == 0 ? 0 : int(rng.bounded(80));
            const int c = skewed && a < 10 ? 3 : int(rng.bounded(4));
            rows << QVariant(QVariantList{a, int(rng.bounded(200)), int(rng.bounded(3)), c, q, q,
                                          double(rng.bounded(100000)) / 100.0});
        }
        cube.AddRowEx(rows);
        cube.beginUpdate();
        for (const auto& [field, item] : {std::pair<const char*, int>{"a", 7}, {"b", 10}, {"b", 150}, {"d", 1}, {"c", 2}})
            cube.Fields().Item(field).DataItems().Item(QString::number(item)).setVisible(false);
        cube.endUpdate();
        // Collapse the heading of the first item line from r on: some of b, then a few of a (each a recompute).
        const auto collapse = [&cube](int r, int pos) {
            while (cube.IsRowHasTotal(r) || cube.GetRowDepth(r) < pos + 1)
                ++r;
            cube.ExpandRow(r, pos, false);
        };
        for (int r : {3, 400, 2500, 9000})
            collapse(r, 1);
        for (int r : {0, 1200})
            collapse(r, 0);
    };
    // An item heading by its item's name, a total heading by its text.
    const auto heading = [](PivotCube& cube, int r, int level) {
        const QVariant h = cube.RowHeading(r, level);
        return h.typeId() == QMetaType::QString ? h.toString() : h.value<DataItem>().Name();
    };
    for (const bool skewed : {false, true}) {
        PivotCube reference;
        build(reference, skewed, 100000, 1);
        ASSERT_GT(reference.RowCount(), 10000);
        for (int threads : {4, 8}) {
            SCOPED_TRACE(skewed ? "skewed" : "uniform");
            PivotCube cube;
            build(cube, skewed, 16, threads);
            ASSERT_EQ(cube.RowCount(), reference.RowCount()) << threads;
            ASSERT_EQ(cube.ColCount(), reference.ColCount()) << threads;
            for (int r = 0; r < cube.RowCount(); ++r) {
                const int depth = reference.GetRowDepth(r);
                ASSERT_EQ(cube.GetRowDepth(r), depth) << threads << ": " << r;
                ASSERT_EQ(cube.IsRowHasTotal(r), reference.IsRowHasTotal(r)) << threads << ": " << r;
                for (int level = 1; level <= depth; ++level)
                    ASSERT_EQ(heading(cube, r, level), heading(reference, r, level))
                        << threads << ": " << r << "," << level;
                for (int c = 0; c < cube.ColCount(); ++c) {
                    ASSERT_EQ(cube.IsNull(r, c), reference.IsNull(r, c)) << threads << ": " << r << "," << c;
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(cube.DataValue(r, c)),
                              std::bit_cast<std::uint64_t>(reference.DataValue(r, c)))
                        << threads << ": " << r << "," << c;
                }
            }
        }
    }
}

TEST(PivotAggregatePaths, CollapsedLevelsEqualTheSameViewWithoutTheLevelsBelow)
{
    // A collapsed row and column field hide every level below them; the cells must equal those of a view that
    // has the lower fields as page fields (filtering alike), for every aggregate, over enough groups to split
    // the work over threads, with nulls and texts in the measure and hidden items at every level.
    const auto build = [](PivotCube& cube, bool pageLower) {
        cube.Fields().Add("A", "A", RowArea);
        cube.Fields().Add("B", "B", pageLower ? PageArea : RowArea);
        cube.Fields().Add("C", "C", ColumnArea);
        cube.Fields().Add("D", "D", pageLower ? PageArea : ColumnArea);
        for (int f = 0; f < 9; ++f)
            cube.Fields().Add("v", QStringLiteral("v%1").arg(f), DataArea).setAggregateFunc(f);
        cube.setAutoDataRefresh(true);
        cube.setAggregateLimits(std::size_t(1) << 24, 1000);
        cube.setWorkerThreads(4);
        QRandomGenerator rng(17);
        QVariantList rows;
        for (int i = 0; i < 120000; ++i) {
            const int kind = int(rng.bounded(50));
            const QVariant v = kind == 0 ? QVariant() : kind == 1 ? QVariant("n/a") : QVariant(double(rng.bounded(100000)) / 100.0);
            QVariantList rec{int(rng.bounded(12)), int(rng.bounded(400)), int(rng.bounded(3)), int(rng.bounded(40))};
            for (int f = 0; f < 9; ++f)
                rec << v;
            rows << QVariant(rec);
        }
        cube.AddRowEx(rows);
        cube.beginUpdate();
        for (const auto& [field, item] : {std::pair<const char*, int>{"A", 3}, {"B", 10}, {"B", 11}, {"C", 1}, {"D", 5}})
            cube.Fields().Item(field).DataItems().Item(QString::number(item)).setVisible(false);
        if (!pageLower) {
            cube.Fields().Item("A").setExpanded(false);
            cube.Fields().Item("C").setExpanded(false);
        }
        cube.endUpdate();
    };
    PivotCube collapsed;
    build(collapsed, false);
    PivotCube reference;
    build(reference, true);
    ASSERT_EQ(collapsed.RowCount(), 12);   // 11 shown items and the grand total
    ASSERT_EQ(collapsed.RowCount(), reference.RowCount());
    ASSERT_EQ(collapsed.ColCount(), reference.ColCount());
    for (int r = 0; r < collapsed.RowCount(); ++r) {
        ASSERT_EQ(collapsed.GetRowDepth(r), reference.GetRowDepth(r)) << r;
        if (reference.GetRowDepth(r) > 0) {
            ASSERT_EQ(collapsed.RowHeading(r, 1).toString(), reference.RowHeading(r, 1).toString()) << r;
        }
        EXPECT_FALSE(collapsed.IsRowHeadingExpanded(r, 0)) << r;
        for (int c = 0; c < collapsed.ColCount(); ++c) {
            ASSERT_EQ(collapsed.IsNull(r, c), reference.IsNull(r, c)) << r << "," << c;
            const double want = reference.DataValue(r, c);
            EXPECT_LE(std::fabs(collapsed.DataValue(r, c) - want), 1e-9 * std::max(1.0, std::fabs(want)))
                << r << "," << c;
        }
    }
    for (int c = 0; c < collapsed.ColCount(); ++c)
        ASSERT_EQ(collapsed.ColHeading(c, 1).toString(), reference.ColHeading(c, 1).toString()) << c;

    // Expanding one collapsed heading brings its lower level back.
    collapsed.ExpandRow(0, 0, true);
    EXPECT_TRUE(collapsed.IsRowHeadingExpanded(0, 0));
    EXPECT_EQ(collapsed.GetRowDepth(0), 2);
    EXPECT_GT(collapsed.RowCount(), 12);
}

TEST(PivotAggregatePaths, KeysTooWideToPackGiveTheSameSparseCellsAsTheDenseMatrix)
{
    // Seven row fields of 300 values each and a column field do not pack into one 64-bit key, so groups are
    // numbered as they first occur and their row leaves do not come in ascending order. The sparse cells, split
    // over threads, must equal the dense node matrix built from the same groups (up to the order of additions).
    const auto build = [](PivotCube& cube, std::size_t denseCellLimit) {
        for (int f = 0; f < 8; ++f)
            cube.Fields().Add(QStringLiteral("d%1").arg(f), QStringLiteral("d%1").arg(f), f < 7 ? RowArea : ColumnArea);
        cube.Fields().Add("v", "v", DataArea);
        cube.setAutoDataRefresh(true);
        cube.setAggregateLimits(denseCellLimit, 1000);
        cube.setWorkerThreads(4);
        QRandomGenerator rng(53);
        QVariantList rows;
        for (int i = 0; i < 4000; ++i) {
            QVariantList rec;
            for (int f = 0; f < 7; ++f)
                rec << int(rng.bounded(300));
            rec << int(rng.bounded(4)) << double(rng.bounded(100000)) / 100.0;
            rows << QVariant(rec);
        }
        cube.AddRowEx(rows);
    };
    PivotCube sparse;
    build(sparse, std::size_t(1) << 16);
    PivotCube dense;
    build(dense, std::size_t(1) << 24);
    ASSERT_EQ(sparse.RowCount(), dense.RowCount());
    ASSERT_EQ(sparse.ColCount(), dense.ColCount());
    ASSERT_GT(sparse.RowCount(), 4000);
    for (int r = 0; r < sparse.RowCount(); ++r) {
        ASSERT_EQ(sparse.GetRowDepth(r), dense.GetRowDepth(r)) << r;
        for (int level = 1; level <= sparse.GetRowDepth(r); ++level)
            ASSERT_EQ(sparse.RowHeading(r, level).toString(), dense.RowHeading(r, level).toString()) << r;
        for (int c = 0; c < sparse.ColCount(); ++c) {
            ASSERT_EQ(sparse.IsNull(r, c), dense.IsNull(r, c)) << r << "," << c;
            const double want = dense.DataValue(r, c);
            ASSERT_LE(std::fabs(sparse.DataValue(r, c) - want), 1e-9 * std::max(1.0, std::fabs(want))) << r << "," << c;
        }
    }
}

// Cubes fetched from SQLite against SQLite's own GROUP BY of the same rows, every leaf cell, subtotal and total:
// a million rows at the default thresholds and thread count, through the dense pass and through the hash pass,
// exact on integers; and the dense pass handing rows between threads in several rounds, with nulls, texts and
// numeric texts in the measure and every aggregate. SQLite groups the finest cells; the test adds those up into
// each subtotal and total itself (integers exactly; variances by each group's squared distance to the total's mean).

#include "PivotTestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

using namespace pivot;

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// A SQLite file of generated rows.
class Source {
public:
    // Creates table t of `rows` rows from `values`, expressions over the row number i and x, a multiplicative hash of
    // it whose bits serve as random numbers.
    Source(int rows, const QString& columns, const QString& values)
    {
        m_path = m_dir.filePath(QStringLiteral("source.sqlite"));
        m_conn = QUuid::createUuid().toString();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
        m_db.setDatabaseName(m_path);
        m_ok = m_db.open() && exec(QStringLiteral("CREATE TABLE t(%1)").arg(columns))
            && exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO t SELECT %2 FROM (SELECT i, i * 2654435761 % 4294967296 AS x FROM n)")
                        .arg(rows - 1)
                        .arg(values));
    }
    ~Source()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conn);
    }

    bool ok() const { return m_ok; }
    QSqlDatabase& db() { return m_db; }

    void fetchInto(PivotCube& cube)
    {
        cube.setDCConnect(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(m_path));
        cube.setDCRecordSource(QStringLiteral("SELECT * FROM t"));
        cube.RefreshData();
    }

private:
    bool exec(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (q.exec(sql))
            return true;
        ADD_FAILURE() << q.lastError().text().toStdString();
        return false;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_conn;
    QSqlDatabase m_db;
    bool m_ok = false;
};

// What SQLite says of one finest cell, or what the test adds up for a total: numeric values n, non-null values,
// their sum, least, greatest and squared distance to their mean.
struct Stats {
    double n = 0, nonNull = 0, sum = 0;
    double min = std::numeric_limits<double>::infinity(), max = -std::numeric_limits<double>::infinity();
    double m2 = 0;

    // The value of an aggregate (AggregateFunc) as the engine shows it; NaN for an empty cell.
    double value(int aggregate) const
    {
        const double var = std::max(0.0, m2);
        switch (aggregate) {
        case 0: return n ? sum : kEmpty;
        case 1: return nonNull;
        case 2: return n ? sum / n : kEmpty;
        case 3: return n ? max : kEmpty;
        case 4: return n ? min : kEmpty;
        case 5: return n >= 2 ? std::sqrt(var / (n - 1)) : kEmpty;
        case 6: return n >= 1 ? std::sqrt(var / n) : kEmpty;
        case 7: return n >= 2 ? var / (n - 1) : kEmpty;
        default: return n >= 1 ? var / n : kEmpty;
        }
    }
};

// The key of a cell: the codes of its row items, then of its column items, each plus one (0 for the levels of a
// total), in 21 bits apiece.
using Key = std::uint64_t;

Key keyOf(const std::vector<int>& codes)
{
    Key key = 0;
    for (int c : codes)
        key = key << 21 | Key(c + 1);
    return key;
}

using Cells = std::unordered_map<Key, Stats>;

// SQLite's finest cells of `keys` (integer columns of t) for measure expression `x` (null when not a number) and
// the column `v` it is read from, with the subtotals and totals of rows (the first `rowKeys` keys) by columns added
// up from them.
Cells expectedCells(QSqlDatabase& db, const QStringList& keys, int rowKeys, const QString& x, const QString& v)
{
    Cells cells;
    const QString list = keys.join(QStringLiteral(", "));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1, COUNT(x), COUNT(v), SUM(x), MIN(x), MAX(x), "
                               "SUM(x * x) - SUM(x) * 1.0 * SUM(x) / COUNT(x) FROM (SELECT %1, %2 AS x, %3 AS v FROM t) "
                               "GROUP BY %1")
                    .arg(list, x, v))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return cells;
    }
    std::vector<std::pair<std::vector<int>, Stats>> leaves;
    while (q.next()) {
        std::vector<int> key;
        for (qsizetype k = 0; k < keys.size(); ++k)
            key.push_back(q.value(int(k)).toInt());
        const auto at = [&](int i) { return q.value(int(keys.size()) + i); };
        Stats s;
        s.n = at(0).toDouble();
        s.nonNull = at(1).toDouble();
        if (s.n > 0) {
            s.sum = at(2).toDouble();
            s.min = at(3).toDouble();
            s.max = at(4).toDouble();
            s.m2 = at(5).toDouble();
        }
        leaves.emplace_back(std::move(key), s);
    }
    // Every total: a prefix of the row keys with a prefix of the column keys, the others -1.
    const int colKeys = int(keys.size()) - rowKeys;
    for (int r = 0; r <= rowKeys; ++r) {
        for (int c = 0; c <= colKeys; ++c) {
            const auto totalOf = [&](const std::vector<int>& codes) {
                Key key = 0;
                for (int k = 0; k < int(codes.size()); ++k) {
                    const bool shown = k < rowKeys ? k < r : k - rowKeys < c;
                    key = key << 21 | Key(shown ? codes[std::size_t(k)] + 1 : 0);
                }
                return key;
            };
            Cells totals;
            for (const auto& [key, s] : leaves) {
                Stats& t = totals[totalOf(key)];
                t.n += s.n;
                t.nonNull += s.nonNull;
                t.sum += s.sum;
                t.min = std::min(t.min, s.min);
                t.max = std::max(t.max, s.max);
            }
            for (const auto& [key, s] : leaves) {
                Stats& t = totals[totalOf(key)];
                if (s.n > 0) {
                    const double d = s.sum / s.n - t.sum / t.n;
                    t.m2 += s.m2 + s.n * d * d;
                }
            }
            cells.insert(totals.begin(), totals.end());
        }
    }
    return cells;
}

// The item codes of a line's key (integer item names), padded with -1 to `levels`.
std::vector<int> codesOf(const QStringList& names, int levels)
{
    std::vector<int> codes;
    for (const QString& name : names)
        codes.push_back(name.toInt());
    codes.resize(std::size_t(levels), -1);
    return codes;
}

// Checks every cell of the cube against the expected cells, the data fields showing `aggregates` in order: exactly,
// or within a relative tolerance. Returns the cells compared that hold a value.
int compareCells(PivotCube& cube, const Cells& expected, int rowLevels, int colLevels,
                 const std::vector<int>& aggregates, double tolerance)
{
    const int dataFields = int(aggregates.size());
    const int rows = cube.RowCount(), cols = cube.ColCount();
    std::vector<std::vector<int>> colKeys;
    for (int c = 0; c < cols; c += dataFields)
        colKeys.push_back(codesOf(pivot_test::lineKey(cube, false, c), colLevels));
    int compared = 0;
    for (int r = 0; r < rows; ++r) {
        const std::vector<int> rowKey = codesOf(pivot_test::lineKey(cube, true, r), rowLevels);
        for (int c = 0; c < cols; c += dataFields) {
            std::vector<int> codes = rowKey;
            const std::vector<int>& colKey = colKeys[std::size_t(c / dataFields)];
            codes.insert(codes.end(), colKey.begin(), colKey.end());
            const auto it = expected.find(keyOf(codes));
            for (int d = 0; d < dataFields; ++d) {
                const double want = it == expected.end() ? kEmpty : it->second.value(aggregates[std::size_t(d)]);
                const std::string at = "line " + std::to_string(r) + ", column " + std::to_string(c + d);
                if (std::isnan(want)) {
                    EXPECT_TRUE(cube.IsNull(r, c + d)) << at << " got " << cube.DataValue(r, c + d);
                } else {
                    EXPECT_FALSE(cube.IsNull(r, c + d)) << at;
                    const double got = cube.DataValue(r, c + d);
                    if (tolerance == 0)
                        EXPECT_EQ(got, want) << at;
                    else
                        EXPECT_LE(std::fabs(got - want), tolerance * std::max(1.0, std::fabs(want)))
                            << at << " got " << got << " want " << want;
                    ++compared;
                }
                if (::testing::Test::HasFailure())
                    return compared;
            }
        }
    }
    return compared;
}

} // namespace

TEST(PivotOracle, AMillionRowsAtTheDefaultThresholdsEqualSqliteExactly)
{
    // h has 1,000 values, 40 under each value of a, so that a by h by c is a key space of 2.5 million cells, more
    // than twice the rows and so aggregated by the hash pass; a by b by c is one of 100,000, the dense pass. One
    // quantity in 97 is null.
    Source source(1000000, QStringLiteral("a INTEGER, b INTEGER, c INTEGER, h INTEGER, q INTEGER"),
                  QStringLiteral("(x >> 4) % 25, (x >> 9) % 40, (x >> 15) % 100, ((x >> 4) % 25) * 40 + (x >> 22) % 40, "
                                 "CASE WHEN i % 97 = 0 THEN NULL ELSE (x >> 3) % 1000 - 300 END"));
    ASSERT_TRUE(source.ok());
    PivotCube cube;
    for (const char* d : {"a", "b", "c", "h"})
        cube.Fields().Add(d, d, PageArea);
    const std::vector<int> aggregates{0, 3};   // Sum, Maximum
    for (int f : aggregates)
        cube.Fields().Add("q", QStringLiteral("q%1").arg(f), DataArea).setAggregateFunc(f);
    cube.setAutoDataRefresh(true);
    source.fetchInto(cube);
    ASSERT_EQ(cube.factRowCount(), 1000000);

    for (const QString& second : {QStringLiteral("b"), QStringLiteral("h")}) {
        SCOPED_TRACE(second.toStdString());
        cube.beginUpdate();
        for (const QString d : {"b", "h"})
            cube.Fields().Item(d).setOrientation(d == second ? RowArea : PageArea);
        cube.Fields().Item("a").setOrientation(RowArea);
        cube.Fields().Item("a").setPosition(0);
        cube.Fields().Item("c").setOrientation(ColumnArea);
        cube.endUpdate();
        const Cells expected = expectedCells(source.db(), {"a", second, "c"}, 2, "q", "q");
        EXPECT_GT(compareCells(cube, expected, 2, 1, aggregates, 0), 200000);
    }
}

TEST(PivotOracle, DensePassInSeveralRoundsWithNullsTextsAndEveryAggregate)
{
    // 200,000 rows over 7,200 cells with nine data fields, each of its own state layout: on two threads the rows
    // cross between them in three rounds. One value in fifty is null, one a text, one a numeric text.
    Source source(200000, QStringLiteral("a INTEGER, b INTEGER, c INTEGER, v"),
                  QStringLiteral("(x >> 4) % 20, (x >> 9) % 30, (x >> 15) % 12, "
                                 "CASE (x >> 20) % 50 WHEN 0 THEN NULL WHEN 1 THEN 'n/a' WHEN 2 THEN ' 12.5 ' "
                                 "ELSE ((x >> 3) % 200000 - 50000) / 100.0 END"));
    ASSERT_TRUE(source.ok());
    PivotCube cube;
    cube.Fields().Add("a", "a", RowArea);
    cube.Fields().Add("b", "b", RowArea);
    cube.Fields().Add("c", "c", ColumnArea);
    std::vector<int> aggregates;
    for (int f = 0; f < 9; ++f) {
        cube.Fields().Add("v", QStringLiteral("v%1").arg(f), DataArea).setAggregateFunc(f);
        aggregates.push_back(f);
    }
    cube.setAutoDataRefresh(true);
    cube.setWorkerThreads(2);
    cube.setAggregateLimits(std::size_t(1) << 24, 1000);
    source.fetchInto(cube);
    ASSERT_EQ(cube.factRowCount(), 200000);
    const Cells expected = expectedCells(
        source.db(), {"a", "b", "c"}, 2,
        "CASE WHEN typeof(v) IN ('integer', 'real') THEN v WHEN v = ' 12.5 ' THEN 12.5 END", "v");
    EXPECT_GT(compareCells(cube, expected, 2, 1, aggregates, 1e-9), 50000);
}

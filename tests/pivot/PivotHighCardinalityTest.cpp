// A pivot of many rows over few columns (a customer number of up to 1,000,000 values by a category of 100), on a
// sample of 100,000 fact rows: every leaf cell, row total, column total and the grand total equal SQLite's
// GROUP BY of the same rows, before and after items of both axes are hidden.

#include "PivotTestSupport.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cmath>
#include <ostream>
#include <vector>

using namespace pivot;

namespace {

constexpr int kRows = 100000;
// The shown data fields: each reads a measure with its own aggregate; SQL gives the same in this order.
const char* const kSql = "SUM(q), SUM(a), MAX(a)";

class HighCardinality : public ::testing::Test {
protected:
    // Customer numbers are drawn from 1..customers(); the cube aggregates on threads() worker threads.
    virtual int customers() const { return 1000000; }
    virtual int threads() const { return 4; }

    void SetUp() override
    {
        m_conn = QUuid::createUuid().toString();
        m_db = QSqlDatabase::addDatabase("QSQLITE", m_conn);
        m_db.setDatabaseName(":memory:");
        ASSERT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec("CREATE TABLE t(customer INTEGER, category TEXT, q INTEGER, a REAL)"));
        m_cube.Fields().Add("customer", "Customer", RowArea);
        m_cube.Fields().Add("category", "Category", ColumnArea);
        m_cube.Fields().Add("q", "Quantity", DataArea);
        m_cube.Fields().Add("a", "Amount", DataArea);
        m_cube.Fields().Add("a", "Largest", DataArea).setAggregateFunc(3);
        // A dense limit below the pairs of nodes: aggregation by hash and sparse cells, on four threads.
        m_cube.setAggregateLimits(std::size_t(1) << 20, 1000);
        m_cube.setWorkerThreads(threads());
        m_cube.setAutoDataRefresh(true);

        QRandomGenerator rng(36);
        QVariantList records;
        ASSERT_TRUE(m_db.transaction());
        q.prepare("INSERT INTO t VALUES(?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            const int customer = int(rng.bounded(customers())) + 1;
            const QString category = QStringLiteral("Category %1").arg(rng.bounded(100), 3, 10, QLatin1Char('0'));
            const int quantity = int(rng.bounded(100)) + 1;
            const double amount = double(rng.bounded(1000000)) / 100.0;
            records << QVariant(QVariantList{customer, category, quantity, amount, amount});
            q.addBindValue(customer);
            q.addBindValue(category);
            q.addBindValue(quantity);
            q.addBindValue(amount);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(m_db.commit());
        m_cube.AddRowEx(records);
    }

    void TearDown() override
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conn);
    }

    // Rows of `select` as (key, values) under the WHERE clause.
    QHash<QString, std::vector<double>> sql(const QString& keys, const QString& where)
    {
        QSqlQuery q(m_db);
        const QString group = keys.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + keys;
        const QString text = QStringLiteral("SELECT %1%2 FROM t %3%4")
                                 .arg(keys.isEmpty() ? QString() : keys + QStringLiteral(", "), QLatin1String(kSql),
                                      where, group);
        EXPECT_TRUE(q.exec(text)) << q.lastError().text().toStdString();
        const int nKeys = keys.isEmpty() ? 0 : int(keys.count(',')) + 1;
        QHash<QString, std::vector<double>> out;
        while (q.next()) {
            QStringList key;
            for (int k = 0; k < nKeys; ++k)
                key << q.value(k).toString();
            std::vector<double> v;
            for (int d = 0; d < 3; ++d)
                v.push_back(q.value(nKeys + d).toDouble());
            out.insert(key.join('|'), v);
        }
        return out;
    }

    static void expectCell(PivotCube& cube, int r, int c, double want, const std::string& what)
    {
        ASSERT_FALSE(cube.IsNull(r, c)) << what;
        EXPECT_LE(std::fabs(cube.DataValue(r, c) - want), 1e-9 * std::max(1.0, std::fabs(want))) << what;
    }

    // Hides `count` customers drawn with `seed` (the caller brackets the batch); returns their names.
    QStringList hideRandomCustomers(int count, quint32 seed)
    {
        const ItemCollection customers = m_cube.Fields().Item("customer").DataItems();
        QRandomGenerator rng(seed);
        QSet<int> picked;
        while (picked.size() < count)
            picked.insert(int(rng.bounded(qsizetype(customers.Count()))));
        QStringList names;
        for (int i : picked) {
            customers.Item(i).setVisible(false);
            names << customers.Item(i).Name();
        }
        return names;
    }

    // Compares the whole pivot with SQLite under the WHERE clause.
    void compareAll(const QString& where)
    {
        const auto leaves = sql("customer, category", where);
        const auto byCustomer = sql("customer", where);
        const auto byCategory = sql("category", where);
        const auto grand = sql(QString(), where);
        ASSERT_EQ(m_cube.RowCount(), byCustomer.size() + 1);
        ASSERT_EQ(m_cube.ColCount(), (byCategory.size() + 1) * 3);
        QHash<QString, int> rowOf, colOf;
        for (int r = 0; r + 1 < m_cube.RowCount(); ++r)
            rowOf.insert(m_cube.RowHeading(r, 1).value<DataItem>().Name(), r);
        for (int c = 0; c + 3 < m_cube.ColCount(); c += 3)
            colOf.insert(m_cube.ColHeading(c, 1).value<DataItem>().Name(), c);
        ASSERT_EQ(rowOf.size(), byCustomer.size());
        ASSERT_EQ(colOf.size(), byCategory.size());
        const int totalRow = m_cube.RowCount() - 1, totalCol = m_cube.ColCount() - 3;
        ASSERT_TRUE(m_cube.IsRowHasTotal(totalRow));
        ASSERT_TRUE(m_cube.IsColumnHasTotal(totalCol));
        for (auto it = leaves.begin(); it != leaves.end(); ++it) {
            const QStringList key = it.key().split('|');
            ASSERT_TRUE(rowOf.contains(key[0]) && colOf.contains(key[1])) << it.key().toStdString();
            for (int d = 0; d < 3; ++d)
                expectCell(m_cube, rowOf[key[0]], colOf[key[1]] + d, it.value()[std::size_t(d)], "cell " + it.key().toStdString());
        }
        for (auto it = byCustomer.begin(); it != byCustomer.end(); ++it)
            for (int d = 0; d < 3; ++d)
                expectCell(m_cube, rowOf[it.key()], totalCol + d, it.value()[std::size_t(d)], "customer " + it.key().toStdString());
        for (auto it = byCategory.begin(); it != byCategory.end(); ++it)
            for (int d = 0; d < 3; ++d)
                expectCell(m_cube, totalRow, colOf[it.key()] + d, it.value()[std::size_t(d)], "category " + it.key().toStdString());
        for (int d = 0; d < 3; ++d)
            expectCell(m_cube, totalRow, totalCol + d, grand.begin().value()[std::size_t(d)], "grand total");
        // Pairs without rows are empty cells.
        QRandomGenerator rng(5);
        const QStringList customers = rowOf.keys();
        const QStringList categories = colOf.keys();
        for (int i = 0; i < 2000; ++i) {
            const QString& cu = customers[int(rng.bounded(qsizetype(customers.size())))];
            const QString& ca = categories[int(rng.bounded(qsizetype(categories.size())))];
            EXPECT_EQ(m_cube.IsNull(rowOf[cu], colOf[ca]), !leaves.contains(cu + '|' + ca)) << cu.toStdString() << ca.toStdString();
        }
    }

    QString m_conn;
    QSqlDatabase m_db;
    PivotCube m_cube;
};

TEST_F(HighCardinality, CellsAndTotalsEqualSqlBeforeAndAfterHidingItems)
{
    compareAll(QString());
    // Hide three categories and 500 customers in one batch; then show one category again.
    QStringList hiddenCategories{"Category 007", "Category 042", "Category 099"};
    m_cube.beginUpdate();
    const QStringList hiddenCustomers = hideRandomCustomers(500, 8);
    for (const QString& c : hiddenCategories)
        m_cube.Fields().Item("category").DataItems().Item(c).setVisible(false);
    m_cube.endUpdate();
    const auto where = [&] {
        return QStringLiteral("WHERE category NOT IN ('%1') AND customer NOT IN (%2)")
            .arg(hiddenCategories.join("','"), hiddenCustomers.join(','));
    };
    compareAll(where());
    m_cube.Fields().Item("category").DataItems().Item("Category 042").setVisible(true);
    hiddenCategories.removeAll("Category 042");
    compareAll(where());
}

// Key spaces and thread counts that take each way of the partitioned aggregation: a wide key space whose partitions
// hash their groups, and a narrower one whose partitions index their groups densely, each on one and on four
// threads.
struct Path {
    const char* name;
    int customers;
    int threads;
};

void PrintTo(const Path& p, std::ostream* out)
{
    *out << p.name << " (customers 1.." << p.customers << ", " << p.threads << " threads)";
}

class HighCardinalityPaths : public HighCardinality, public ::testing::WithParamInterface<Path> {
protected:
    int customers() const override { return GetParam().customers; }
    int threads() const override { return GetParam().threads; }

    // The emptiness and value of every cell of every 50th line and of the grand total line.
    std::vector<std::pair<bool, double>> cells()
    {
        std::vector<std::pair<bool, double>> out;
        const int last = m_cube.RowCount() - 1;
        std::vector<int> lines;
        for (int r = 0; r < last; r += 50)
            lines.push_back(r);
        lines.push_back(last);
        for (int r : lines)
            for (int c = 0; c < m_cube.ColCount(); ++c)
                out.emplace_back(m_cube.IsNull(r, c), m_cube.DataValue(r, c));
        return out;
    }
};

TEST_P(HighCardinalityPaths, CellsEqualSqlWithHiddenItemsAndAgreeAcrossThreadCounts)
{
    compareAll(QString());
    m_cube.beginUpdate();
    const QStringList hiddenCustomers = hideRandomCustomers(200, 11);
    m_cube.Fields().Item("category").DataItems().Item("Category 013").setVisible(false);
    m_cube.endUpdate();
    compareAll(QStringLiteral("WHERE category <> 'Category 013' AND customer NOT IN (%1)").arg(hiddenCustomers.join(',')));

    // The same view aggregated again on the other thread count gives the same lines and cells.
    const int lines = m_cube.RowCount(), columns = m_cube.ColCount();
    const auto before = cells();
    m_cube.setWorkerThreads(GetParam().threads == 1 ? 4 : 1);
    m_cube.RecalcData();
    ASSERT_EQ(m_cube.RowCount(), lines);
    ASSERT_EQ(m_cube.ColCount(), columns);
    const auto after = cells();
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(after[i].first, before[i].first) << i;
        EXPECT_LE(std::fabs(after[i].second - before[i].second), 1e-9 * std::max(1.0, std::fabs(before[i].second))) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Partitions, HighCardinalityPaths,
                         ::testing::Values(Path{"HashedOneThread", 1000000, 1}, Path{"HashedFourThreads", 1000000, 4},
                                           Path{"IndexedOneThread", 3000, 1}, Path{"IndexedFourThreads", 3000, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

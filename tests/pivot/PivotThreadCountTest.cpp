// The same cube, layout and filters give the same bits in every cell, subtotal and total whatever the number of
// threads: on the benchmark shapes in small, through every aggregation path (pieces of rows, the partitioned dense
// pass, the hash pass), the dense node matrix and the sparse cells, collapsed levels, hidden items and every state
// (counts of nulls and texts, minimum and maximum, variance). In the fixtures the first row item does not show
// every column item, so column nodes first met under later rows must still be numbered in item order.

#include "PivotTestSupport.h"

#include "pivot/MeasureStates.h"

#include <QRandomGenerator>

#include <cstdint>
#include <vector>

using namespace pivot;

namespace {

enum class Shape { Sales, TenMeasures, HighCardinality };

struct Layout {
    const char* name;
    Shape shape;
    QStringList rows, cols;          // field names by area
    QStringList collapsed;           // fields whose items show no lower level
    QStringList hidden;              // "field=item" hidden
    std::size_t denseCellLimit;      // forces the sparse cells below the node pairs
};

void PrintTo(const Layout& l, std::ostream* out)
{
    *out << l.name;
}

// Rows of a shape. Sales: region (20) and product (60) on rows, month (36) on columns, an integer quantity and an
// amount with two decimals that holds nulls and texts now and then; the first region only sells in three months.
// TenMeasures: the same with ten measures. HighCardinality: a customer number of up to 300,000 values by a category
// of 4, the first customer buying in one category only.
QVariantList rowsOf(Shape shape, int n)
{
    QRandomGenerator rng(61);
    QVariantList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QVariantList r;
        if (shape == Shape::HighCardinality) {
            const int customer = i == 0 ? 0 : int(rng.bounded(300000));
            r << customer << QStringLiteral("Category %1").arg(customer == 0 ? 3 : rng.bounded(4));
        } else {
            const int region = i == 0 ? 0 : int(rng.bounded(20));
            const int month = region == 0 ? 33 + int(rng.bounded(3)) : int(rng.bounded(36));
            r << QStringLiteral("Region %1").arg(region) << QStringLiteral("Product %1").arg(rng.bounded(60))
              << QStringLiteral("Month %1").arg(month);
        }
        const int measures = shape == Shape::TenMeasures ? 10 : 2;
        for (int m = 0; m < measures; ++m) {
            if (m % 2 == 0) {
                r << int(rng.bounded(100)) + 1;
                continue;
            }
            const int kind = int(rng.bounded(500));
            r << (kind == 0 ? QVariant() : kind == 1 ? QVariant(QStringLiteral("n/a"))
                                                     : QVariant(double(rng.bounded(1000000)) / 100.0));
        }
        // The amount again for each of its other aggregates.
        if (shape == Shape::Sales)
            r << r.back() << r.back() << r.back() << r.back();
        out << QVariant(r);
    }
    return out;
}

// Declares the fields of a shape in the layout's areas (others as page fields), its measures as data fields: each
// amount as Sum, and on the sales shape also as Average, Maximum, Minimum and sample deviation.
void declare(PivotCube& cube, const Layout& layout)
{
    const QStringList dims = layout.shape == Shape::HighCardinality ? QStringList{"customer", "category"}
                                                                    : QStringList{"region", "product", "month"};
    for (const QString& d : dims)
        cube.Fields().Add(d, d, layout.rows.contains(d) ? RowArea : layout.cols.contains(d) ? ColumnArea : PageArea);
    const int measures = layout.shape == Shape::TenMeasures ? 10 : 2;
    for (int m = 0; m < measures; ++m)
        cube.Fields().Add(QStringLiteral("m%1").arg(m), QStringLiteral("m%1").arg(m), DataArea);
    if (layout.shape == Shape::Sales) {
        for (int f : {2, 3, 4, 5})
            cube.Fields().Add("m1", QStringLiteral("m1 f%1").arg(f), DataArea).setAggregateFunc(f);
    }
    // Area order as listed, whatever the declaration order.
    for (int i = 0; i < layout.rows.size(); ++i)
        cube.Fields().Item(layout.rows[i]).setPosition(i);
    for (int i = 0; i < layout.cols.size(); ++i)
        cube.Fields().Item(layout.cols[i]).setPosition(i);
    cube.setAutoDataRefresh(true);
}

void applyView(PivotCube& cube, const Layout& layout)
{
    cube.beginUpdate();
    for (const QString& f : layout.collapsed)
        cube.Fields().Item(f).setExpanded(false);
    for (const QString& h : layout.hidden) {
        const QStringList parts = h.split('=');
        cube.Fields().Item(parts[0]).DataItems().Item(parts[1]).setVisible(false);
    }
    cube.endUpdate();
}


class SameBitsOnAnyThreadCount : public ::testing::TestWithParam<Layout> {};

} // namespace

TEST_P(SameBitsOnAnyThreadCount, CellsSubtotalsAndTotals)
{
    const Layout& layout = GetParam();
    PivotCube cube;
    declare(cube, layout);
    cube.AddRowEx(rowsOf(layout.shape, layout.shape == Shape::HighCardinality ? 200000 : 150000));
    applyView(cube, layout);
    std::vector<std::uint64_t> reference;
    for (int threads : {1, 2, 4, 8}) {
        // One thread at the default least rows per thread; the others split even these few rows. Setting the
        // limits forgets every computed state, so each count aggregates from the fact rows.
        cube.setWorkerThreads(threads);
        cube.setAggregateLimits(layout.denseCellLimit, threads == 1 ? 100000 : 1000);
        const std::vector<std::uint64_t> bits = pivot_test::cellBits(cube);
        if (threads == 1) {
            reference = bits;
            ASSERT_GT(reference.size(), 2u);
            continue;
        }
        ASSERT_EQ(bits[0], reference[0]) << threads << " threads: rows";
        ASSERT_EQ(bits[1], reference[1]) << threads << " threads: columns";
        const std::size_t cols = std::size_t(reference[1]);
        for (std::size_t i = 2; i < bits.size(); ++i)
            ASSERT_EQ(bits[i], reference[i]) << threads << " threads: row " << (i - 2) / cols << ", column "
                                             << (i - 2) % cols;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SameBitsOnAnyThreadCount,
    ::testing::Values(
        // The partitioned dense pass and the dense node matrix.
        Layout{"Sales", Shape::Sales, {"region", "product"}, {"month"}, {}, {}, std::size_t(1) << 24},
        // Filters on every area; a dense key space small enough for pieces of rows.
        Layout{"SalesSmallKeySpace", Shape::Sales, {"region"}, {"month"}, {}, {"month=Month 7", "product=Product 3"},
               std::size_t(1) << 24},
        // Many groups merged, in pieces, up to the shown level.
        Layout{"HighCardinalityCollapsed", Shape::HighCardinality, {"category", "customer"}, {}, {"category"},
               {"category=Category 1"}, std::size_t(1) << 24},
        Layout{"TenMeasures", Shape::TenMeasures, {"region", "product"}, {"month"}, {}, {}, std::size_t(1) << 24},
        // The hash pass and sparse cells, the root gathered from more than 131,072 row items in pieces.
        Layout{"HighCardinality", Shape::HighCardinality, {"customer"}, {"category"}, {}, {"category=Category 2"},
               std::size_t(1) << 18},
        // No row field: the one row node gathers every group, in pieces.
        Layout{"HighCardinalityOnColumns", Shape::HighCardinality, {}, {"customer"}, {}, {}, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Rows of regions by months with three measures of mixed decimals: amounts of cents; amounts of thousandths; and a
// column that mixes both with one large whole amount and two billion and a quarter, so that its numbers hold three
// decimals and some of them not four, once thought too large to tell apart.
QVariantList mixedDecimalRows(int n)
{
    QRandomGenerator rng(66);
    QVariantList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double cents = double(rng.bounded(10000000)) / 100;
        const double thousandths = double(rng.bounded(1000000)) / 1000;
        const double mixed = i == n / 3 ? 20000000000.0 : i == n / 2 ? 2000000000.25 : i % 7 == 0 ? thousandths : cents;
        out << QVariant(QVariantList{QStringLiteral("Region %1").arg(rng.bounded(20)),
                                     QStringLiteral("Month %1").arg(rng.bounded(36)), cents, thousandths, mixed, mixed,
                                     mixed});
    }
    return out;
}

} // namespace

TEST(SameBitsInAnyOrder, MixedDecimalsGiveTheSameBitsAtAnyThreadsRowOrderAndBatches)
{
    // The decimals of each measure come from its numbers alone and its sums are exact: every cell, subtotal and total
    // of the sums and averages (and of the least and greatest values) is the same bits whatever the threads of the
    // first recompute, the rows' order and the batches they came in (each batch recomputed before the next).
    const QVariantList rows = mixedDecimalRows(140000);
    QVariantList reversed(rows.rbegin(), rows.rend()), shuffled = rows;
    QRandomGenerator rng(7);
    for (qsizetype i = shuffled.size(); i > 1; --i)
        shuffled.swapItemsAt(i - 1, qsizetype(rng.bounded(quint32(i))));
    struct Run {
        int threads;
        const QVariantList* rows;
        int batches;
    };
    const Run runs[] = {{1, &rows, 1}, {2, &shuffled, 3}, {4, &reversed, 7}, {8, &shuffled, 1}, {64, &reversed, 2},
                        {1, &shuffled, 5}};
    std::vector<std::uint64_t> reference;
    for (const Run& run : runs) {
        SCOPED_TRACE(testing::Message() << run.threads << " threads, " << run.batches << " batches");
        PivotCube cube;
        cube.Fields().Add("region", "region", RowArea);
        cube.Fields().Add("month", "month", ColumnArea);
        for (const char* m : {"cents", "thousandths", "mixed"})
            cube.Fields().Add(m, m, DataArea);
        cube.Fields().Add("mixed", "mixed average", DataArea).setAggregateFunc(Average);
        cube.Fields().Add("mixed", "mixed greatest", DataArea).setAggregateFunc(Maximum);
        cube.setWorkerThreads(run.threads);
        cube.setAggregateLimits(std::size_t(1) << 24, 1000);
        cube.setAutoDataRefresh(true);
        const qsizetype n = run.rows->size();
        for (int b = 0; b < run.batches; ++b) {
            cube.AddRowEx(run.rows->mid(n * b / run.batches, n * (b + 1) / run.batches - n * b / run.batches));
            cube.RecalcData();
        }
        const std::vector<std::uint64_t> bits = pivot_test::cellBits(cube);
        if (reference.empty()) {
            reference = bits;
            ASSERT_EQ(reference[0], 21u);
            continue;
        }
        ASSERT_EQ(bits.size(), reference.size());
        const std::size_t cols = std::size_t(reference[1]);
        for (std::size_t i = 2; i < bits.size(); ++i)
            ASSERT_EQ(bits[i], reference[i]) << "row " << (i - 2) / cols << ", column " << (i - 2) % cols;
    }
}

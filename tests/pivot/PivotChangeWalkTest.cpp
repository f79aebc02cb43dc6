// A random walk of changes on one cube (item toggles, field moves and positions, collapsed fields and headings, data
// field functions and visibility, the thread count), each step's result against a twin that goes through the same
// changes but computes every result from the fact rows, with nothing kept from its last recompute. The walking cube
// reuses its cached groups and work arrays wherever it can; every line and every cell must equal the twin's, bit for
// bit.

#include "PivotTestSupport.h"

#include <QRandomGenerator>

#include <cstdint>
#include <functional>
#include <vector>

using namespace pivot;

namespace {

const QStringList kDimensions{"r1", "r2", "c1", "c2", "p"};

void build(PivotCube& cube, const QVariantList& rows)
{
    cube.Fields().Add("r1", "r1", RowArea);
    cube.Fields().Add("r2", "r2", RowArea);
    cube.Fields().Add("c1", "c1", ColumnArea);
    cube.Fields().Add("c2", "c2", PageArea);
    cube.Fields().Add("p", "p", PageArea);
    cube.Fields().Add("m", "m", DataArea);
    cube.Fields().Add("q", "q", DataArea);
    cube.Fields().Add("m", "m max", DataArea).setAggregateFunc(3);
    cube.setAutoDataRefresh(true);
    cube.setAggregateLimits(std::size_t(1) << 24, 200);
    cube.AddRowEx(rows);
}

QVariantList fixtureRows()
{
    QRandomGenerator rng(19);
    QVariantList rows;
    for (int i = 0; i < 8000; ++i) {
        const int kind = int(rng.bounded(100));
        const QVariant m = kind == 0 ? QVariant() : kind == 1 ? QVariant("n/a") : QVariant(double(rng.bounded(100000)) / 100.0);
        rows << QVariant(QVariantList{QStringLiteral("R%1").arg(rng.bounded(8)), int(rng.bounded(16)),
                                      QStringLiteral("C%1").arg(rng.bounded(5)), int(rng.bounded(8)),
                                      int(rng.bounded(3)), m, int(rng.bounded(50)), m});
    }
    return rows;
}

// Every line's key and every cell, as text, for a failure message that shows where the cubes part.
struct Snapshot {
    std::vector<QStringList> rowKeys, colKeys;
    std::vector<std::uint64_t> cells;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(PivotCube& cube)
{
    Snapshot s;
    const int rows = cube.RowCount(), cols = cube.ColCount();
    for (int r = 0; r < rows; ++r)
        s.rowKeys.push_back(pivot_test::lineKey(cube, true, r) << QString::number(cube.IsRowHasTotal(r)));
    for (int c = 0; c < cols; ++c)
        s.colKeys.push_back(QStringList{QString::number(cube.GetColDepth(c)), QString::number(cube.IsColumnHasTotal(c))});
    s.cells = pivot_test::cellBits(cube);
    return s;
}

} // namespace

TEST(PivotChangeWalk, EveryStepEqualsTheSameChangesComputedFromScratch)
{
    const QVariantList rows = fixtureRows();
    PivotCube walker;
    build(walker, rows);
    PivotCube twin;
    build(twin, rows);
    twin.setWorkerThreads(3);
    QRandomGenerator rng(2024);
    // One change, made on both cubes alike; returns what it was.
    using Change = std::function<QString(PivotCube&)>;
    const auto pick = [&](int n) { return int(rng.bounded(n)); };
    for (int step = 0; step < 80; ++step) {
        Change change;
        QString threads;
        switch (pick(8)) {
        case 0: {   // toggle an item
            const QString field = kDimensions[pick(kDimensions.size())];
            const int item = pick(walker.Fields().Item(field).DataItems().Count());
            change = [=](PivotCube& c) {
                const DataItem i = c.Fields().Item(field).DataItems().Item(item);
                i.setVisible(!i.Visible());
                return QStringLiteral("toggle %1 %2").arg(field, i.Name());
            };
            break;
        }
        case 1: {   // move a dimension to another area
            const QString field = kDimensions[pick(kDimensions.size())];
            const int area = QList<int>{RowArea, ColumnArea, PageArea}[pick(3)];
            change = [=](PivotCube& c) {
                c.Fields().Item(field).setOrientation(area);
                return QStringLiteral("move %1 to %2").arg(field).arg(area);
            };
            break;
        }
        case 2: {   // a field's place in its area
            const QString field = kDimensions[pick(kDimensions.size())];
            const int position = pick(3);
            change = [=](PivotCube& c) {
                c.Fields().Item(field).setPosition(position);
                return QStringLiteral("position %1 %2").arg(field).arg(position);
            };
            break;
        }
        case 3: {   // collapse or expand a field
            const QString field = kDimensions[pick(kDimensions.size())];
            const bool expanded = pick(3) == 0;
            change = [=](PivotCube& c) {
                c.Fields().Item(field).setExpanded(expanded);
                return QStringLiteral("expanded %1 %2").arg(field).arg(expanded);
            };
            break;
        }
        case 4: {   // one heading
            if (walker.RowCount() == 0 || walker.RowFields().Count() == 0)
                continue;
            const int row = pick(walker.RowCount());
            const int pos = pick(walker.RowFields().Count());
            const bool flag = pick(2) == 0;
            change = [=](PivotCube& c) {
                c.ExpandRow(row, pos, flag);
                return QStringLiteral("heading %1 %2 %3").arg(row).arg(pos).arg(flag);
            };
            break;
        }
        case 5: {   // a data field's function
            const int field = pick(3);
            const int function = pick(9);
            change = [=](PivotCube& c) {
                c.DataFields().Item(field).setAggregateFunc(function);
                return QStringLiteral("function %1 %2").arg(field).arg(function);
            };
            break;
        }
        case 6: {   // a data field shown or not
            const int field = pick(3);
            change = [=](PivotCube& c) {
                const Field f = c.DataFields().Item(field);
                f.setVisible(!f.Visible());
                return QStringLiteral("data field %1 %2").arg(field).arg(f.Visible());
            };
            break;
        }
        default: {   // the walker's threads
            const int n = 1 + pick(8);
            walker.setWorkerThreads(n);
            threads = QStringLiteral("threads %1").arg(n);
            break;
        }
        }
        const QString what = change ? change(walker) : threads;
        if (change)
            change(twin);
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(what).toStdString());
        // The twin forgets every computed state before it reads.
        twin.setAggregateLimits(std::size_t(1) << 24, 200);
        const Snapshot got = snapshot(walker), want = snapshot(twin);
        ASSERT_EQ(got.rowKeys, want.rowKeys);
        ASSERT_EQ(got.colKeys, want.colKeys);
        ASSERT_EQ(got.cells.size(), want.cells.size());
        for (std::size_t i = 0; i < got.cells.size(); ++i)
            ASSERT_EQ(got.cells[i], want.cells[i]) << "cell " << i;
    }
}

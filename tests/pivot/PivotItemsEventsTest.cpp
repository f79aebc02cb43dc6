/*
 * Exercises a pivot cube's items, events and row loading on cubes built in memory. The usual path
 * is to add fields, append rows whose values follow the order of those fields, write an item's
 * visibility or a field property, then read back item names, line counts, signal counts and
 * recomputeCount(). A write marks the cube stale and a later read does the work, so tests that
 * count recomputes first read RowCount() to settle what loading left pending. Filter reports real
 * visibility changes, while changed also reports writes such as a width. Expected line counts
 * include one line for the grand total.
 */
#include "PivotTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QTime>

#include <cmath>

using namespace pivot;
using pivot_test::errorOf;
using pivot_test::names;

namespace {

// Region on rows, Year on columns, Channel as page field, Sales as data; a few rows.
struct SalesCube {
    // Declared before the field handles, so it is constructed first and destroyed after them.
    PivotCube cube;
    Field region, year, channel, sales;
    SalesCube()
    {
        // The order of these four calls is the order of the values in a record: region, year,
        // channel, sales.
        region = cube.Fields().Add("Region", "Region", RowArea);
        year = cube.Fields().Add("Year", "Year", ColumnArea);
        channel = cube.Fields().Add("Channel", "Channel", PageArea);
        sales = cube.Fields().Add("Sales", "Sales", DataArea);
        // Lets a read after a visibility change recompute by itself; without it the counts would
        // stay as they were until RecalcData().
        cube.setAutoDataRefresh(true);
        const QVariantList rows[] = {
            {"North", 2023, "Web", 10}, {"North", 2024, "Shop", 20}, {"South", 2023, "Web", 5},
            {"South", 2024, "Web", 7},  {"East", 2024, "Shop", 1},
        };
        for (const auto& r : rows)
            cube.AddRow(r);
    }
};

} // namespace

TEST(PivotItems, ItemsAreDistinctValuesInNaturalOrder)
{
    SalesCube f;
    // The rows arrive as North, South, East with repeats, so this shows both the sorting and the
    // removal of duplicates.
    EXPECT_EQ(names(f.region.DataItems()), QStringList({"East", "North", "South"}));
    EXPECT_EQ(names(f.year.DataItems()), QStringList({"2023", "2024"}));
    EXPECT_EQ(f.sales.DataItems().Count(), 0) << "measures have no items";
    const DataItem north = f.region.DataItems().Item("North");
    EXPECT_EQ(north.Caption(), "North");
    // The handle is const but refers to state held by the cube, so the caption changes there while
    // the name, the key for lookups, stays.
    north.setCaption("Norte");
    EXPECT_EQ(north.Caption(), "Norte");
    EXPECT_EQ(north.Name(), "North");
    EXPECT_EQ(QVariant::fromValue(north).toString(), "Norte");
    EXPECT_EQ(f.region.DataItems().Item("North").Caption(), "Norte") << "a new handle sees the caption";
}

TEST(PivotItems, CanonicalNamesOfSourceValues)
{
    struct Case {
        QVariant value;
        QString name;
    };
    // Null, a null string, NaN and a byte array all map to the empty name. Negative zero loses its
    // sign, a double keeps enough digits to tell 0.1 + 0.2 from 0.3, and milliseconds appear when
    // they are not zero.
    const Case cases[] = {
        {QVariant(), ""},
        {QVariant(QString()), ""},
        {QVariant(42), "42"},
        {QVariant(qlonglong(-9000000000LL)), "-9000000000"},
        {QVariant(2.5), "2.5"},
        {QVariant(-0.0), "0"},
        {QVariant(0.1 + 0.2), "0.30000000000000004"},
        {QVariant(std::nan("")), ""},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(QDate(2023, 3, 15)), "2023-03-15"},
        {QVariant(QDateTime(QDate(2023, 3, 15), QTime(18, 5, 1))), "2023-03-15 18:05:01"},
        {QVariant(QDateTime(QDate(2023, 3, 15), QTime(18, 5, 1, 250))), "2023-03-15 18:05:01.250"},
        {QVariant(QTime(7, 8, 9)), "07:08:09"},
        {QVariant(QStringLiteral(" Mixed Case ")), " Mixed Case "},
        {QVariant(QByteArray("\x01\x02")), ""},
    };
    for (const Case& c : cases) {
        // A new cube for each case, so the value under test is the single item at index 0.
        PivotCube cube;
        const Field d = cube.Fields().Add("D", "D", RowArea);
        cube.AddRow({c.value});
        ASSERT_EQ(d.DataItems().Count(), 1);
        EXPECT_EQ(d.DataItems().Item(0).Name(), c.name) << c.value.typeName();
    }
}

TEST(PivotItems, HiddenAndVisibleSubsetsFollowVisibility)
{
    SalesCube f;
    f.region.DataItems().Item("North").setVisible(false);
    EXPECT_EQ(names(f.region.HiddenItems()), QStringList({"North"}));
    EXPECT_EQ(names(f.region.VisibleItems()), QStringList({"East", "South"}));
    EXPECT_EQ(names(f.region.DataItems()), QStringList({"East", "North", "South"})) << "filters keep DataItems order";
    // Lookups are bound to the filtered list: South exists in the field but is not hidden, and two
    // visible items leave index 2 past the end.
    EXPECT_EQ(errorOf([&] { f.region.HiddenItems().Item("South"); }), 5);
    EXPECT_EQ(errorOf([&] { f.region.VisibleItems().Item(2); }), 5);
}

TEST(PivotEvents, EachRealVisibilityChangeRaisesOneFilterDuringTheWrite)
{
    SalesCube f;
    const DataItem north = f.region.DataItems().Item("North");
    QList<bool> seen;
    // Reads the item from inside the event, so the new state must be stored before Filter is
    // raised.
    connectDirect(&f.cube, &PivotCube::Filter, [&] { seen << north.Visible(); });
    QSignalSpy spy(&f.cube, &PivotCube::Filter);

    struct Step {
        bool write;
        int filters;   // Filter events raised by this write
    };
    // The item starts visible, so the writes at positions 0, 2 and 4 are real changes and the
    // other two repeat the current state: three events in all.
    const Step steps[] = {{false, 1}, {false, 0}, {true, 1}, {true, 0}, {false, 1}};
    int total = 0;
    for (const Step& s : steps) {
        north.setVisible(s.write);
        total += s.filters;
        EXPECT_EQ(spy.count(), total) << "after writing " << s.write;
    }
    EXPECT_EQ(seen, QList<bool>({false, true, false})) << "listeners read the new value";
}

TEST(PivotEvents, ListenerSeesTheRecomputedCounts)
{
    SalesCube f;
    ASSERT_EQ(f.cube.RowCount(), 4);   // three regions and the grand total
    // A value no count can have, so a listener that did not run would fail the check.
    int rowsSeen = -1;
    // Asking for the count inside the event must already give North, South and the grand total,
    // not the four lines from before the write.
    connectDirect(&f.cube, &PivotCube::Filter, [&] { rowsSeen = f.cube.RowCount(); });
    f.region.DataItems().Item("East").setVisible(false);
    EXPECT_EQ(rowsSeen, 3);
}

TEST(PivotEvents, BatchRaisesOneFilterAndRecomputesOnce)
{
    PivotCube cube;
    const Field d = cube.Fields().Add("D", "D", RowArea);
    cube.Fields().Add("V", "V", DataArea);
    cube.setAutoDataRefresh(true);
    for (int i = 0; i < 100; ++i)
        cube.AddRow({i, 1});
    // Also settles the recompute left over from loading, which would otherwise be counted with the
    // batch below.
    ASSERT_EQ(cube.RowCount(), 101);
    QSignalSpy spy(&cube, &PivotCube::Filter);
    const int before = cube.recomputeCount();
    cube.beginUpdate();
    cube.beginUpdate();   // nested
    // Even items are already visible, so 50 of the 100 writes are real changes; the 50 items left
    // plus the grand total make the 51 lines expected below.
    for (int i = 0; i < 100; ++i)
        d.DataItems().Item(i).setVisible(i % 2 == 0);
    cube.endUpdate();
    EXPECT_EQ(spy.count(), 0) << "nothing before the outermost endUpdate";
    cube.endUpdate();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(cube.recomputeCount(), before + 1);
    EXPECT_EQ(cube.RowCount(), 51);
    EXPECT_EQ(cube.recomputeCount(), before + 1) << "reads after the batch reuse its recompute";

    // A batch without real changes raises nothing.
    cube.beginUpdate();
    // Item 0 stayed visible in the batch above, so this write changes nothing.
    d.DataItems().Item(0).setVisible(true);
    cube.endUpdate();
    EXPECT_EQ(spy.count(), 1);
    // An unbalanced endUpdate is harmless.
    cube.endUpdate();
    EXPECT_EQ(spy.count(), 1);
}

// The field's visibility in one write gives what item-by-item writes give, with one Filter event and one recompute,
// on a row field (filters the groups) and on a page field (filters the fact rows).
TEST(PivotEvents, OneWriteOfAFieldsVisibilityMatchesItemWritesWithOneFilterAndOneRecompute)
{
    for (const int area : {RowArea, PageArea}) {
        SCOPED_TRACE(area);
        // Builds the same cube twice: 300 rows over 100 items d000 to d099, three rows for each
        // item, with zero padding so that item i is the one numbered i.
        const auto build = [area](PivotCube& cube) {
            const Field d = cube.Fields().Add("D", "D", area);
            cube.Fields().Add("E", "E", RowArea);
            cube.Fields().Add("V", "V", DataArea);
            cube.setAutoDataRefresh(true);
            for (int i = 0; i < 300; ++i)
                cube.AddRow({QStringLiteral("d%1").arg(i % 100, 3, 10, QLatin1Char('0')), i % 7, i});
            return d;
        };
        PivotCube one, many;
        const Field d1 = build(one), dn = build(many);
        // Indexed by item position: items 7 and 42 stay visible and the other 98 become hidden.
        std::vector<bool> keep(100, false);
        keep[42] = true;
        keep[7] = true;
        // Both cubes start with item 3 hidden, so the single write meets a field in a mixed state.
        dn.DataItems().Item(3).setVisible(false);
        // Brings the cube up to date before its recompute count is taken.
        ASSERT_GT(one.RowCount(), 0);
        const int before = one.recomputeCount();
        QSignalSpy filters(&one, &PivotCube::Filter);
        // No cell or line count is read between this write and the next, so both are covered by
        // the one recompute that the later RowCount() causes.
        d1.DataItems().Item(3).setVisible(false);
        ASSERT_EQ(filters.count(), 1);
        d1.setItemsVisible(keep);
        EXPECT_EQ(filters.count(), 2);
        for (int i = 0; i < 100; ++i)
            dn.DataItems().Item(i).setVisible(keep[std::size_t(i)]);
        EXPECT_EQ(names(d1.HiddenItems()), names(dn.HiddenItems()));
        ASSERT_EQ(one.RowCount(), many.RowCount());
        EXPECT_EQ(one.recomputeCount(), before + 1);
        for (int r = 0; r < one.RowCount(); ++r)
            for (int c = 0; c < one.ColCount(); ++c)
                EXPECT_EQ(one.TextValue(r, c), many.TextValue(r, c)) << r << "," << c;

        // The same states again change nothing and raise nothing; a shorter list leaves the items past its end.
        d1.setItemsVisible(keep);
        // An empty list reaches no item, so it neither shows nor hides anything.
        d1.setItemsVisible({});
        EXPECT_EQ(filters.count(), 2);
        // Touches item 0 alone, which was hidden: one more event, and the hidden items go from 98
        // to 97.
        d1.setItemsVisible({true});
        EXPECT_EQ(filters.count(), 3);
        EXPECT_EQ(d1.HiddenItems().Count(), 97);
    }
}

TEST(PivotEvents, SuppressorDropsEventsAndBatchesIgnoreSuppressedChanges)
{
    SalesCube f;
    QSignalSpy spy(&f.cube, &PivotCube::Filter);
    QSignalSpy changes(&f.cube, &PivotCube::changed);
    {
        // Suppression lasts for the enclosing block, and a whole batch begins and ends inside it.
        PivotCube::EventSuppressor quiet(&f.cube);
        f.region.DataItems().Item("North").setVisible(false);
        f.cube.beginUpdate();
        f.region.DataItems().Item("South").setVisible(false);
        f.cube.endUpdate();
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_GE(changes.count(), 2) << "the widget's notice is never suppressed";
    EXPECT_TRUE(changes.first().at(1).toBool());
    // Suppressed changes are not replayed, not even by a batch that ends after the suppressor.
    f.cube.beginUpdate();
    {
        // Here the batch outlives the suppressor. The change must be dropped when it is written,
        // since at endUpdate() events are allowed again.
        EventSuppressor quiet(&f.cube);
        f.region.DataItems().Item("East").setVisible(false);
    }
    f.cube.endUpdate();
    EXPECT_EQ(spy.count(), 0);
    // A real change after both scopes have ended raises its event, which shows that suppression
    // does not linger.
    f.region.DataItems().Item("East").setVisible(true);
    EXPECT_EQ(spy.count(), 1);
}

TEST(PivotEvents, LazyRecomputeFollowsAutoDataRefresh)
{
    SalesCube f;
    f.cube.setAutoDataRefresh(false);
    // The first read still computes the loaded rows although the refresh is off.
    ASSERT_EQ(f.cube.RowCount(), 4);
    f.region.DataItems().Item("East").setVisible(false);
    EXPECT_EQ(f.cube.RowCount(), 4) << "with AutoDataRefresh False only RecalcData recomputes a dirty cube";
    f.cube.RecalcData();
    EXPECT_EQ(f.cube.RowCount(), 3);
    f.cube.AddRow({"West", 2023, "Web", 3});
    // The lines are North, South, West and the grand total: East stays hidden across the new row.
    EXPECT_EQ(f.cube.RowCount(), 4) << "new data makes the cube stale whatever AutoDataRefresh says";
}

TEST(PivotData, BadRecordsAppendNothing)
{
    SalesCube f;
    const qint64 before = f.cube.factRowCount();
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Each call is held as a function so that it runs inside errorOf. In both bulk cases the first
    // record is good, which shows that one bad record refuses the whole list.
    const Case cases[] = {
        {"too few values", [&] { f.cube.AddRow({"North", 2023, "Web"}); }},
        {"too many values", [&] { f.cube.AddRow({"North", 2023, "Web", 1, 2}); }},
        {"no values", [&] { f.cube.AddRow({}); }},
        {"bulk with one bad record", [&] {
             f.cube.AddRowEx({QVariant(QVariantList{"A", 1, "W", 1}), QVariant(QVariantList{"B", 1})});
         }},
        {"bulk with a non-list", [&] { f.cube.AddRowEx({QVariant(QVariantList{"A", 1, "W", 1}), QVariant(3)}); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.call), 5) << c.what;
        EXPECT_EQ(f.cube.factRowCount(), before) << c.what;
    }
    EXPECT_EQ(names(f.region.DataItems()), QStringList({"East", "North", "South"})) << "no item from a refused row";
    f.cube.AddRowEx({QVariant(QVariantList{"A", 1, "W", 1}), QVariant(QVariantList{"B", 1, "W", 2})});
    EXPECT_EQ(f.cube.factRowCount(), before + 2);
    // A cube without fields has no place for even one value.
    PivotCube empty;
    EXPECT_EQ(errorOf([&] { empty.AddRow({1}); }), 5);
}

TEST(PivotData, ItemHandlesExpireWithNewRows)
{
    SalesCube f;
    // Taken before the row is added. The new row makes this handle stale although an item named
    // North still exists, so handles must be fetched again after loading.
    const DataItem north = f.region.DataItems().Item("North");
    f.cube.AddRow({"North", 2025, "Web", 1});
    EXPECT_EQ(errorOf([&] { north.setVisible(false); }), 5);
    EXPECT_EQ(f.region.DataItems().Item("North").Visible(), true);
}

TEST(PivotData, FieldAddedToACubeWithDataIsNullOnEveryRow)
{
    SalesCube f;
    // The five rows already loaded have no value here, so they share one item with the empty name.
    // From now on a record needs five values.
    const Field extra = f.cube.Fields().Add("Extra", "Extra", RowArea);
    EXPECT_EQ(names(extra.DataItems()), QStringList({""}));
    EXPECT_EQ(f.cube.factRowCount(), 5);
    f.cube.AddRow({"North", 2023, "Web", 1, "x"});
    EXPECT_EQ(names(extra.DataItems()), QStringList({"", "x"}));
}

TEST(PivotData, CodeColumnsWidenPastByteAndShortRanges)
{
    PivotCube cube;
    const Field d = cube.Fields().Add("D", "D", RowArea);
    cube.Fields().Add("V", "V", DataArea);
    cube.setAutoDataRefresh(true);
    QVariantList rows;
    // 70000 distinct values exceed both 256 and 65536. Since items sort by number, item i has the
    // name i, and headings 300 and 69999 check codes beyond one byte and beyond two.
    for (int i = 0; i < 70000; ++i)
        rows << QVariant(QVariantList{i, 1});
    cube.AddRowEx(rows);
    EXPECT_EQ(d.DataItems().Count(), 70000);
    EXPECT_EQ(d.DataItems().Item(69999).Name(), "69999");
    EXPECT_EQ(cube.RowCount(), 70001);
    EXPECT_EQ(cube.RowHeading(300, 1).value<DataItem>().Name(), "300");
    EXPECT_EQ(cube.RowHeading(69999, 1).value<DataItem>().Name(), "69999");
}

TEST(PivotEvents, LookOnlyChangesDoNotRecompute)
{
    PivotCube cube;
    const Field d = cube.Fields().Add("D", "D", RowArea);
    cube.Fields().Add("V", "V", DataArea);
    cube.setAutoDataRefresh(true);
    for (int i = 0; i < 10; ++i)
        cube.AddRow({i, 1});
    ASSERT_EQ(cube.RowCount(), 11);
    QSignalSpy changes(&cube, &PivotCube::changed);
    const int before = cube.recomputeCount();
    d.setWidth(2400);
    EXPECT_EQ(cube.RowCount(), 11);
    EXPECT_EQ(cube.recomputeCount(), before) << "a width leaves the cells as they are";
    EXPECT_EQ(changes.count(), 1) << "but the grid is told to repaint";
    // Unlike the width, a new caption makes the next read recompute.
    d.setCaption(QStringLiteral("Dimension"));
    EXPECT_EQ(cube.RowCount(), 11);
    EXPECT_EQ(cube.recomputeCount(), before + 1);
}

TEST(PivotEvents, WritingTheCurrentValueMarksNothing)
{
    PivotCube cube;
    const Field region = cube.Fields().Add("Region", "Region", RowArea);
    const Field city = cube.Fields().Add("City", "City", RowArea);
    const Field sales = cube.Fields().Add("Sales", "Sales", DataArea);
    cube.setAutoDataRefresh(true);
    cube.AddRow({"North", "Oslo", 1});
    cube.AddRow({"North", "Bergen", 2});
    cube.AddRow({"South", "Rome", 3});
    region.setExpanded(false);
    ASSERT_EQ(cube.RowCount(), 3);   // two collapsed regions and the grand total
    QSignalSpy changes(&cube, &PivotCube::changed);
    QSignalSpy filters(&cube, &PivotCube::Filter);
    const int before = cube.recomputeCount();
    // Every write repeats the value the field or item already has, some set above and some by
    // default; City is second on the row axis, hence position 1.
    const std::function<void()> writes[] = {
        [&] { region.setExpanded(false); },
        [&] { city.setExpanded(true); },
        [&] { sales.setVisible(true); },
        [&] { region.setGroupFooterVisible(true); },
        [&] { region.setCaption(QStringLiteral("Region")); },
        [&] { region.setOrientation(RowArea); },
        [&] { city.setPosition(1); },
        [&] { region.DataItems().Item("North").setVisible(true); },
    };
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        writes[i]();
        // This read must come before the count is checked, because a cube wrongly marked stale
        // would recompute here.
        EXPECT_EQ(cube.RowCount(), 3) << "write " << i;
        EXPECT_EQ(cube.recomputeCount(), before) << "write " << i;
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(filters.count(), 0);

    // A write of the same flag still drops the field's per-heading overrides, and that is a change.
    cube.ExpandRow(0, 0, true);
    ASSERT_EQ(cube.RowCount(), 5);   // Bergen, Oslo, North's total, South, grand total
    // Drops the notice of the expansion, so the count below belongs to the next write alone.
    changes.clear();
    // The field's own flag is already false; what changes is North's override, so its lines
    // collapse and the count falls from 5 to 3.
    region.setExpanded(false);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(cube.RowCount(), 3);
}

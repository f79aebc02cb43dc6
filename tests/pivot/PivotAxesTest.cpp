/*
 * Checks the row and column axes a cube lays out from its fields: the lines, their depths and
 * totals, and what the readers answer at and past the edges. Tests mostly start from GeoCube,
 * whose layout is known, change a field, an item or a heading, and compare the lines read back.
 * Auto refresh is on throughout, so a read after a change sees the new layout with no
 * recalculation call in between. Out-of-range calls go through errorOf, which turns the failure
 * into a number to compare.
 */
#include "PivotTestSupport.h"

#include <climits>

using namespace pivot;
using pivot_test::errorOf;

namespace {

// Region > City on rows, Year on columns, Sales and Qty as data fields.
struct GeoCube {
    PivotCube cube;
    Field region, city, year, sales, qty;
    GeoCube()
    {
        // Fields are added in the order in which each row below lists its values. Swapping two Add
        // calls without swapping the row data would put values into the wrong fields.
        region = cube.Fields().Add("Region", "Region", RowArea);
        city = cube.Fields().Add("City", "City", RowArea);
        year = cube.Fields().Add("Year", "Year", ColumnArea);
        sales = cube.Fields().Add("Sales", "Sales", DataArea);
        qty = cube.Fields().Add("Qty", "Qty", DataArea);
        cube.setAutoDataRefresh(true);
        // The figures can be added by hand: Sales come to 10 + 20 + 5 + 7 = 42 and Qty to 1 + 2 +
        // 1 + 3 = 7, the grand totals a later test expects. n2 and s1 each lack a year, which
        // leaves empty cells.
        const QVariantList rows[] = {
            {"North", "n1", 2023, 10, 1}, {"North", "n2", 2024, 20, 2}, {"North", "n1", 2024, 5, 1},
            {"South", "s1", 2023, 7, 3},
        };
        for (const auto& r : rows)
            cube.AddRow(r);
        // With a single visible data field the column axis has no data level: the columns are
        // 2023, 2024 and the total. A test that shows Qty again gets two columns for each of
        // these, six in all.
        qty.setVisible(false);
    }

    // Each row line as "heading/heading|depth|T" for a table comparison.
    QStringList rowLines()
    {
        QStringList out;
        for (int r = 0; r < cube.RowCount(); r = PivotCube::GetNextRow(r)) {
            QStringList parts;
            // Levels run from 1 to the line's depth, so the grand total, at depth 0, has no
            // heading parts and comes out as "|0|T".
            for (int l = 1; l <= cube.GetRowDepth(r); ++l)
                parts << cube.RowHeading(r, l).toString();
            out << parts.join('/') + "|" + QString::number(cube.GetRowDepth(r)) + (cube.IsRowHasTotal(r) ? "|T" : "");
        }
        return out;
    }
};

} // namespace

TEST(PivotAxes, RowLinesAndDepthsFollowExpansionAndTotals)
{
    struct Case {
        const char* what;
        std::function<void(GeoCube&)> change;
        QStringList lines;
    };
    // Two effects in the table are easy to miss. Hiding the region's footer takes the grand total
    // away along with the region totals, leaving three lines. And a collapsed region line carries
    // no T: it stands for its cities instead of closing a group.
    const Case cases[] = {
        {"all expanded", [](GeoCube&) {},
         {"North/n1|2", "North/n2|2", "North Total|1|T", "South/s1|2", "South Total|1|T", "|0|T"}},
        {"collapse all", [](GeoCube& g) { g.region.setExpanded(false); g.city.setExpanded(false); },
         {"North|1", "South|1", "|0|T"}},
        {"one row expanded after collapse", [](GeoCube& g) {
             g.region.setExpanded(false);
             // Row numbers refer to the layout at the moment of the call: with the region
             // collapsed, row 0 is the North line and position 0 its region heading. North opens,
             // while South stays at depth 1.
             g.cube.ExpandRow(0, 0, true);
         },
         {"North/n1|2", "North/n2|2", "North Total|1|T", "South|1", "|0|T"}},
        {"one row collapsed", [](GeoCube& g) { g.cube.ExpandRow(4, 0, false); },
         {"North/n1|2", "North/n2|2", "North Total|1|T", "South|1", "|0|T"}},
        {"field write clears overrides", [](GeoCube& g) {
             // Collapses North by its heading, then writes to the field the value it already has.
             // That write alone drops the override, so North opens again.
             g.cube.ExpandRow(0, 0, false);
             g.region.setExpanded(true);
         },
         {"North/n1|2", "North/n2|2", "North Total|1|T", "South/s1|2", "South Total|1|T", "|0|T"}},
        {"no region totals", [](GeoCube& g) { g.region.setGroupFooterVisible(false); },
         {"North/n1|2", "North/n2|2", "South/s1|2"}},
        {"renamed item and footer caption", [](GeoCube& g) {
             g.region.DataItems().Item("North").setCaption("Norte");
             g.region.setGroupFooterCaption("Subtotal");
         },
         {"Norte/n1|2", "Norte/n2|2", "Norte Subtotal|1|T", "South/s1|2", "South Subtotal|1|T", "|0|T"}},
        {"descending items", [](GeoCube& g) { g.region.setSortType(1); },
         {"South/s1|2", "South Total|1|T", "North/n1|2", "North/n2|2", "North Total|1|T", "|0|T"}},
        {"hidden item", [](GeoCube& g) { g.city.DataItems().Item("n2").setVisible(false); },
         {"North/n1|2", "North Total|1|T", "South/s1|2", "South Total|1|T", "|0|T"}},
        {"no row fields", [](GeoCube& g) { g.region.setOrientation(Hidden); g.city.setOrientation(Hidden); },
         {"|0|T"}},
    };
    for (const Case& c : cases) {
        GeoCube g;
        c.change(g);
        EXPECT_EQ(g.rowLines(), c.lines) << c.what;
    }
}

TEST(PivotAxes, MaxDepthAndCollapseAllGiveDepthOne)
{
    GeoCube g;
    g.qty.setVisible(true);
    EXPECT_EQ(g.cube.GetMaxRowDepth(), 2);
    EXPECT_EQ(g.cube.GetMaxColDepth(), 2);   // year + data level
    g.region.setExpanded(false);
    g.city.setExpanded(false);
    g.year.setExpanded(false);
    for (int r = 0; r < g.cube.RowCount(); ++r)
        EXPECT_LE(g.cube.GetRowDepth(r), 1);
    // The maximum follows the lines shown, not the number of fields: both row fields are still
    // there, but collapsed.
    EXPECT_EQ(g.cube.GetMaxRowDepth(), 1);
    g.qty.setVisible(false);
    EXPECT_EQ(g.cube.GetMaxColDepth(), 1);
}

TEST(PivotAxes, TwoDataFieldsAddTheDataLevelLast)
{
    GeoCube g;
    g.qty.setVisible(true);
    ASSERT_EQ(g.cube.ColCount(), 6);   // (2023, 2024, total) x (Sales, Qty)
    // Levels count from 1, so with Year as the one column field the data level is 2. A total
    // column has depth 1 yet answers to level 2 as well as level 1, both giving the data field.
    const int dataLevel = g.cube.ColFields().Count() + 1;
    const QString captions[] = {"Sales", "Qty"};
    // Columns run 2023 Sales, 2023 Qty, 2024 Sales, 2024 Qty, total Sales, total Qty, so c % 2
    // picks the data field and the totals start at 4.
    for (int c = 0; c < 6; ++c) {
        const bool total = c >= 4;
        EXPECT_EQ(g.cube.GetColDepth(c), total ? 1 : 2) << c;
        EXPECT_EQ(g.cube.ColHeading(c, dataLevel).toString(), captions[c % 2]) << c;
        EXPECT_EQ(g.cube.ColHeading(c, g.cube.GetColDepth(c)).toString(), captions[c % 2]) << c;
        EXPECT_EQ(g.cube.GetDataFieldFromColumn(c).Name(), captions[c % 2]) << c;
        EXPECT_EQ(g.cube.IsColumnHasTotal(c), total) << c;
    }
    EXPECT_EQ(g.cube.ColHeading(2, 1).value<DataItem>().Name(), "2024");
    EXPECT_EQ(g.cube.DataValue(0, 0), 10);   // North/n1 2023 Sales
    EXPECT_EQ(g.cube.DataValue(0, 1), 1);    // North/n1 2023 Qty
    EXPECT_EQ(g.cube.DataValue(5, 4), 42);   // grand total Sales
    EXPECT_EQ(g.cube.DataValue(5, 5), 7);    // grand total Qty
    EXPECT_TRUE(g.cube.IsNull(1, 0));        // North/n2 has no 2023 row
    EXPECT_EQ(errorOf([&] { g.cube.ColHeading(4, 3); }), 5) << "no level beyond the data level";
    EXPECT_EQ(errorOf([&] { g.cube.ColHeading(4, 0); }), 5);
}

TEST(PivotAxes, HeadingExpansionReaders)
{
    GeoCube g;
    // Lines: North/n1, North/n2, North Total, South/s1, South Total, grand total.
    struct Case {
        int row, pos;
        bool expanded;
    };
    // Positions count from 0, unlike heading levels. Position 0 reads as expanded on North's
    // lines, North Total (row 2) included; position 1 is the city, with nothing beneath it; the
    // grand total has no heading to expand.
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {2, 0, true}, {2, 1, false}, {5, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(g.cube.IsRowHeadingExpanded(c.row, c.pos), c.expanded) << c.row << "," << c.pos;
    g.region.setExpanded(false);
    EXPECT_FALSE(g.cube.IsRowHeadingExpanded(0, 0));
    EXPECT_EQ(errorOf([&] { g.cube.IsRowHeadingExpanded(0, 2); }), 5);
    EXPECT_EQ(errorOf([&] { g.cube.IsRowHeadingExpanded(0, -1); }), 5);
    EXPECT_FALSE(g.cube.IsColumnHeadingExpanded(0, 0)) << "the last column level has no children";
}

TEST(PivotAxes, NavigationLoopsEnd)
{
    GeoCube g;
    g.qty.setVisible(true);
    int visited = 0;
    int last = -1;
    for (int r = 0; r < g.cube.RowCount(); r = PivotCube::GetNextRow(r)) {
        EXPECT_GT(r, last);
        last = r;
        ++visited;
    }
    EXPECT_EQ(visited, g.cube.RowCount());
    EXPECT_EQ(PivotCube::GetNextRow(g.cube.RowCount() - 1), g.cube.RowCount());
    EXPECT_EQ(PivotCube::GetNextCol(-1), 0);
    // GetNextRow is static and knows no cube, so the loop condition has to stop at the row count.
    // At INT_MAX it stays put, where adding 1 would overflow.
    EXPECT_EQ(PivotCube::GetNextRow(INT_MAX), INT_MAX);
    EXPECT_EQ(g.cube.DataPosition(1, 2), 1 * 6 + 2);
}

TEST(PivotAxes, NoTotalsWhenEveryDimensionHidesThem)
{
    GeoCube g;
    g.qty.setVisible(true);
    for (Field f : {g.region, g.city, g.year})
        f.setGroupFooterVisible(false);
    ASSERT_EQ(g.cube.RowCount(), 3);
    ASSERT_EQ(g.cube.ColCount(), 4);
    for (int r = 0; r < g.cube.RowCount(); ++r)
        EXPECT_FALSE(g.cube.IsRowHasTotal(r));
    for (int c = 0; c < g.cube.ColCount(); ++c)
        EXPECT_FALSE(g.cube.IsColumnHasTotal(c));
}

TEST(PivotAxes, OutOfRangeReadsThrowFive)
{
    GeoCube g;
    const int rows = g.cube.RowCount();
    const int cols = g.cube.ColCount();
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // There are six rows and three columns, so the counts themselves are the first invalid
    // indexes. Row 2 is North Total with depth 1, which makes level 2 one too many, and the grand
    // total has no level at all.
    const Case cases[] = {
        {"level 0", [&] { g.cube.RowHeading(0, 0); }},
        {"level beyond depth", [&] { g.cube.RowHeading(2, 2); }},
        {"grand total level 1", [&] { g.cube.RowHeading(rows - 1, 1); }},
        {"row -1", [&] { g.cube.RowHeading(-1, 1); }},
        {"row count", [&] { g.cube.GetRowDepth(rows); }},
        {"column count", [&] { g.cube.ColHeading(cols, 1); }},
        {"data level without two data fields", [&] { g.cube.ColHeading(0, 2); }},
        {"cell row", [&] { g.cube.DataValue(rows, 0); }},
        {"cell column", [&] { g.cube.IsNull(0, cols); }},
        {"text", [&] { g.cube.TextValue(-1, 0); }},
        {"position", [&] { g.cube.DataPosition(0, -1); }},
        {"data field column", [&] { g.cube.GetDataFieldFromColumn(cols); }},
        {"expand pos", [&] { g.cube.ExpandRow(0, 5, true); }},
        {"expand row", [&] { g.cube.ExpandColumn(cols, 0, true); }},
        {"total reader", [&] { g.cube.IsColumnHasTotal(-2); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.call), 5) << c.what;
}

TEST(PivotAxes, EmptyCubesAreZeroByZero)
{
    struct Case {
        const char* what;
        std::function<void(PivotCube&)> setup;
    };
    const Case cases[] = {
        {"no fields", [](PivotCube&) {}},
        {"fields, no rows", [](PivotCube& c) {
             c.Fields().Add("D", "D", RowArea);
             c.Fields().Add("V", "V", DataArea);
         }},
        {"every item hidden", [](PivotCube& c) {
             const Field d = c.Fields().Add("D", "D", RowArea);
             c.Fields().Add("V", "V", DataArea);
             c.AddRow({"x", 1});
             c.AddRow({"y", 2});
             d.DataItems().Item(0).setVisible(false);
             d.DataItems().Item(1).setVisible(false);
         }},
        {"every page item hidden", [](PivotCube& c) {
             const Field p = c.Fields().Add("P", "P", PageArea);
             c.Fields().Add("V", "V", DataArea);
             c.AddRow({"x", 1});
             p.DataItems().Item(0).setVisible(false);
         }},
    };
    for (const Case& c : cases) {
        PivotCube cube;
        cube.setAutoDataRefresh(true);
        c.setup(cube);
        EXPECT_EQ(cube.RowCount(), 0) << c.what;
        EXPECT_EQ(cube.ColCount(), 0) << c.what;
        EXPECT_EQ(cube.GetMaxRowDepth(), 0) << c.what;
        EXPECT_EQ(cube.GetMaxColDepth(), 0) << c.what;
        EXPECT_EQ(errorOf([&] { cube.RowHeading(0, 1); }), 5) << c.what;
        EXPECT_EQ(errorOf([&] { cube.DataValue(0, 0); }), 5) << c.what;
        EXPECT_EQ(errorOf([&] { cube.GetColDepth(0); }), 5) << c.what;
    }
}

TEST(PivotAxes, CellsWithoutRowsAreEmptyAndCountOfNullsIsZero)
{
    PivotCube cube;
    cube.setAutoDataRefresh(true);
    cube.Fields().Add("D", "D", RowArea);
    const Field v = cube.Fields().Add("V", "V", DataArea);
    cube.AddRow({"a", QVariant()});
    cube.AddRow({"b", 2});
    EXPECT_TRUE(cube.IsNull(0, 0)) << "a sum over no value is empty";
    v.setAggregateFunc(1);
    EXPECT_FALSE(cube.IsNull(0, 0)) << "a count over rows without value is 0";
    EXPECT_EQ(cube.DataValue(0, 0), 0);
    // Row 2 is the grand total over a and b: 0 + 1 counted values.
    EXPECT_EQ(cube.DataValue(2, 0), 1);
}

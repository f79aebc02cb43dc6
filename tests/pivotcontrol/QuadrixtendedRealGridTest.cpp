/*
 * Runs the control with the real grid inside, to check what the scripted grid cannot show: files
 * on disk, headings on screen and a true double click. The tests share fillSales, which puts two
 * regions with three cities into the control's cube. They fix the twips scale before they build a
 * control, and those that look at the screen show the control and let events run before they use
 * the layout.
 */
#include "ControlTestSupport.h"

#include "pivotcontrol/DynamiCubeHelperMethods.h"
#include "pivotcontrol/DynamiCubeInteraction.h"
#include "pivotgrid/PivotGrid.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using pivotcontrol::Quadrixtended;

namespace {

pivotgrid::PivotGrid* realGrid(Quadrixtended& control)
{
    // Gives null if the control holds another kind of grid; the callers use the result unchecked.
    return qobject_cast<pivotgrid::PivotGrid*>(control.cubCubo());
}

// Regions and cities on the rows, Sales on the columns as the only data field.
void fillSales(Quadrixtended& control)
{
    pivot::PivotCube& cube = *realGrid(control)->cube();
    cube.Fields().Add("Region", "Region", pivot::RowArea);
    cube.Fields().Add("City", "City", pivot::RowArea);
    cube.Fields().Add("Sales", "Sales", pivot::DataArea);
    // The values follow the order in which the fields were added: region, city, sales.
    cube.AddRowEx({QVariant(QVariantList{"North", "Oslo", 10}), QVariant(QVariantList{"North", "Bergen", 30}),
                   QVariant(QVariantList{"South", "Rome", 20})});
    cube.setAutoDataRefresh(true);
}

TEST(QuadrixtendedRealGrid, ALoadedCubeShowsTheGridCollapsed)
{
    // Fixes the scale at 15 twips per pixel, which is 96 dots per inch, so that sizes do not
    // depend on the screen.
    platform::TwipsPerPixel::setOverride(15);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("1.cub");
    {
        // The source lives only in this block, so the file is written and its control gone before
        // the other one loads it.
        Quadrixtended source;
        fillSales(source);
        source.setPassword("cube-secret");
        int options = 3;
        ASSERT_TRUE(source.Save(file, &options));
    }
    Quadrixtended control;
    control.resize(600, 300);
    control.show();
    QApplication::processEvents();
    int completed = 0;
    bool collapsed = false;
    // Looks at the field while the signal is being sent, which proves that the rows are collapsed
    // by then and not just after Load returns. ContainsField comes first, so that Item is not
    // asked for a missing field.
    pivot::connectDirect(&control, &Quadrixtended::LoadCompleted, [&] {
        ++completed;
        collapsed = control.ContainsField("Region") && !control.Fields().Item("Region").Expanded();
    });
    control.setPassword("wrong");
    // A wrong password makes Load return false without an error, and the grid stays hidden.
    EXPECT_FALSE(control.Load(file));
    EXPECT_TRUE(control.cubCubo()->isHidden());
    // Counts from zero again, so that only the successful load can satisfy the check below.
    completed = 0;
    control.setPassword("cube-secret");
    ASSERT_TRUE(control.Load(file));
    EXPECT_GE(completed, 1);
    EXPECT_TRUE(collapsed);
    EXPECT_TRUE(control.cubCubo()->isVisible());
    control.RecalcData();
    EXPECT_EQ(control.RowCount(), 3);  // two collapsed regions and the total
}

TEST(QuadrixtendedRealGrid, DoubleClickOnTheDataHeadingSortsTheRows)
{
    platform::TwipsPerPixel::setOverride(15);
    Quadrixtended control;
    fillSales(control);
    control.resize(600, 300);
    control.show();
    control.cubCubo()->show();
    QApplication::processEvents();
    control.picCubo()->grab();  // the paint places the grid
    pivotgrid::PivotGrid* grid = realGrid(control);

    // Searches the top 120 pixels for the data-field heading, 2 pixels down and 4 across at a
    // time, and stops at the first hit. A column heading without a field is the one wanted; -1
    // means none was found.
    QPoint heading(-1, -1);
    for (int y = 0; y < 120 && heading.x() < 0; y += 2)
        for (int x = 0; x < grid->viewport()->width() && heading.x() < 0; x += 4) {
            const pivotgrid::HitRecord hit = grid->hitAt(QPoint(x, y));
            if (hit.Kind == pivotgrid::HitRecord::ColumnHeading && hit.Field.isNull())
                heading = QPoint(x, y);
        }
    ASSERT_GE(heading.x(), 0) << "no data-field heading in view";

    QList<int> seen;
    // Reads the rank styles when the control passes the double click on, so the sorting must be
    // done before its own signal goes out.
    pivot::connectDirect(&control, &Quadrixtended::DblClick, [&] {
        seen << control.RowFields().Item(0).RankStyle() << control.RowFields().Item(1).RankStyle();
    });
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, heading);
    EXPECT_EQ(seen, (QList<int>{1, 1}));
    EXPECT_EQ(control.RowFields().Item(0).RankOn(), 0);
}

} // namespace

namespace {

// Follows the headings as sorted, not as added: Bergen stands on row 0 and Oslo on row 1, although
// Oslo was added first.
TEST(QuadrixtendedRealGrid, HelpersReadTheItemsTheHeadingsShow)
{
    platform::TwipsPerPixel::setOverride(15);
    Quadrixtended control;
    fillSales(control);
    pivotcontrol::DynamiCubeHelperMethods& helpers = *control.interaction()->BaseClass();
    const pivot::Field region = control.GetFieldbyName("Region");
    const pivot::Field city = control.GetFieldbyName("City");

    // Row 0 shows North and, inside it, Bergen; the grand-total line shows no item.
    control.setSelStartRow(0);
    QString name;
    EXPECT_TRUE(helpers.IsDataItemDisplayed(city, name));
    EXPECT_EQ(name, "Bergen");
    EXPECT_TRUE(helpers.IsDataItemDisplayed(region, name));
    EXPECT_EQ(name, "North");
    // With the region collapsed no city is on display, so the helper returns false for City.
    region.setExpanded(false);
    // Emptied first, so that the "North" left by the call above cannot be taken for an answer.
    name.clear();
    EXPECT_FALSE(helpers.IsDataItemDisplayed(city, name));
    EXPECT_EQ(name, "");
    region.setExpanded(true);

    EXPECT_EQ(helpers.GetHeadingFromPoint("City", 1, 0), "Oslo");
    // A data field and an unknown name both give an empty text, not an error.
    EXPECT_EQ(helpers.GetHeadingFromPoint("Sales", 1, 0), "");
    EXPECT_EQ(helpers.GetHeadingFromPoint("Nothing", 1, 0), "");

    pivotgrid::HitRecord hit;
    hit.Kind = pivotgrid::HitRecord::RowHeading;
    hit.Row = 1;
    hit.Field = city;
    EXPECT_EQ(helpers.GetDataItemFromHitRecord(hit).Name(), "Oslo");
    // Row and field stay the same; the change of kind alone makes the helper return a null item.
    hit.Kind = pivotgrid::HitRecord::DataCell;
    EXPECT_TRUE(helpers.GetDataItemFromHitRecord(hit).isNull());
    // Joins the headings of row 1 from the outer level to the inner one, with the given text
    // between them.
    EXPECT_EQ(helpers.GetHeadingInformation(3, 1, 2, " / "), "North / Oslo");
}

} // namespace

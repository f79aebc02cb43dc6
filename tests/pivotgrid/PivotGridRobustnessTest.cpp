/*
 * Drives the grid through awkward moments: cube changes made from inside its own events, a filter
 * list that outlives its field, and a sweep of points and keys over six layouts. Much of the check
 * is that a test reaches its end at all. A grab() paints the widget at once, which is why it
 * follows the changes even where the picture is dropped.
 */
#include "GridTestSupport.h"

#include "pivotgrid/FilterPopup.h"

#include <QSignalSpy>

using namespace pivotgrid;
using grid_test::SalesGrid;

TEST(PivotGridRobustness, ListenersThatChangeTheCubeMidPaintOrMidEvent)
{
    SalesGrid t;
    // A FetchAttributes listener that collapses the rows while the cells are being drawn.
    bool collapsed = false;
    auto c = pivot::connectDirect(&t.grid, &IPivotGrid::FetchAttributes, [&](pivot::CellAttributes*) {
        // The flag is set before the change, so a listener called again from within it, or for a
        // later cell, does nothing.
        if (!collapsed) {
            collapsed = true;
            t.region.setExpanded(false);
        }
    });
    t.grid.grab();
    EXPECT_TRUE(collapsed);
    // Disconnected before the second grab, which then paints without this listener stepping in.
    QObject::disconnect(c);
    const QImage after = t.grid.grab().toImage();   // the next paint shows the new layout
    EXPECT_FALSE(after.isNull());
    EXPECT_EQ(t.cube.RowCount(), 4);   // three regions and the grand total

    // A Filter listener that filters again (a nested event) and a SelChange listener that scrolls.
    int filters = 0;
    pivot::connectDirect(&t.grid, &IPivotGrid::Filter, [&] {
        // Hiding Rome counts 1 and hides Oslo from inside the listener; that nested event counts 2
        // and no longer equals 1, which ends the recursion.
        if (++filters == 1)
            t.city.DataItems().Item("Oslo").setVisible(false);
    });
    pivot::connectDirect(&t.grid, &IPivotGrid::SelChange, [&] { t.grid.EnsureVisible(t.cube.RowCount() - 1, 0); });
    t.city.DataItems().Item("Rome").setVisible(false);
    EXPECT_EQ(filters, 2);
    t.click(t.grid.cellRect(0, 0).center());
    t.grid.grab();
}

TEST(PivotGridRobustness, AFilterListAppliedAfterTheFieldsWentAwayChangesNothing)
{
    SalesGrid t;
    t.click(t.grid.fieldButtonRect(t.city).center());
    FilterPopup* popup = t.grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    t.cube.Fields().Clear();
    // The spy starts after Clear(), so that an event raised by clearing the fields is not counted
    // against the popup.
    QSignalSpy filter(&t.grid, &IPivotGrid::Filter);
    popup->setChecked(0, false);
    popup->accept();   // the field handle is stale: nothing is applied, nothing is thrown
    EXPECT_EQ(filter.count(), 0);
    EXPECT_EQ(t.cube.RowCount(), 0);
    t.grid.grab();
    for (const QPoint p : {QPoint(10, 10), QPoint(300, 200)})
        EXPECT_EQ(t.grid.hitAt(p).Kind, 0);
}

TEST(PivotGridRobustness, AnyPointAnyKeyOnAnyLayout)
{
    // Sweep the pointer and the keys over grids of several shapes: nothing throws or crashes.
    struct Shape {
        const char* what;
        std::function<void(SalesGrid&)> set;
    };
    const Shape shapes[] = {
        {"default", [](SalesGrid&) {}},
        {"two data fields", [](SalesGrid& t) { t.qty.setVisible(true); }},
        {"no row fields", [](SalesGrid& t) {
             t.region.setOrientation(pivot::PageArea);
             t.city.setOrientation(pivot::PageArea);
         }},
        {"no column fields, no totals", [](SalesGrid& t) {
             t.month.setOrientation(pivot::PageArea);
             t.region.setGroupFooterVisible(false);
             t.city.setGroupFooterVisible(false);
         }},
        {"collapsed, icons right", [](SalesGrid& t) {
             t.region.setExpanded(false);
             t.cube.setOutlineIconAlignment(2);
         }},
        {"no data fields shown", [](SalesGrid& t) { t.sales.setVisible(false); }},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        // A fresh grid for each shape, so that what the clicks and keys leave behind does not
        // reach the next one.
        SalesGrid t(QSize(360, 240));
        s.set(t);
        t.grid.grab();
        // 35 lines of 40 points, 1400 in all, from (0, 0) to (351, 238).
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 360; x += 9) {
                const HitRecord h = t.grid.hitAt(QPoint(x, y));
                EXPECT_GE(h.Kind, 0);
                EXPECT_LE(h.Kind, 6);
                // A hit of kind 1 names a cell, so its indexes must lie below the counts of the
                // present layout.
                if (h.Kind == 1) {
                    EXPECT_LT(h.Row, t.cube.RowCount());
                    EXPECT_LT(h.Column, t.cube.ColCount());
                }
            }
        for (int y = 5; y < 240; y += 23)
            for (int x = 5; x < 360; x += 31) {
                t.click(QPoint(x, y));
                // A list opened by the click is closed unapplied, so that it is not left open for
                // the next click.
                if (FilterPopup* p = t.grid.filterPopup())
                    p->reject();
            }
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Right, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Up})
            QTest::keyClick(&t.grid, k, Qt::ShiftModifier);
        t.grid.Refresh();
        t.grid.grab();
    }
}

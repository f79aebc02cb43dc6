/*
 * Compares painted grids with stored reference images, then samples single pixels for the colours
 * that matter. Three of the tests build a SalesGrid of a set size, change its cube and fields and
 * grab the widget; the last fills a bare PivotGrid of its own. Cell, button and heading positions
 * are asked of the grid once the layout is set, since they follow from it.
 */
#include "GridTestSupport.h"

#include "common/ReferenceImage.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>

using namespace pivotgrid;
using grid_test::SalesGrid;

namespace {

// A dashboard-like look: dark field buttons, tinted headings and totals.
void dashboardLook(pivot::PivotCube& cube)
{
    // The numbers have blue in the high byte and red in the low one, the reverse of QColor's
    // arguments: 0xEEE2D8 for the totals is QColor(0xD8, 0xE2, 0xEE) when a test checks a pixel.
    cube.setCubeBackColor(0xFAF8F6);
    cube.setFieldsBackColor(0x6B4A2F);      // &HBBGGRR: a deep blue
    cube.setFieldsForeColor(0xFFFFFF);
    cube.setFilteredFieldBackColor(0x3D8BE8);
    cube.setFilteredFieldForeColor(0xFFFFFF);
    cube.setHeadingsBackColor(0xF7EFE9);
    cube.setHeadingsForeColor(0x3A2A1F);
    cube.setTotalsBackColor(0xEEE2D8);
    cube.setTotalsForeColor(0x2A1A10);
    cube.setGridColor(0xE0D8D2);
    cube.setBackColor(0xFFFFFF);
    cube.setForeColor(0x333333);
    for (auto font : {cube.Font(), cube.HeadingsFont(), cube.FieldFont(), cube.FilteredFieldFont()})
        font->setSize(9);
    cube.TotalsFont()->setSize(9);
    cube.TotalsFont()->setBold(true);
}

} // namespace

TEST(PivotGridRender, RegionsByMonthsScreenshot)
{
    SalesGrid t(QSize(980, 430));
    dashboardLook(t.cube);
    t.cube.DataFields().Item("Sales").setNumberFormat("#,##0");
    t.channel.DataItems().Item("Store").setVisible(false);
    // The selection covers rows 2 to 3 and columns 1 to 2, which leaves cell (0, 0) clear of it,
    // so that its plain white can be checked below.
    t.grid.setSelStartRow(2);
    t.grid.setSelStartCol(1);
    t.grid.setSelEndRow(3);
    t.grid.setSelEndCol(2);
    const QImage shot = t.grid.grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(shot, "pivotgrid/regions-months"));
    // The grand-total cell carries the totals colour; a plain cell the cell colour.
    const QRect total = t.grid.cellRect(t.cube.RowCount() - 1, t.cube.ColCount() - 1);
    const QRect plain = t.grid.cellRect(0, 0);
    EXPECT_EQ(QColor(shot.pixel(total.left() + 3, total.center().y())), QColor(0xD8, 0xE2, 0xEE));
    EXPECT_EQ(QColor(shot.pixel(plain.left() + 3, plain.center().y())), QColor(Qt::white));
}

TEST(PivotGridRender, DefaultLookWithTwoDataFieldsAndNestedColumns)
{
    SalesGrid t(QSize(980, 360));
    t.qty.setVisible(true);
    // Channel goes to the first place among the column fields, ahead of Month; with the band for
    // the two data fields that makes 3.
    t.channel.setOrientation(pivot::ColumnArea);
    t.channel.setPosition(0);
    t.city.setExpanded(false);
    t.region.setExpanded(true);
    const GridGeometry& g = t.grid.geometry();
    EXPECT_EQ(g.headingBands, 3);   // Channel, Month, data fields
    const QImage shot = t.grid.grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(shot, "pivotgrid/default-look"));
    // Field buttons in the default grey with white text; the cube's own back colour outside the table.
    const QRect button = t.grid.fieldButtonRect(t.region);
    const QColor b(shot.pixel(button.left() + 3, button.center().y()));
    EXPECT_NEAR(b.red(), 0x80, 12);
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 3, 3)), QColor(0xF0, 0xF0, 0xF0));
}

TEST(PivotGridRender, DragFeedbackAndFilterListScreenshots)
{
    SalesGrid t(QSize(820, 300));
    dashboardLook(t.cube);
    const QPoint from = t.grid.fieldButtonRect(t.month).center();
    const QPoint to = t.grid.fieldButtonRect(t.city).center() + QPoint(10, 0);
    QTest::mousePress(t.vp(), Qt::LeftButton, {}, from);
    QTest::mouseMove(t.vp(), from + QPoint(15, 0));
    QTest::mouseMove(t.vp(), to);
    // Taken with the mouse button still down: after the release below, Month is a row field and
    // the layout is another.
    const QImage drag = t.grid.grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(drag, "pivotgrid/drag"));
    // The row-button band is tinted as the drop area while the pointer is over it.
    const QRect zone(0, t.grid.geometry().dataTop() - t.grid.geometry().bandHeight, t.grid.geometry().dataLeft(), 4);
    // The colour ruled out is the cube's own back colour, 0xFAF8F6 from dashboardLook, with its
    // bytes turned round.
    EXPECT_NE(QColor(drag.pixel(zone.left() + 1, zone.top() + 2)), QColor(0xF6, 0xF8, 0xFA));
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, to);
    EXPECT_EQ(t.month.Orientation(), pivot::RowArea);

    t.click(t.grid.fieldButtonRect(t.region).center());
    ASSERT_NE(t.grid.filterPopup(), nullptr);
    t.grid.filterPopup()->setChecked(1, false);
    // The list is pictured after the uncheck but before accept(), which applies it to the grid.
    EXPECT_TRUE(testing_support::matchesReference(t.grid.filterPopup()->grab().toImage(), "pivotgrid/filter-list"));
    t.grid.filterPopup()->accept();
    const QImage filtered = t.grid.grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(filtered, "pivotgrid/filtered"));
}

TEST(PivotGridRender, ScrolledHeadingsStayReadable)
{
    // Two regions of sixty cities each: scrolled into the middle of the first, its name is still shown.
    pivotgrid::PivotGrid grid;
    pivot::PivotCube& cube = *grid.cube();
    cube.Fields().Add("Region", "Region", pivot::RowArea);
    cube.Fields().Add("City", "City", pivot::RowArea);
    cube.Fields().Add("Sales", "Sales", pivot::DataArea);
    QVariantList rows;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 60; ++c)
            rows << QVariant(QVariantList{QString("Region %1").arg(r), QString("City %1").arg(c, 2, 10, QChar('0')), c + 1});
    cube.AddRowEx(rows);
    grid.resize(420, 300);
    grid.show();
    // The pending layout events have to run first, because a QScrollBar clamps setValue() to the
    // range it has at that moment.
    QApplication::processEvents();
    const GridGeometry& g = grid.geometry();
    // Twenty and a half rows: with a row height of 20 that would be 410, so the view starts
    // partway through a row inside Region 0.
    grid.verticalScrollBar()->setValue(20 * g.rowHeight + g.rowHeight / 2);
    const QImage shot = grid.grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(shot, "pivotgrid/scrolled"));
    // Some dark text pixels in the level-1 column's first visible line.
    const int y0 = g.dataTop();
    int dark = 0;
    for (int y = y0; y < y0 + g.rowHeight; ++y)
        for (int x = g.levelX[0] + 16; x < g.levelX[1] - 4; ++x)
            dark += QColor(shot.pixel(x, y)).lightness() < 100 ? 1 : 0;
    // Lightness runs from 0 to 255; asking for more than ten pixels under 100 finds text without
    // depending on exact glyph shapes.
    EXPECT_GT(dark, 10);
}

/*
 * Checks what the grid reports for a point, from the kind of thing hit to its row, column, field
 * and level, and the full text where a caption is cut. Many points come from the grid's own
 * rectangles for cells, headings and field buttons, so they follow the layout instead of fixed
 * pixels. Other tests change fields, fonts or widths and read the resulting geometry back. Every
 * test builds its own SalesGrid.
 */
#include "GridTestSupport.h"

#include <QSet>
#include <QSignalSpy>

using namespace pivotgrid;
using grid_test::SalesGrid;

TEST(PivotGridHit, KindsRowsColumnsFieldsAndLevels)
{
    SalesGrid t;
    const GridGeometry& g = t.grid.geometry();
    ASSERT_EQ(t.cube.RowCount(), 10);   // East/Tokyo, total, North x2, total, South x3, total, grand total
    ASSERT_EQ(t.cube.ColCount(), 7);
    ASSERT_EQ(t.cube.GetRowDepth(1), 1);   // East Total
    struct Case {
        const char* what;
        QPoint at;
        // -1 marks an axis the hit has no index on. For a field button the index is the field's
        // place in its area: City is the second row field, so its button gives row 1.
        int kind, row, column;
        pivot::Field field;
        // Counts heading levels from 1 at the outermost field. A total takes the level of the
        // field it sums, so North's total in row 4 gives 1, not 2; grand totals, buttons and data
        // cells give 0.
        int level;
    };
    const QRect cell = t.grid.cellRect(3, 2);
    const QRect grandRow = t.grid.rowHeadingRect(9, 1);
    const Case cases[] = {
        {"data cell", cell.center(), 1, 3, 2, {}, 0},
        {"row heading, city level", t.grid.rowHeadingRect(3, 2).center(), 3, 3, -1, t.city, 2},
        {"row heading, region level", t.grid.rowHeadingRect(3, 1).center(), 3, 3, -1, t.region, 1},
        {"row total heading (owner field)", t.grid.rowHeadingRect(4, 2).center(), 3, 4, -1, t.region, 1},
        {"grand total row", grandRow.center(), 3, 9, -1, t.region, 0},
        {"column heading", t.grid.colHeadingRect(1, 0).center(), 2, -1, 1, t.month, 1},
        {"grand total column", t.grid.colHeadingRect(6, 0).center(), 2, -1, 6, t.month, 0},
        {"column-field button", t.grid.fieldButtonRect(t.month).center(), 4, -1, 0, t.month, 0},
        {"row-field button", t.grid.fieldButtonRect(t.city).center(), 5, 1, -1, t.city, 0},
        {"page-field button", t.grid.fieldButtonRect(t.channel).center(), 6, -1, 0, t.channel, 0},
        {"data-field button is not in the table", t.grid.fieldButtonRect(t.sales).center(), 0, -1, -1, {}, 0},
        {"right of the table", QPoint(g.tableWidth() + 20, g.dataTop() + 5), 0, -1, -1, {}, 0},
        {"below the table", QPoint(g.dataLeft() + 5, g.tableHeight() + 20), 0, -1, -1, {}, 0},
        {"corner above the row buttons", QPoint(g.dataLeft() - 3, g.headingsTop() + 1), 0, -1, -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HitRecord h = t.grid.hitAt(c.at);
        EXPECT_EQ(h.Kind, c.kind);
        EXPECT_EQ(h.Row, c.row);
        EXPECT_EQ(h.Column, c.column);
        EXPECT_TRUE(h.Field == c.field) << h.Field.Name().toStdString();
        EXPECT_EQ(h.Level, c.level);
    }
}

TEST(PivotGridHit, CalcHitFollowsThePointerAndIsNothingOutside)
{
    SalesGrid t;
    const QPoint p = t.grid.cellRect(2, 3).center();
    HitRecord seenInMouseDown;
    // Asks for the hit from inside the event, which shows that the pointer position is already
    // updated when listeners run.
    pivot::connectDirect(&t.grid, &IPivotGrid::MouseDown, [&](pivot::MouseArgs*) { seenInMouseDown = t.grid.CalcHit(); });
    t.click(p);
    EXPECT_EQ(seenInMouseDown.Kind, 1);
    EXPECT_EQ(seenInMouseDown.Row, 2);
    EXPECT_EQ(seenInMouseDown.Column, 3);
    EXPECT_EQ(t.grid.CalcHit().Kind, 1);
    // The click left the pointer over the cell, so CalcHit would go on answering 1 without this.
    t.grid.markPointerOutside();
    EXPECT_EQ(t.grid.CalcHit().Kind, 0);
    QTest::mouseMove(t.vp(), t.grid.rowHeadingRect(0, 1).center());
    EXPECT_EQ(t.grid.CalcHit().Kind, 3);
    // Sent straight to the viewport, because the test has no real pointer to move out of the
    // window.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.vp(), &leave);
    EXPECT_EQ(t.grid.CalcHit().Kind, 0);
}

TEST(PivotGridHit, DataFieldHeadingsHaveNoFieldWithSeveralDataFields)
{
    SalesGrid t;
    // A second visible data field splits each month into one column per data field and adds a
    // heading band for their names.
    t.qty.setVisible(true);
    const GridGeometry& g = t.grid.geometry();
    ASSERT_TRUE(g.dataSplit);
    ASSERT_EQ(g.headingBands, 2);
    const HitRecord top = t.grid.hitAt(t.grid.colHeadingRect(0, 0).center());
    EXPECT_EQ(top.Kind, 2);
    EXPECT_TRUE(top.Field == t.month);
    // Band 1 of column 1 is the Qty heading. No single pivot field owns it, so Field is null, but
    // Level still has to be one that ColHeading accepts: 2, the level after Month's 1.
    const HitRecord data = t.grid.hitAt(t.grid.colHeadingRect(1, 1).center());
    EXPECT_EQ(data.Kind, 2);
    EXPECT_EQ(data.Column, 1);
    EXPECT_TRUE(data.Field.isNull());
    EXPECT_EQ(data.Level, 2);
    EXPECT_EQ(t.cube.ColHeading(1, data.Level).toString(), "Qty");
}

TEST(PivotGridHit, EmptyAndFullyFilteredCubesKeepTheirButtons)
{
    PivotGrid empty;
    empty.resize(400, 300);
    empty.show();
    QApplication::processEvents();
    EXPECT_EQ(empty.RowCount(), 0);
    EXPECT_FALSE(empty.grab().isNull());
    for (const QPoint p : {QPoint(5, 5), QPoint(200, 150), QPoint(399, 299)})
        EXPECT_EQ(empty.hitAt(p).Kind, 0);
    // An empty grid has no cell even at 0, 0, so the call is out of range and throws error 5.
    EXPECT_EQ(grid_test::errorOf([&] { empty.EnsureVisible(0, 0); }), 5);
    QTest::keyClick(&empty, Qt::Key_Down);   // nothing to move, nothing thrown

    // Every item of a row field hidden by code: no data, but the buttons stay so the user can undo it.
    SalesGrid t;
    for (int i = 0; i < t.region.DataItems().Count(); ++i)
        t.region.DataItems().Item(i).setVisible(false);
    // The grand total row goes too, so zero really means no rows.
    EXPECT_EQ(t.cube.RowCount(), 0);
    const HitRecord h = t.grid.hitAt(t.grid.fieldButtonRect(t.region).center());
    EXPECT_EQ(h.Kind, 5);
    EXPECT_TRUE(h.Field == t.region);
    t.click(t.grid.fieldButtonRect(t.region).center());
    // Stops the test on null, since the next lines dereference the popup.
    ASSERT_NE(t.grid.filterPopup(), nullptr);
    t.grid.filterPopup()->setAllChecked(true);
    t.grid.filterPopup()->accept();
    EXPECT_EQ(t.cube.RowCount(), 10);
}

TEST(PivotGridHit, BorderStyleDrawsAFrame)
{
    SalesGrid t;
    EXPECT_EQ(t.grid.frameShape(), QFrame::NoFrame);
    // Set on the cube, yet the grid's frame must follow at once, with no refresh in between.
    t.cube.setBorderStyle(1);
    EXPECT_EQ(t.grid.frameShape(), QFrame::Box);
    t.cube.setBorderStyle(0);
    EXPECT_EQ(t.grid.frameShape(), QFrame::NoFrame);
}

TEST(PivotGridHit, PageBandWrapsAndCanBeHidden)
{
    SalesGrid t(QSize(260, 400));
    // Four page fields on a narrow grid.
    for (const char* name : {"Segment A", "Segment B", "Segment C"})
        t.cube.Fields().Add(name, name, pivot::PageArea);
    const GridGeometry& wrapped = t.grid.geometry();
    // Counts a new line each time y changes from one page button to the next, which relies on the
    // buttons of a line standing together in the list. No button has y -1, so the first one
    // counts.
    int lines = 0, lastY = -1;
    for (const FieldButton& b : wrapped.buttons)
        if (b.orientation == pivot::PageArea && b.rect.y() != lastY) {
            ++lines;
            lastY = b.rect.y();
        }
    EXPECT_GT(lines, 1);
    // Kept as a plain number because the setters below lay the grid out again.
    const int wrappedHeight = wrapped.pageBandHeight;
    t.cube.setPageFieldsWrap(false);
    EXPECT_LT(t.grid.geometry().pageBandHeight, wrappedHeight);
    t.cube.setPageFieldsVisible(false);
    EXPECT_EQ(t.grid.geometry().pageBandHeight, 0);
    EXPECT_TRUE(t.grid.fieldButtonRect(t.channel).isNull());
    EXPECT_EQ(t.grid.hitAt(QPoint(20, 3)).Kind, 0);
}

// Data-field buttons in the corner show their whole captions, at normal and large fonts (96 and 144 dots per inch):
// they wrap onto further lines of the button band instead of shrinking, and stay inside the corner above the headings.
TEST(PivotGridHit, DataFieldButtonsWrapInTheCornerRatherThanCutTheirCaptions)
{
    struct Case {
        const char* name;
        // Split evenly between the two row fields. At 15 twips a pixel, 2100 gives each field 1050
        // twips, or 70 pixels, and so a corner of about 140.
        int cornerTwips;
        // 12 points at 96 dots per inch take 16 pixels, the same as 8 points at 144, so the larger
        // size stands in for the denser screen.
        double points;
        QStringList captions;
        // True when the buttons need more than one line. A lone button cannot wrap, however wide
        // its caption, so the last case expects false.
        bool wraps;
    } cases[] = {
        {"two short, wide corner", 4500, 8, {"Valor", "Quantidade"}, false},
        {"three in a narrow corner", 2100, 8, {"Valor", "Quantidade", "Total faturado"}, true},
        {"three in a narrow corner, large font", 2100, 12, {"Valor", "Quantidade", "Total faturado"}, true},
        {"four in a middling corner", 3000, 8, {"Q", "Val", "Faixas", "Minutos"}, true},
        {"a caption wider than the corner, large font", 1200, 12, {"Total faturado no ano"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SalesGrid t;
        // Takes the fixture's own measures out of the corner, leaving just the captions of the
        // case as data fields.
        t.sales.setOrientation(pivot::Hidden);
        t.qty.setOrientation(pivot::Hidden);
        t.region.setWidth(c.cornerTwips / 2);
        t.city.setWidth(c.cornerTwips / 2);
        for (const QString& caption : c.captions)
            t.cube.Fields().Add(caption, caption, pivot::DataArea);
        // Builds a separate geometry with these fonts instead of reading the grid's, so the case
        // alone decides the font size.
        GridFonts fonts;
        fonts.field.setPointSizeF(c.points);
        GridGeometry g;
        g.build(t.cube, fonts, 900, {}, true, false, -1, 0);
        const QFontMetrics fm(fonts.field);
        QSet<int> lines;
        QList<QRect> placed;
        for (const FieldButton& b : g.buttons) {
            if (b.orientation != pivot::DataArea)
                continue;
            SCOPED_TRACE(b.field.Caption().toStdString());
            // The whole caption and its padding, or the whole corner when even that is too narrow.
            EXPECT_GE(b.rect.width(), std::min(fm.horizontalAdvance(b.field.Caption()) + 16, g.dataLeft() - 12));
            EXPECT_GE(b.rect.left(), 0);
            // QRect::right() is the last pixel inside the rectangle, so a button may touch the
            // corner's edge but not reach the data columns.
            EXPECT_LT(b.rect.right(), g.dataLeft());
            EXPECT_LE(b.rect.bottom(), g.headingsTop());
            for (const QRect& other : placed)
                EXPECT_FALSE(other.intersects(b.rect));
            // Added after the comparison, so a button is checked against those before it and never
            // against itself.
            placed << b.rect;
            lines.insert(b.rect.top());
        }
        // Catches a button that was left out altogether, which the checks inside the loop would
        // not notice.
        EXPECT_EQ(placed.size(), c.captions.size());
        EXPECT_EQ(lines.size() > 1, c.wraps);
    }
}

TEST(PivotGridHit, CutTextsAreOfferedWhole)
{
    SalesGrid t;
    // Changes just the caption; the item is still looked up by its own value, Oslo, which is row
    // 3.
    t.city.DataItems().Item("Oslo").setCaption("Oslo and the whole surrounding county of Viken");
    t.city.setWidth(1500);   // 100 px: the long caption is cut
    EXPECT_EQ(t.grid.cutTextAt(t.grid.rowHeadingRect(3, 2).center()), "Oslo and the whole surrounding county of Viken");
    EXPECT_EQ(t.grid.cutTextAt(t.grid.rowHeadingRect(2, 2).center()), "");   // Bergen fits
    t.grid.setColWidth(0, 300);   // 20 px
    // Column 0 is now too narrow for its number, so the whole text comes back. Column 1 keeps its
    // width, its text fits and the answer is empty.
    EXPECT_EQ(t.grid.cutTextAt(t.grid.cellRect(0, 0).center()), t.cube.TextValue(0, 0));
    EXPECT_EQ(t.grid.cutTextAt(t.grid.cellRect(0, 1).center()), "");
}

#include "GridTestSupport.h"

#include "pivotgrid/FilterPopup.h"
#include "pivotgrid/GridExporter.h"
#include "platform/ScriptedServices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace pivotgrid;
using grid_test::SalesGrid;

namespace {

struct Sel {
    int r0, c0, r1, c1;
};

Sel selection(const PivotGrid& g)
{
    return {g.SelStartRow(), g.SelStartCol(), g.SelEndRow(), g.SelEndCol()};
}

} // namespace

TEST(PivotGridSelection, MousePressDragShiftClickAndHeadingsRaiseSelChange)
{
    SalesGrid t;
    QSignalSpy spy(&t.grid, &IPivotGrid::SelChange);
    EXPECT_EQ(t.grid.SelEndCol(), 1);   // the documented defaults
    t.click(t.grid.cellRect(2, 1).center());
    Sel s = selection(t.grid);
    EXPECT_EQ(std::tie(s.r0, s.c0, s.r1, s.c1), std::make_tuple(2, 1, 2, 1));
    EXPECT_EQ(spy.count(), 1);
    t.click(t.grid.cellRect(4, 3).center(), Qt::ShiftModifier);
    s = selection(t.grid);
    EXPECT_EQ(std::tie(s.r0, s.c0, s.r1, s.c1), std::make_tuple(2, 1, 4, 3));
    EXPECT_EQ(spy.count(), 2);
    // A drag extends from the press.
    QTest::mousePress(t.vp(), Qt::LeftButton, {}, t.grid.cellRect(0, 0).center());
    QTest::mouseMove(t.vp(), t.grid.cellRect(1, 2).center());
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, t.grid.cellRect(1, 2).center());
    s = selection(t.grid);
    EXPECT_EQ(std::tie(s.r0, s.c0, s.r1, s.c1), std::make_tuple(0, 0, 1, 2));
    // A row heading selects its line.
    t.click(t.grid.rowHeadingRect(5, 2).center());
    s = selection(t.grid);
    EXPECT_EQ(std::tie(s.r0, s.c0, s.r1, s.c1), std::make_tuple(5, 0, 5, t.cube.ColCount() - 1));
    // Writes by code raise nothing.
    const int before = spy.count();
    t.grid.setSelStartRow(1);
    t.grid.setSelEndRow(1);
    EXPECT_EQ(spy.count(), before);
}

TEST(PivotGridSelection, AFreshGridDrawsNoSelectionUntilTheUserMakesOne)
{
    SalesGrid t;
    const QRect first = t.grid.cellRect(0, 0).united(t.grid.cellRect(0, 1));
    const QColor highlight = t.grid.palette().color(QPalette::Highlight);
    // The frame of a drawn selection runs along the top edge of its cells.
    const auto framed = [&] {
        const QImage shot = t.grid.viewport()->grab().toImage();
        return shot.pixelColor(first.center().x(), first.top() + 1) == highlight;
    };
    EXPECT_EQ(t.grid.SelEndCol(), 1);  // the stored selection is kept, only not drawn
    EXPECT_FALSE(framed());
    t.grid.setSelEndCol(1);  // a write by code shows nothing either
    EXPECT_FALSE(framed());
    t.click(t.grid.cellRect(0, 0).center());
    t.click(t.grid.cellRect(0, 1).center(), Qt::ShiftModifier);
    EXPECT_TRUE(framed());
}

TEST(PivotGridSelection, ArrowKeysMoveAndShiftExtendsWithinTheData)
{
    SalesGrid t;
    t.click(t.grid.cellRect(0, 0).center());
    QSignalSpy spy(&t.grid, &IPivotGrid::SelChange);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Sel expect;
    };
    const int lastRow = t.cube.RowCount() - 1, lastCol = t.cube.ColCount() - 1;
    const Step steps[] = {
        {Qt::Key_Down, {}, {1, 0, 1, 0}},
        {Qt::Key_Right, {}, {1, 1, 1, 1}},
        {Qt::Key_Right, Qt::ShiftModifier, {1, 1, 1, 2}},
        {Qt::Key_Down, Qt::ShiftModifier, {1, 1, 2, 2}},
        {Qt::Key_Up, {}, {1, 2, 1, 2}},
        {Qt::Key_End, Qt::ControlModifier, {lastRow, lastCol, lastRow, lastCol}},
        {Qt::Key_Down, {}, {lastRow, lastCol, lastRow, lastCol}},   // stays at the edge: no change
        {Qt::Key_Home, Qt::ControlModifier, {0, 0, 0, 0}},
        {Qt::Key_Left, {}, {0, 0, 0, 0}},
    };
    int changes = 0;
    Sel prev = selection(t.grid);
    for (const Step& st : steps) {
        QTest::keyClick(&t.grid, st.key, st.mods);
        const Sel s = selection(t.grid);
        EXPECT_EQ(std::tie(s.r0, s.c0, s.r1, s.c1), std::tie(st.expect.r0, st.expect.c0, st.expect.r1, st.expect.c1))
            << "key " << st.key;
        changes += std::tie(s.r0, s.c0, s.r1, s.c1) != std::tie(prev.r0, prev.c0, prev.r1, prev.c1);
        prev = s;
    }
    EXPECT_EQ(spy.count(), changes);
}

TEST(PivotGridKeys, KeyEventsCarryVbCodesAndAZeroCancelsTheGridsOwnAction)
{
    SalesGrid t;
    t.click(t.grid.cellRect(0, 0).center());
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int code;
        int shift;
    };
    const Case cases[] = {
        {Qt::Key_Delete, {}, 46, 0},     {Qt::Key_Return, {}, 13, 0},   {Qt::Key_Escape, {}, 27, 0},
        {Qt::Key_Left, {}, 37, 0},       {Qt::Key_Down, Qt::ShiftModifier, 40, 1},
        {Qt::Key_F1, {}, 112, 0},        {Qt::Key_F12, {}, 123, 0},     {Qt::Key_5, {}, 53, 0},
        {Qt::Key_C, Qt::ControlModifier, 67, 2},                        {Qt::Key_7, Qt::KeypadModifier, 103, 0},
    };
    for (const Case& c : cases) {
        int down = -1, up = -1, downShift = -1;
        auto d = pivot::connectDirect(&t.grid, &IPivotGrid::KeyDown, [&](pivot::KeyArgs* k, qint16 s) {
            if (k->Value < 16 || k->Value > 18)   // the modifier's own press comes first
                down = k->Value;
            downShift = s;
        });
        auto u = pivot::connectDirect(&t.grid, &IPivotGrid::KeyUp, [&](pivot::KeyArgs* k, qint16) {
            if (up < 0)   // the modifier's own release comes last
                up = k->Value;
        });
        QTest::keyClick(&t.grid, c.key, c.mods);
        QObject::disconnect(d);
        QObject::disconnect(u);
        EXPECT_EQ(down, c.code) << c.key;
        EXPECT_EQ(up, c.code) << c.key;
        EXPECT_EQ(downShift, c.shift) << c.key;
    }
    int ascii = 0;
    pivot::connectDirect(&t.grid, &IPivotGrid::KeyPress, [&](pivot::KeyArgs* k) { ascii = k->Value; });
    QTest::keyClick(&t.grid, Qt::Key_A);
    EXPECT_EQ(ascii, int('a'));
    // A listener that zeroes the key keeps the selection where it is.
    t.click(t.grid.cellRect(1, 1).center());
    pivot::connectDirect(&t.grid, &IPivotGrid::KeyDown, [](pivot::KeyArgs* k, qint16) { k->Value = 0; });
    QTest::keyClick(&t.grid, Qt::Key_Down);
    EXPECT_EQ(t.grid.SelEndRow(), 1);
}

TEST(PivotGridMouse, EventOrderTwipsAndCancelledPress)
{
    SalesGrid t;
    QStringList order;
    pivot::MouseArgs down{};
    pivot::connectDirect(&t.grid, &IPivotGrid::MouseDown, [&](pivot::MouseArgs* a) {
        order << "MouseDown";
        down = *a;
    });
    pivot::connectDirect(&t.grid, &IPivotGrid::MouseUp, [&](pivot::MouseArgs*) { order << "MouseUp"; });
    pivot::connectDirect(&t.grid, &IPivotGrid::Click, [&] { order << "Click"; });
    pivot::connectDirect(&t.grid, &IPivotGrid::DblClick, [&] { order << "DblClick"; });
    const QPoint p = t.grid.cellRect(2, 2).center();
    QTest::mouseClick(t.vp(), Qt::LeftButton, Qt::ShiftModifier, p);
    EXPECT_EQ(down.Button, 1);
    EXPECT_EQ(down.Shift, 1);
    EXPECT_FLOAT_EQ(down.X, float(p.x() * 15));
    EXPECT_FLOAT_EQ(down.y, float(p.y() * 15));
    QTest::mouseDClick(t.vp(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, p);
    EXPECT_EQ(order.join(","), "MouseDown,MouseUp,Click,DblClick,MouseUp");

    // A MouseDown listener that clears Button cancels the press's own action (here: the selection).
    QSignalSpy sel(&t.grid, &IPivotGrid::SelChange);
    pivot::connectDirect(&t.grid, &IPivotGrid::MouseDown, [](pivot::MouseArgs* a) { a->Button = 0; });
    t.click(t.grid.cellRect(0, 4).center());
    EXPECT_EQ(sel.count(), 0);
    EXPECT_NE(t.grid.SelStartCol(), 4);
}

TEST(PivotGridOutline, IconsToggleRowsAndColumnsAndRaiseExpand)
{
    SalesGrid t;
    // Years over months on the columns, so the columns have a level to fold.
    t.month.setOrientation(pivot::RowArea);
    t.region.setOrientation(pivot::ColumnArea);
    t.city.setOrientation(pivot::ColumnArea);
    t.month.setOrientation(pivot::ColumnArea);
    t.month.setOrientation(pivot::RowArea);
    t.region.setPosition(0);
    // rows: Month; columns: Region > City
    ASSERT_EQ(t.cube.RowFields().Count(), 1);
    ASSERT_EQ(t.cube.ColFields().Count(), 2);
    QList<std::pair<bool, bool>> events;
    pivot::connectDirect(&t.grid, &IPivotGrid::expand, [&](bool e, bool row) { events << std::make_pair(e, row); });
    const int cols = t.cube.ColCount();
    const QRect icon = t.grid.colOutlineIconRect(0, 1);
    ASSERT_FALSE(icon.isEmpty());
    t.click(icon.center());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], std::make_pair(false, false));   // collapsed a column heading
    EXPECT_LT(t.cube.ColCount(), cols);
    EXPECT_FALSE(t.cube.IsColumnHeadingExpanded(0, 0));
    t.click(t.grid.colOutlineIconRect(0, 1).center());
    EXPECT_EQ(t.cube.ColCount(), cols);
    EXPECT_EQ(events.last(), std::make_pair(true, false));

    // Rows: back to Region > City and fold the first region.
    SalesGrid r;
    QList<std::pair<bool, bool>> rowEvents;
    pivot::connectDirect(&r.grid, &IPivotGrid::expand, [&](bool e, bool row) { rowEvents << std::make_pair(e, row); });
    const int rows = r.cube.RowCount();
    ASSERT_TRUE(r.grid.rowOutlineIconRect(0, 2).isEmpty());   // the last level has no icon
    r.click(r.grid.rowOutlineIconRect(0, 1).center());
    ASSERT_EQ(rowEvents.size(), 1);
    EXPECT_EQ(rowEvents[0], std::make_pair(false, true));
    EXPECT_EQ(r.cube.RowCount(), rows - 1);   // East's city line and its total line become one line
    EXPECT_EQ(r.cube.GetRowDepth(0), 1);
    // A click on the heading beside the icon toggles nothing.
    r.click(r.grid.rowHeadingRect(3, 1).adjusted(40, 0, 0, 0).center());
    EXPECT_EQ(rowEvents.size(), 1);
    // No icons at all with OutlineIconAlignment 0.
    r.cube.setOutlineIconAlignment(0);
    EXPECT_TRUE(r.grid.rowOutlineIconRect(1, 1).isEmpty());
}

// The list opens with the keyboard in its search box: the first keys typed search.
TEST(PivotGridFilter, ThePopupOpensWithTheKeyboardInItsSearchBox)
{
    SalesGrid t;
    t.click(t.grid.fieldButtonRect(t.city).center());
    FilterPopup* popup = t.grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(foco) && popup->isAncestorOf(foco)) << foco->metaObject()->className();
    QTest::keyClicks(foco, QStringLiteral("os"));
    QStringList shown;
    for (int i = 0; i < popup->count(); ++i)
        if (!popup->list()->item(i)->isHidden())
            shown << popup->list()->item(i)->text();
    EXPECT_EQ(shown, QStringList{"Oslo"});
    popup->reject();
}

TEST(PivotGridFilter, ThePopupListsItemsAndApplyingRaisesOneFilter)
{
    SalesGrid t;
    platform::ScriptedServices services;
    QSignalSpy filter(&t.grid, &IPivotGrid::Filter);
    QSignalSpy invalid(&t.grid, &IPivotGrid::InvalidFilter);
    t.city.DataItems().Item("Rome").setCaption("Roma <capital>");
    filter.clear();
    t.click(t.grid.fieldButtonRect(t.city).center());
    FilterPopup* popup = t.grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->count(), t.city.DataItems().Count());
    QStringList captions;
    for (int i = 0; i < popup->count(); ++i)
        captions << popup->list()->item(i)->text();
    EXPECT_EQ(captions, QStringList({"Bari", "Bergen", "Naples", "Oslo", "Roma <capital>", "Tokyo"}));
    // Untick two and apply: one Filter, the listener sees the new state.
    bool seenHidden = false;
    pivot::connectDirect(&t.grid, &IPivotGrid::Filter,
                         [&] { seenHidden = !t.city.DataItems().Item("Oslo").Visible(); });
    popup->setChecked(1, false);   // Bergen
    popup->setChecked(3, false);   // Oslo
    const int rowsBefore = t.cube.RowCount();
    popup->accept();
    EXPECT_EQ(filter.count(), 1);
    EXPECT_TRUE(seenHidden);
    EXPECT_FALSE(t.city.DataItems().Item("Bergen").Visible());
    EXPECT_EQ(t.cube.RowCount(), rowsBefore - 3);   // North's two cities and its total
    EXPECT_EQ(t.grid.filterPopup(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(services.requests.isEmpty());

    // Unticking everything is refused: InvalidFilter, nothing changes.
    t.click(t.grid.fieldButtonRect(t.city).center());
    popup = t.grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    popup->setAllChecked(false);
    popup->accept();
    EXPECT_EQ(invalid.count(), 1);
    EXPECT_EQ(filter.count(), 1);
    EXPECT_TRUE(t.city.DataItems().Item("Tokyo").Visible());

    // AllowFiltering False: no list.
    t.grid.setAllowFiltering(false);
    t.click(t.grid.fieldButtonRect(t.city).center());
    EXPECT_EQ(t.grid.filterPopup(), nullptr);
}

TEST(PivotGridFilter, AnEmptyResultRaisesError1017OnceFromTheEventLoop)
{
    SalesGrid t;
    platform::ScriptedServices services;
    QList<int> numbers;
    pivot::connectDirect(&t.grid, &IPivotGrid::Error, [&](pivot::ErrorArgs* e) { numbers << e->Number; });
    // A page filter that lets nothing through, then further empty changes, then back.
    t.channel.DataItems().Item("Web").setVisible(false);
    t.channel.DataItems().Item("Store").setVisible(false);
    EXPECT_TRUE(numbers.isEmpty()) << "never inside the write";
    QApplication::processEvents();
    ASSERT_EQ(numbers, QList<int>{1017});
    ASSERT_EQ(services.requestsOf("messageBox").size(), 1);
    EXPECT_EQ(services.requestsOf("messageBox")[0].text, "No results for the selected filter");
    t.city.DataItems().Item("Oslo").setVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(numbers.size(), 1);
    // A listener that cancels the display keeps the message away.
    t.channel.DataItems().Item("Web").setVisible(true);
    QApplication::processEvents();
    pivot::connectDirect(&t.grid, &IPivotGrid::Error, [](pivot::ErrorArgs* e) { e->CancelDisplay.Value = true; });
    t.channel.DataItems().Item("Web").setVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(numbers.size(), 2);
    EXPECT_EQ(services.requestsOf("messageBox").size(), 1);
    // Changes under a suppressor raise nothing.
    t.channel.DataItems().Item("Web").setVisible(true);
    QApplication::processEvents();
    {
        pivot::PivotCube::EventSuppressor quiet(&t.cube);
        t.channel.DataItems().Item("Web").setVisible(false);
    }
    QApplication::processEvents();
    EXPECT_EQ(numbers.size(), 2);
}

TEST(PivotGridPivot, DraggingAFieldButtonMovesItAndRaisesOnePivot)
{
    SalesGrid t;
    QSignalSpy pivots(&t.grid, &IPivotGrid::Pivot);
    auto drag = [&](const pivot::Field& f, const QPoint& to) {
        const QPoint from = t.grid.fieldButtonRect(f).center();
        QTest::mousePress(t.vp(), Qt::LeftButton, {}, from);
        QTest::mouseMove(t.vp(), from + QPoint(12, 0));
        QTest::mouseMove(t.vp(), to);
        QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, to);
    };
    struct Case {
        const char* what;
        std::function<pivot::Field()> field;
        std::function<QPoint()> to;
        int orientation, position, pivots;
    };
    const Case cases[] = {
        {"City before Region", [&] { return t.city; },
         [&] { return t.grid.fieldButtonRect(t.region).topLeft() + QPoint(3, 5); }, pivot::RowArea, 0, 1},
        {"Month to the rows, after the others", [&] { return t.month; },
         [&] {
             const QRect r = t.grid.fieldButtonRect(t.region);
             return r.center() + QPoint(r.width() / 4, 0);
         }, pivot::RowArea, 2, 2},
        {"Channel from the page band to the columns", [&] { return t.channel; },
         [&] {
             const GridGeometry& g = t.grid.geometry();
             return QPoint(g.dataLeft() + 40, g.pageBandHeight + 10);
         }, pivot::ColumnArea, 0, 3},
        {"a measure refused on the rows", [&] { return t.sales; },
         [&] { return t.grid.fieldButtonRect(t.city).center(); }, pivot::DataArea, 0, 3},
        {"a dimension refused among the data fields", [&] { return t.region; },
         [&] { return t.grid.fieldButtonRect(t.sales).center(); }, pivot::RowArea, 1, 3},
        {"Qty before Sales among the data fields", [&] { return t.qty; },
         [&] { return t.grid.fieldButtonRect(t.sales).topLeft() + QPoint(3, 5); }, pivot::DataArea, 0, 4},
        {"dropped where it was", [&] { return t.region; },
         [&] { return t.grid.fieldButtonRect(t.region).center() + QPoint(-2, 0); }, pivot::RowArea, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pivot::Field f = c.field();
        const QPoint to = c.to();
        drag(f, to);
        EXPECT_EQ(f.Orientation(), c.orientation);
        EXPECT_EQ(f.Position(), c.position);
        EXPECT_EQ(pivots.count(), c.pivots);
    }
    // Code moves raise nothing; AllowUserPivotFields False turns a drag into nothing.
    t.month.setOrientation(pivot::ColumnArea);
    EXPECT_EQ(pivots.count(), 4);
    t.grid.setAllowUserPivotFields(false);
    drag(t.city, t.grid.fieldButtonRect(t.channel).center());
    EXPECT_EQ(t.city.Orientation(), pivot::RowArea);
    EXPECT_EQ(pivots.count(), 4);
}

// Widths sized to the grid's texts hold through a resize, which lays the grid out again from what was measured, and
// follow what the grid shows: larger fonts widen the row-heading and data columns, a filter that leaves only short
// items narrows them again.
TEST(PivotGridSplitters, MeasuredWidthsHoldThroughAResizeAndFollowTheContent)
{
    SalesGrid t;
    // Row-heading columns sized to their items rather than to the fields' widths.
    t.region.setWidth(0);
    t.city.setWidth(0);
    t.grid.Refresh();
    const auto widths = [&t] {
        const pivotgrid::GridGeometry& g = t.grid.geometry();
        return std::pair{g.levelX, g.colX};
    };
    const auto measured = widths();
    t.grid.resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(widths(), measured);

    for (const auto& font : {t.cube.Font(), t.cube.HeadingsFont(), t.cube.TotalsFont()})
        font->setSize(24);
    t.grid.Refresh();
    const auto larger = widths();
    EXPECT_GT(larger.first.back(), measured.first.back());
    EXPECT_GT(larger.second.back(), measured.second.back());
    t.grid.resize(900, 520);
    QApplication::processEvents();
    EXPECT_EQ(widths(), larger);

    // A long city is the widest row heading until the filter hides it.
    t.city.DataItems().Item("Naples").setCaption(QString(40, QLatin1Char('W')));
    t.grid.Refresh();
    const int withLong = t.grid.geometry().levelX.back();
    EXPECT_GT(withLong, larger.first.back());
    t.city.DataItems().Item("Naples").setVisible(false);
    t.grid.Refresh();
    EXPECT_LT(t.grid.geometry().levelX.back(), withLong);
}

TEST(PivotGridSplitters, ColumnWidthsInTwipsAndDraggingEdges)
{
    SalesGrid t;
    t.grid.setColWidth(3, 1200);
    EXPECT_EQ(t.grid.ColWidth(3), 1200.0f);
    EXPECT_EQ(t.grid.geometry().columnWidth(3), 80);   // 1200 twips at 15 twips a pixel
    EXPECT_EQ(t.grid.ColWidth(4), 0.0f);
    EXPECT_EQ(grid_test::errorOf([&] { t.grid.setColWidth(-1, 100); }), 5);

    // Drag the right edge of data column 1 by +30 px.
    const QRect h = t.grid.colHeadingRect(1, 0);
    const int w1 = t.grid.geometry().columnWidth(1);
    QTest::mousePress(t.vp(), Qt::LeftButton, {}, QPoint(h.right() + 1, h.center().y()));
    QTest::mouseMove(t.vp(), QPoint(h.right() + 31, h.center().y()));
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, QPoint(h.right() + 31, h.center().y()));
    EXPECT_EQ(t.grid.geometry().columnWidth(1), w1 + 30);
    EXPECT_EQ(t.grid.ColWidth(1), float((w1 + 30) * 15));

    // Drag the right edge of the Region heading column: the field's Width follows.
    const QRect r = t.grid.rowHeadingRect(0, 1);
    QTest::mousePress(t.vp(), Qt::LeftButton, {}, QPoint(r.right() + 1, r.center().y()));
    QTest::mouseMove(t.vp(), QPoint(r.right() + 41, r.center().y()));
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, QPoint(r.right() + 41, r.center().y()));
    EXPECT_EQ(t.region.Width(), (r.width() + 40) * 15);

    // With AllowSplitters False the same press is an ordinary press.
    t.grid.setAllowSplitters(false);
    const int before = t.region.Width();
    const QRect r2 = t.grid.rowHeadingRect(0, 1);
    QTest::mousePress(t.vp(), Qt::LeftButton, {}, QPoint(r2.right() + 1, r2.center().y()));
    QTest::mouseMove(t.vp(), QPoint(r2.right() + 41, r2.center().y()));
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, QPoint(r2.right() + 41, r2.center().y()));
    EXPECT_EQ(t.region.Width(), before);
}

TEST(PivotGridAttributes, OneFetchPerVisibleCellAndListenerColoursArePainted)
{
    SalesGrid t(QSize(520, 260));   // only part of the grid in view
    t.cube.setCursorStyle(2);       // no selection drawn over the cells
    int calls = 0;
    QList<int> numbers;
    pivot::connectDirect(&t.grid, &IPivotGrid::FetchAttributes, [&](pivot::CellAttributes* a) {
        ++calls;
        numbers << a->DataFieldNumber;
        if (a->Row == 0 && a->Column == 0)
            a->BackColor = 0x00FF00;   // green
    });
    QImage shot = t.grid.grab().toImage();
    const GridGeometry& g = t.grid.geometry();
    const int rowsShown = std::min(g.rowCount, (t.vp()->height() - g.dataTop() + g.rowHeight - 1) / g.rowHeight);
    int colsShown = 0;
    for (int c = 0; c < g.colCount && g.dataLeft() + g.colX[std::size_t(c)] < t.vp()->width(); ++c)
        ++colsShown;
    EXPECT_LT(colsShown, g.colCount);
    EXPECT_EQ(calls, rowsShown * colsShown);
    EXPECT_TRUE(numbers.contains(1));
    EXPECT_TRUE(numbers.contains(-1));   // totals are negated
    const QRect c00 = t.grid.cellRect(0, 0);
    EXPECT_EQ(QColor(shot.pixel(c00.left() + 2, c00.center().y())), QColor(0, 255, 0));

    // Refresh raises the event for the viewport at once; the next paint uses those results.
    calls = 0;
    t.grid.Refresh();
    EXPECT_EQ(calls, rowsShown * colsShown);
    shot = t.grid.grab().toImage();
    EXPECT_EQ(calls, rowsShown * colsShown);
    EXPECT_EQ(QColor(shot.pixel(c00.left() + 2, c00.center().y())), QColor(0, 255, 0));
}

TEST(PivotGridSurface, DelegatesTheCubeAndReEmitsItsEvents)
{
    SalesGrid t;
    IPivotGrid& g = t.grid;
    EXPECT_EQ(g.RowCount(), t.cube.RowCount());
    EXPECT_EQ(g.Fields().Count(), 6);
    g.setBackColor(0x123456);
    EXPECT_EQ(t.cube.BackColor(), 0x123456);
    auto font = QSharedPointer<pivot::PivotFont>::create();
    g.setHeadingsFont(font);
    EXPECT_EQ(g.HeadingsFont().data(), font.data());
    EXPECT_EQ(g.TextValue(0, 0), t.cube.TextValue(0, 0));
    EXPECT_EQ(g.HeaderCaption(), "Lumetra Dorodado Zarodoriruzo");
    EXPECT_EQ(g.FooterCaption(), QString::fromUtf8("Página &P de &PP"));
    EXPECT_TRUE(g.PrintRowFieldNames());
    EXPECT_FALSE(g.PrinterSizeToFit());
    // The grid is the cube's first listener: its Filter comes before one connected to the cube later.
    QStringList order;
    pivot::connectDirect(&t.cube, &pivot::PivotCube::Filter, [&] { order << "cube listener"; });
    pivot::connectDirect(&t.grid, &IPivotGrid::Filter, [&] { order << "grid listener"; });
    t.city.DataItems().Item("Oslo").setVisible(false);
    EXPECT_EQ(order, QStringList({"grid listener", "cube listener"}));
    // Out-of-range calls throw error 5 from the grid's own members.
    EXPECT_EQ(grid_test::errorOf([&] { g.EnsureVisible(-1, 0); }), 5);
    EXPECT_EQ(grid_test::errorOf([&] { g.GetPreviewColumnWidth(999); }), 5);
    EXPECT_EQ(g.GetPreviewColumnCount(), 2 + t.cube.ColCount());
    g.SetPreviewColumnWidth(1, 777);
    EXPECT_EQ(g.GetPreviewColumnWidth(1), 777);
}

// OK after a search keeps the ticked items the search found and hides the rest; a search that
// finds nothing ticked leaves nothing to show and is refused.
TEST(PivotGridFilter, OkAfterASearchKeepsOnlyWhatItFound)
{
    const struct {
        const char* search;
        const char* untick;   // ticked off before the search, or null
        QStringList shown;
        Qt::CheckState all;   // the all box while the search is on
    } cases[] = {
        {"ber", nullptr, {"Bergen"}, Qt::Checked},
        {"O", "Tokyo", {"Oslo", "Rome"}, Qt::PartiallyChecked},   // Oslo, Rome, Tokyo found
        {"", "Tokyo", {"Bari", "Bergen", "Naples", "Oslo", "Rome"}, Qt::PartiallyChecked},
        {"zzz", nullptr, {"Bari", "Bergen", "Naples", "Oslo", "Rome", "Tokyo"}, Qt::Unchecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        SalesGrid t;
        platform::ScriptedServices services;
        QSignalSpy invalid(&t.grid, &IPivotGrid::InvalidFilter);
        t.click(t.grid.fieldButtonRect(t.city).center());
        FilterPopup* popup = t.grid.filterPopup();
        ASSERT_NE(popup, nullptr);
        for (int i = 0; i < popup->count(); ++i)
            if (c.untick && popup->list()->item(i)->text() == QLatin1String(c.untick))
                popup->setChecked(i, false);
        popup->setSearchText(QString::fromLatin1(c.search));
        EXPECT_EQ(popup->findChild<QCheckBox*>()->checkState(), c.all);
        popup->accept();
        QStringList shown;
        for (const char* city : {"Bari", "Bergen", "Naples", "Oslo", "Rome", "Tokyo"})
            if (t.city.DataItems().Item(city).Visible())
                shown << city;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(invalid.count(), c.all == Qt::Unchecked ? 1 : 0);
    }
}

TEST(PivotGridFilter, SearchNarrowsTheListAndTheAllBoxActsOnTheShownItems)
{
    SalesGrid t;
    t.click(t.grid.fieldButtonRect(t.channel).center());   // page field
    FilterPopup* popup = t.grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->count(), 2);
    t.grid.filterPopup()->reject();
    t.click(t.grid.fieldButtonRect(t.city).center());
    popup = t.grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    popup->setSearchText("O");   // Oslo, Rome, Tokyo (case ignored)
    popup->setAllChecked(false);
    popup->setSearchText("");
    QStringList kept;
    for (int i = 0; i < popup->count(); ++i)
        if (popup->isChecked(i))
            kept << popup->list()->item(i)->text();
    EXPECT_EQ(kept, QStringList({"Bari", "Bergen", "Naples"}));
    QSignalSpy filter(&t.grid, &IPivotGrid::Filter);
    popup->accept();
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(t.city.VisibleItems().Count(), 3);
    // Cancel changes nothing.
    t.click(t.grid.fieldButtonRect(t.city).center());
    t.grid.filterPopup()->setAllChecked(true);
    t.grid.filterPopup()->reject();
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(t.city.VisibleItems().Count(), 3);
}

TEST(PivotGridAttributes, TheOnlyColumnOfAnAxisWithoutFieldsIsNotATotal)
{
    SalesGrid t;
    t.month.setOrientation(pivot::RowArea);   // no column fields: one column, the whole data
    ASSERT_EQ(t.cube.ColCount(), 1);
    ASSERT_TRUE(t.cube.IsColumnHasTotal(0));
    QList<int> numbers;
    pivot::connectDirect(&t.grid, &IPivotGrid::FetchAttributes, [&](pivot::CellAttributes* a) {
        if (!t.cube.IsRowHasTotal(a->Row))
            numbers << a->DataFieldNumber;
    });
    t.grid.grab();
    ASSERT_FALSE(numbers.isEmpty());
    for (int n : numbers)
        EXPECT_EQ(n, 1);
    // Leaving totals out keeps that column.
    const auto sheet = GridExporter::build(t.grid, {false, true, false, true});
    EXPECT_EQ(sheet.cols, 3 + 1);
}

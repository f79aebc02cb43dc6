/*
 * Drives a live chart widget with synthetic mouse and help events and by member name through Qt's
 * meta-object system, then checks what it signals, highlights and shows. The tests find their
 * targets by asking the widget's own hit testing about its pixels, so no coordinates of bars or
 * legend items are written down. Events are delivered synchronously and the listeners are
 * connected directly, so whatever a listener stores can be read as soon as the event has been
 * sent. A layout change makes earlier positions stale, so they are worked out after the chart is
 * filled and sized.
 */
#include "ChartFixtures.h"
#include "charts/chartcontrol/ChartControl.h"
#include "charts/chartcontrol/ChartPalette.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace charts;

namespace {

// Two series of three points: North holds 10, 40, 25 and South 30, 20, 35. A hit on series 1,
// point 2 is therefore South in Mar, value 35.
class ChartControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The size sets the cost of boundsOf: 400 x 300 means 120,000 hit tests for one search.
        chart.resize(400, 300);
        chart_test::plain(chart.model());
        // A fixed locale keeps the decimal point in expected texts such as "35.00", whatever the
        // machine's settings.
        chart.model().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        chart_test::fill(chart.model(), {{10, 40, 25}, {30, 20, 35}}, {"Jan", "Feb", "Mar"}, {"North", "South"});
        // Has to follow plain(), which switches both legend boxes off; without it no legend item
        // could be found to point at.
        chart.setSerLegBox(true);
    }

    // The centre of the bounding rectangle lies on the item for solid shapes such as bars. An item
    // that is not found gives an empty rectangle and so the point (0, 0).
    QPoint centreOf(const ChartHit& hit) { return boundsOf(hit).center().toPoint(); }
    QRectF boundsOf(const ChartHit& hit)
    {
        // Find the item the way a user would: by pointing at every pixel.
        QRectF r;
        // Each matching pixel adds a 1 x 1 square, so pixels 10 to 19 give a rectangle from 10 to
        // 20 with its centre at 15. Uniting with the null rectangle at the start simply gives the
        // first square.
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x)
                if (chart.hitAt(QPoint(x, y)) == hit)
                    r |= QRectF(x, y, 1, 1);
        return r;
    }

    // Positions are in the widget's own coordinates. Qt discards a move with no button held when
    // the widget has no mouse tracking, so the hover test also depends on tracking being on.
    void send(QEvent::Type type, const QPoint& pos, Qt::MouseButton button)
    {
        // On a release the button is named as the cause but is no longer among those held down, as
        // Qt reports it for a real mouse.
        QMouseEvent event(type, QPointF(pos), chart.mapToGlobal(QPointF(pos)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    }

    ChartControl chart;
};

} // namespace

TEST_F(ChartControlTest, MouseEventsTellButtonAndWhatWasHit)
{
    // Holds a copy of the arguments, because they are read after the signal has returned, when the
    // listener's pointer may no longer be valid.
    struct Seen {
        QString event;
        ChartMouseArgs args;
    };
    std::vector<Seen> seen;
    // The three listeners refer to the local vector, which dies before the chart does, so no mouse
    // event may reach the chart after the test body ends.
    QObject::connect(&chart, &ChartControl::MouseDown, &chart,
                     [&](ChartMouseArgs* a) { seen.push_back({"down", *a}); }, Qt::DirectConnection);
    QObject::connect(&chart, &ChartControl::MouseUp, &chart,
                     [&](ChartMouseArgs* a) { seen.push_back({"up", *a}); }, Qt::DirectConnection);
    QObject::connect(&chart, &ChartControl::DblClick, &chart,
                     [&](ChartMouseArgs* a) { seen.push_back({"dbl", *a}); }, Qt::DirectConnection);

    const QPoint onBar = centreOf(ChartHit{ChartHit::Point, 1, 2});
    const QPoint onLegend = centreOf(ChartHit{ChartHit::LegendItem, 0, 0});
    struct Case {
        QPoint pos;
        Qt::MouseButton button;
        int code;
        int hitType;
        int series;
        int point;
    };
    // An item of the series legend carries its number in both indexes, hence 0, 0 for North. The
    // blank corner gives hit type 0 and -1 for both.
    const Case cases[] = {
        {onBar, Qt::LeftButton, 0x100000, 3, 1, 2},
        {onBar, Qt::RightButton, 0x200000, 3, 1, 2},
        {onLegend, Qt::LeftButton, 0x100000, 12, 0, 0},
        {QPoint(1, 1), Qt::LeftButton, 0x100000, 0, -1, -1},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count of two below means exactly one press and one
        // release.
        seen.clear();
        send(QEvent::MouseButtonPress, c.pos, c.button);
        send(QEvent::MouseButtonRelease, c.pos, c.button);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].event, "down");
        EXPECT_EQ(seen[1].event, "up");
        for (const Seen& s : seen) {
            EXPECT_EQ(s.args.Button, c.code);
            EXPECT_EQ(s.args.HitType, c.hitType);
            EXPECT_EQ(s.args.SeriesIndex, c.series);
            EXPECT_EQ(s.args.PointIndex, c.point);
            EXPECT_EQ(QPoint(s.args.X, s.args.Y), c.pos);
        }
    }

    seen.clear();
    send(QEvent::MouseButtonDblClick, onBar, Qt::LeftButton);
    // The double click is sent without a press before it and must raise its own signal alone, with
    // no extra "down".
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, "dbl");
    EXPECT_EQ(seen[0].args.HitType, 3);
}

TEST_F(ChartControlTest, ListenersShareTheArgumentsAndTheirErrorsStayInside)
{
    int secondSaw = 0;
    // Qt calls directly connected slots in the order of connection. The corner at (1, 1) would
    // give hit type 0, so a 99 in the second listener can come only from this one.
    QObject::connect(&chart, &ChartControl::MouseUp, &chart, [](ChartMouseArgs* a) { a->HitType = 99; },
                     Qt::DirectConnection);
    QObject::connect(&chart, &ChartControl::MouseUp, &chart, [&](ChartMouseArgs* a) { secondSaw = a->HitType; },
                     Qt::DirectConnection);
    // Connected last, since an exception leaves the emission at once and would keep later
    // listeners from being called.
    QObject::connect(&chart, &ChartControl::MouseUp, &chart,
                     [](ChartMouseArgs*) {
                         throw platform::RuntimeError(5, "Invalid procedure call or argument", "frmPainel");
                     },
                     Qt::DirectConnection);
    // Must exist before the release is sent, as its record of requests is where the message box is
    // looked for.
    platform::ScriptedServices services;
    send(QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton);
    EXPECT_NO_THROW(send(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton));
    EXPECT_EQ(secondSaw, 99);
    const auto boxes = services.requestsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("Invalid procedure call"));
}

TEST_F(ChartControlTest, HoverHighlightsOnlyWhenEnabled)
{
    const QPoint onBar = centreOf(ChartHit{ChartHit::Point, 0, 1});
    const QPoint onLegend = centreOf(ChartHit{ChartHit::LegendItem, 1, 1});

    // The same point is tried with the switch off and then on, so the switch alone accounts for
    // the difference.
    chart.Highlight().setEnabled(false);
    send(QEvent::MouseMove, onBar, Qt::NoButton);
    EXPECT_FALSE(chart.highlighted().active);

    chart.Highlight().setEnabled(true);
    send(QEvent::MouseMove, onBar, Qt::NoButton);
    EXPECT_TRUE(chart.highlighted().active);
    EXPECT_EQ(chart.highlighted().series, 0);
    EXPECT_EQ(chart.highlighted().point, 1);
    // Compares the painted pixel with series 0's plain palette colour; the highlighted bar must
    // come out lighter.
    EXPECT_GT(chart.grab().toImage().pixelColor(onBar).lightness(),
              ChartPalette::color(chart.Palette(), 0).lightness());

    // A series legend item lights its whole series.
    send(QEvent::MouseMove, onLegend, Qt::NoButton);
    EXPECT_EQ(chart.highlighted().series, 1);
    // Point -1 stands for the whole series, not for a missing hit.
    EXPECT_EQ(chart.highlighted().point, -1);

    send(QEvent::MouseMove, QPoint(1, 1), Qt::NoButton);
    EXPECT_FALSE(chart.highlighted().active);
}

TEST_F(ChartControlTest, TipsShowOnlyWhenSwitchedOn)
{
    // The tip writes its value in the value axis's label format, so 35 becomes "35.00".
    chart.AxisY().LabelsFormat().setCustomFormat("#,##0.00");
    const QPoint onBar = centreOf(ChartHit{ChartHit::Point, 1, 2});
    chart.setShowTips(false);
    EXPECT_EQ(chart.tipTextAt(onBar), "");
    chart.setShowTips(true);
    EXPECT_EQ(chart.tipTextAt(onBar), "South\nMar: 35.00");
    EXPECT_EQ(chart.tipTextAt(QPoint(1, 1)), "");
    EXPECT_EQ(chart.tipTextAt(centreOf(ChartHit{ChartHit::LegendItem, 0, 0})), "North");

    // The tip event of the widget shows that text.
    chart.show();
    QHelpEvent help(QEvent::ToolTip, onBar, chart.mapToGlobal(onBar));
    QApplication::sendEvent(&chart, &help);
    EXPECT_EQ(QToolTip::text(), "South\nMar: 35.00");
    // The tool tip is shared by the whole application and would otherwise still be there for later
    // tests.
    QToolTip::hideText();
}

TEST_F(ChartControlTest, HitMapFollowsDataAndSizeChanges)
{
    const QPoint onBar = centreOf(ChartHit{ChartHit::Point, 0, 1});
    EXPECT_EQ(chart.hitAt(onBar).hitType, ChartHit::Point);
    chart.ClearData(ClearAllData);
    // The same pixel is asked again with no paint in between, so the hit map has to follow the
    // model by itself.
    EXPECT_EQ(chart.hitAt(onBar).hitType, ChartHit::Nothing) << "a cleared chart has nothing to click";
    chart_test::fill(chart.model(), {{10, 40, 25}});
    chart.resize(200, 150);
    // The search runs over the new 200 x 150 area. Were the bar missing, the centre would fall on
    // (0, 0) and the comparison below would fail.
    const ChartHit h = chart.hitAt(boundsOf(ChartHit{ChartHit::Point, 0, 2}).center().toPoint());
    EXPECT_EQ(h, (ChartHit{ChartHit::Point, 0, 2}));
}

TEST_F(ChartControlTest, MembersAreReachableByName)
{
    // setProperty returns true only for a declared property; an unknown name would become a
    // dynamic property and return false.
    EXPECT_TRUE(chart.setProperty("Gallery", 20));
    EXPECT_EQ(chart.Gallery(), 20);
    EXPECT_TRUE(chart.setProperty("Palette", "Mesa.Mesa"));
    EXPECT_EQ(chart.property("Palette").toString(), "Mesa.Mesa");
    EXPECT_TRUE(chart.setProperty("Tag", "42"));
    EXPECT_EQ(chart.Tag(), "42");
    EXPECT_EQ(chart.property("NSeries").toInt(), 2);
    EXPECT_EQ(chart.property("NValues").toInt(), 3);
    // invokeMethod returns false when no invokable method matches both the name and the argument
    // types. The calls run in filling order: clear, announce one series of two points, label,
    // close.
    EXPECT_TRUE(QMetaObject::invokeMethod(&chart, "ClearData", Q_ARG(int, 0x4000000)));
    EXPECT_TRUE(QMetaObject::invokeMethod(&chart, "OpenData", Q_ARG(int, 1), Q_ARG(int, 1), Q_ARG(int, 2)));
    EXPECT_TRUE(QMetaObject::invokeMethod(&chart, "setLegend", Q_ARG(int, 1), Q_ARG(QString, "Feb")));
    EXPECT_TRUE(QMetaObject::invokeMethod(&chart, "CloseData", Q_ARG(int, 1)));
    QString legend;
    EXPECT_TRUE(QMetaObject::invokeMethod(&chart, "Legend", Q_RETURN_ARG(QString, legend), Q_ARG(int, 1)));
    EXPECT_EQ(legend, "Feb");
    // Down from the fixture's three points to the two announced through OpenData.
    EXPECT_EQ(chart.property("NValues").toInt(), 2);
    EXPECT_TRUE(chart.setProperty("BackColor", 0x00FF00));
    EXPECT_EQ(chart.grab().toImage().pixelColor(2, 2), QColor(0, 255, 0));
}

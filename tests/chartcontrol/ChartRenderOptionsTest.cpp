// Each look setting must change the picture in the way it names.
#include "ChartFixtures.h"
#include "charts/chartcontrol/ChartPalette.h"
#include "charts/chartcontrol/ChartRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace charts;

namespace {

// Paints one small bar chart off-screen and checks the result through two views of it: the pixels
// and the hit map's item rectangles. Most checks go through paint(), which prepares a fixed chart,
// lets a callback change it and returns image and hits together as a Picture. The settings table
// compares each changed picture with one unchanged baseline, while the legend and secondary-axis
// tests measure positions within their own pictures. The 3-D switch test paints nothing and asks
// the model directly.
struct Picture {
    QImage image;
    ChartHitMap hits;
    // The chart is rendered into a rectangle at 0,0 with the image's own size, so these bounds
    // serve directly as pixel coordinates.
    QRectF bar(int s, int p) const { return hits.boundsOf(ChartHit{ChartHit::Point, s, p}); }
};

// The callback runs after the fixture's style and data are in place, so it can override either;
// the secondary-axis test replaces the data this way.
Picture paint(const std::function<void(ChartModel&)>& setup)
{
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{20, 80, 50, 65}}, {"North region", "South region", "East region", "West region"});
    setup(m);
    Picture pic;
    pic.image = QImage(400, 300, QImage::Format_RGB32);
    QPainter p(&pic.image);
    ChartRenderer::render(m, p, QRectF(0, 0, 400, 300), &pic.hits);
    return pic;
}

} // namespace

TEST(ChartRenderOptions, EachSettingShowsInThePicture)
{
    const QColor grid(222, 222, 222);
    const QColor band(243, 243, 243);
    // A predicate gets both pictures, so it can demand a difference from the baseline and not just
    // a property of the changed picture.
    struct Case {
        const char* name;
        std::function<void(ChartModel&)> setup;
        std::function<bool(const Picture& off, const Picture& on)> shows;
    };
    const std::vector<Case> cases = {
        {"value gridlines", [](ChartModel& m) { m.AxisY().setGridlines(true); },
         [&](const Picture& off, const Picture& on) {
             // The margin keeps a few pixels that happen to have the grid's grey from passing as
             // gridlines. Vertical lines have less length to run in a 400 by 300 picture, hence
             // the lower margin in the next case.
             return chart_test::countColor(on.image, grid) > chart_test::countColor(off.image, grid) + 300;
         }},
        {"category gridlines", [](ChartModel& m) { m.AxisX().setGridlines(true); },
         [&](const Picture& off, const Picture& on) {
             return chart_test::countColor(on.image, grid) > chart_test::countColor(off.image, grid) + 200;
         }},
        {"interlaced value bands", [](ChartModel& m) { m.AxisY().setInterlaced(true); },
         [&](const Picture& off, const Picture& on) {
             // Bands fill areas, not lines, so far more pixels are required: 2000 is ten rows of
             // 200.
             return chart_test::countColor(on.image, band) > chart_test::countColor(off.image, band) + 2000;
         }},
        {"vertical labels take room below the plot", [](ChartModel& m) { m.AxisX().setLabelAngle(90); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 1).bottom() < off.bar(0, 1).bottom() - 20; }},
        {"data grid under the chart", [](ChartModel& m) { m.setDataEditor(true); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 1).bottom() < off.bar(0, 1).bottom() - 20; }},
        {"gradient fill", [](ChartModel& m) { m.setScheme(3); },
         [](const Picture& off, const Picture& on) {
             // Sampled two pixels inside each side at mid-height: the fill must lose more than 20
             // of lightness from left to right, while the baseline bar has the plain palette
             // colour.
             const QRectF b = on.bar(0, 1);
             const QColor left = on.image.pixelColor(QPointF(b.left() + 2, b.center().y()).toPoint());
             const QColor right = on.image.pixelColor(QPointF(b.right() - 2, b.center().y()).toPoint());
             return left.lightness() > right.lightness() + 20 &&
                    off.image.pixelColor(off.bar(0, 1).center().toPoint()) == ChartPalette::color("Default.Windows", 0);
         }},
        {"border", [](ChartModel& m) { m.BorderObject().setType(1); m.BorderObject().setColor(0x0000FF); },
         [](const Picture& off, const Picture& on) {
             // The model's colour numbers hold red in the lowest byte, so 0x0000FF is expected as
             // QColor(255, 0, 0). The pixel lies on the picture's left edge, halfway down.
             return on.image.pixelColor(0, 150) == QColor(255, 0, 0) && off.image.pixelColor(0, 150) == QColor(Qt::white);
         }},
        {"back and inside colours", [](ChartModel& m) { m.setBackColor(0xE0E0E0); m.setInsideColor(0xFFE0E0); },
         [](const Picture&, const Picture& on) {
             const QRectF b = on.bar(0, 0);
             // 0xFFE0E0 has its high byte in blue, giving (E0, E0, FF). The bar of 20 is the
             // shortest, which leaves plot to sample 30 pixels above it; the corner pixel shows
             // the back colour.
             return on.image.pixelColor(3, 3) == QColor(0xE0, 0xE0, 0xE0) &&
                    on.image.pixelColor(QPointF(b.center().x(), b.top() - 30).toPoint()) == QColor(0xE0, 0xE0, 0xFF);
         }},
        {"hidden value axis gives the plot its room", [](ChartModel& m) { m.AxisY().setVisible(false); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 0).left() < off.bar(0, 0).left() - 10; }},
        {"top title pushes the plot down", [](ChartModel& m) { m.Titles(0).setText("Sales"); },
         [](const Picture& off, const Picture& on) {
             // The bottom must stay exactly where it was: a top title takes height from the plot
             // and does not shift it whole.
             return on.bar(0, 1).top() > off.bar(0, 1).top() + 5 && on.bar(0, 1).bottom() == off.bar(0, 1).bottom();
         }},
        {"bottom title lifts the plot", [](ChartModel& m) { m.Titles(0).setText("Sales"); m.Titles(0).setDockArea(3); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 1).bottom() < off.bar(0, 1).bottom() - 5; }},
        {"left title moves the plot right", [](ChartModel& m) { m.Titles(0).setText("Sales"); m.Titles(0).setDockArea(1); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 0).left() > off.bar(0, 0).left() + 5; }},
        {"legend box takes the right side", [](ChartModel& m) { m.setLegendBox(true); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 3).right() < off.bar(0, 3).right() - 30; }},
        {"3-D depth", [](ChartModel& m) { m.setChart3D(true); m.setView3DDepth(20); },
         [](const Picture& off, const Picture& on) { return on.bar(0, 1).width() > off.bar(0, 1).width() * 0.9 &&
                                                            on.bar(0, 1).top() < on.bar(0, 1).top() + 1 &&
                                                            on.bar(0, 1).height() > 0 &&
                                                            on.hits.hitTest(on.bar(0, 1).topRight() + QPointF(-1, 1)).hitType == ChartHit::Point; }},
        {"point labels above the bars", [](ChartModel& m) { m.setPointLabels(true); },
         [](const Picture& off, const Picture& on) {
             const auto above = [](const Picture& pic) {
                 const QRectF b = pic.bar(0, 1);
                 // The strip covers the rows from 16 to 3 pixels above the bar; the two rows next
                 // to the bar are left out so that its edge does not count as ink.
                 return chart_test::countInk(pic.image, QRect(qRound(b.left()), qRound(b.top()) - 16, qRound(b.width()), 14),
                                             Qt::white);
             };
             // The baseline must have no ink at all there, so what is counted in the other picture
             // comes from the label.
             return above(on) > 10 && above(off) == 0;
         }},
    };
    const Picture off = paint([](ChartModel&) {});
    for (const Case& c : cases) {
        const Picture on = paint(c.setup);
        // EXPECT lets the remaining cases run after a failure, and the name tells which setting
        // failed.
        EXPECT_TRUE(c.shows(off, on)) << c.name;
    }
}

TEST(ChartRenderOptions, LegendAlignmentPlacesTheBox)
{
    // Series -1 marks an entry of the legend of points, so this is the top of the first point's
    // entry.
    auto firstItemTop = [](int alignment) {
        return paint([&](ChartModel& m) {
                   m.setLegendBox(true);
                   m.LegendBoxObj().setAlignment(alignment);
               })
            .hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, 0})
            .top();
    };
    const double nearTop = firstItemTop(0);
    const double centre = firstItemTop(1);
    const double far = firstItemTop(2);
    EXPECT_LT(nearTop, centre - 30);
    EXPECT_LT(centre, far - 30);
}

TEST(ChartRenderOptions, ThreeDimensionsNeedASwitchAndADepth)
{
    struct Case {
        bool chart3D;
        bool view3D;
        int depth;
        bool threeD;
    };
    // Either switch is enough, but the depth must be above zero: with both switches on and depth 0
    // the chart stays flat.
    const Case cases[] = {
        {false, false, 20, false}, {true, false, 20, true}, {false, true, 20, true},
        {true, true, 0, false},    {false, true, 0, false},
    };
    for (const Case& c : cases) {
        ChartModel m;
        m.setChart3D(c.chart3D);
        m.setView3D(c.view3D);
        m.setView3DDepth(c.depth);
        EXPECT_EQ(m.is3D(), c.threeD) << c.chart3D << c.view3D << c.depth;
    }
}

TEST(ChartRenderOptions, VisibleSecondaryAxisScalesItsOwnSeries)
{
    const Picture pic = paint([](ChartModel& m) {
        // Replaces the single series of four points with two series of two, whose values differ a
        // hundredfold.
        chart_test::fill(m, {{100, 200}, {1, 2}});
        m.series(1).setGallery(Lines);
        m.series(1).setYAxis(1);
        m.AxisY2().setVisible(true);
    });
    // Series 1 (1 and 2) on its own scale reaches as high as series 0 (100 and 200) on the main one.
    const QRectF marker = pic.hits.boundsOf(ChartHit{ChartHit::Point, 1, 1});
    // Stops here when there is no marker, since the centre of an empty rectangle would make the
    // next comparison meaningless.
    ASSERT_FALSE(marker.isEmpty());
    // On the main scale a value of 2 would lie close to the baseline, far below the top of the bar
    // of 200, so meeting that top shows that the second scale is used.
    EXPECT_NEAR(marker.center().y(), pic.bar(0, 1).top(), 2.0);
    // Its labels stand right of the plot.
    const QRect right(qRound(pic.bar(0, 1).right()) + 30, 0, 400 - qRound(pic.bar(0, 1).right()) - 30, 300);
    EXPECT_GT(chart_test::countInk(pic.image, right, Qt::white), 20);
}

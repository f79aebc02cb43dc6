// Data and sizes at the edges: every chart kind must paint them without crashing, hanging or
// putting items outside the chart.
#include "ChartFixtures.h"
#include "charts/chartcontrol/ChartRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

using namespace charts;

// Runs the full product of six datasets, eight chart kinds and four sizes. The chart options hang
// on the dataset's index, so moving or inserting a dataset also changes which options it is
// painted with.
TEST(ChartRobustness, EdgeDataAndSizesPaintInsideTheChart)
{
    const double big = 1e300;
    const std::vector<std::vector<std::vector<double>>> datasets = {
        {{big, -big, 1}},
        {{1e-310, 0, -1e-310}},
        {{0, 0, 0}},
        {{-5, -10, -2}, {3, -7, 0}},
        {{std::numeric_limits<double>::infinity(), 5, std::numeric_limits<double>::quiet_NaN()}},
        {std::vector<double>(3000, 1.5)},
    };
    const QSize sizes[] = {QSize(1, 1), QSize(30, 20), QSize(120, 80), QSize(500, 320)};
    const int kinds[] = {Lines, Bars, Area, Scatter, Pie, Doughnut, Pyramid, HorizontalBars};
    for (size_t d = 0; d < datasets.size(); ++d)
        for (int kind : kinds)
            for (const QSize& size : sizes) {
                ChartModel m;
                m.setGallery(kind);
                // Datasets 1, 3 and 5 are stacked, and 0 and 3 are drawn in 3D. Index 3, the two
                // negative series, thus meets stacking, 3D and the data editor at once.
                m.setStacked(d % 2);
                m.setView3D(d % 3 == 0);
                m.setView3DDepth(20);
                m.setDataEditor(d == 3);
                m.setSerLegBox(true);
                m.Titles(0).setText("A title longer than any of these charts is wide, to be cut");
                m.AxisY().setMin(d == 2 ? 10 : 0); // a fixed minimum above every value
                m.AxisY().setStep(1e-9);            // far too fine a step: ignored
                m.ConstantLines().item(0).setValue(std::numeric_limits<double>::quiet_NaN());
                m.ConstantLines().item(1).setValue(1e200);
                chart_test::fill(m, datasets[d]);
                QImage image(size, QImage::Format_RGB32);
                QPainter p(&image);
                ChartHitMap hits;
                ChartRenderer::render(m, p, QRectF(QPointF(0, 0), QSizeF(size)), &hits);
                p.end();
                SCOPED_TRACE(testing::Message() << "data " << d << " gallery " << kind << " size " << size.width());
                for (int s = 0; s < m.NSeries(); ++s)
                    for (int pt = 0; pt < std::min(m.NValues(), 5); ++pt) {
                        // A point that was not drawn has an empty box and passes. Looking at no
                        // more than five points keeps the 3000-point set to five lookups per
                        // render.
                        const QRectF b = hits.boundsOf(ChartHit{ChartHit::Point, s, pt});
                        if (!b.isEmpty()) {
                            // The box may overhang by 40 pixels a side: for the 1 by 1 chart the
                            // allowed area runs from -40 to 41 both ways.
                            EXPECT_TRUE(QRectF(-40, -40, size.width() + 80, size.height() + 80).contains(b));
                        }
                    }
            }
}

TEST(ChartRobustness, PointLegendLeavesOutAnnouncedPointsNeverWritten)
{
    // The scatter fill announces more points than it writes when the view has more first-side
    // items than it charts.
    ChartModel m;
    m.setGallery(Scatter);
    m.setLegendBox(true);
    // Six points are announced in both data sets, but the loop writes just points 0 and 1.
    m.OpenData(ValuesData, 2, 6);
    m.OpenData(XValuesData, 2, 6);
    for (int p = 0; p < 2; ++p) {
        m.setValue(0, p, 1.0 + p);
        m.setXValue(0, p, 2.0 + p);
        m.setLegend(p, QString("item %1").arg(p));
    }
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    ChartHitMap hits;
    ChartRenderer::render(m, painter, QRectF(0, 0, 400, 300), &hits);
    // Point 1 is the last one written and has a legend entry; point 2 is the first announced
    // without a value and must have none. The series is -1 because these entries stand for points.
    EXPECT_FALSE(hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, 1}).isEmpty());
    EXPECT_TRUE(hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, 2}).isEmpty());
}

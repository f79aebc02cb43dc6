#include "ChartFixtures.h"
#include "charts/chartcontrol/ChartPalette.h"
#include "charts/chartcontrol/ChartRenderer.h"
#include "common/ReferenceImage.h"
#include "platform/Color.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace charts;

namespace {

struct Rendered {
    QImage image;
    ChartHitMap hits;
};

Rendered render(const ChartModel& m, const QSize& size = QSize(400, 300), const ChartHighlightTarget& hl = {})
{
    Rendered r;
    r.image = QImage(size, QImage::Format_RGB32);
    r.image.fill(Qt::black);
    QPainter p(&r.image);
    ChartRenderer::render(m, p, QRectF(QPointF(0, 0), QSizeF(size)), &r.hits, hl);
    return r;
}

QColor palette(int i)
{
    return ChartPalette::color("Default.Windows", i);
}

QRectF bar(const Rendered& r, int s, int p)
{
    return r.hits.boundsOf(ChartHit{ChartHit::Point, s, p});
}

} // namespace

TEST(ChartRenderBars, EachBarHasItsColourWhereItIsAndNothingBetween)
{
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{10, 40, 25}, {30, 20, 35}});
    const Rendered r = render(m);
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 3; ++p) {
            const QRectF b = bar(r, s, p);
            ASSERT_FALSE(b.isEmpty()) << s << "," << p;
            EXPECT_EQ(r.image.pixelColor(b.center().toPoint()), palette(s)) << s << "," << p;
        }
    // Between the groups of two categories the plot is empty: the inside colour, white.
    const double gapX = (bar(r, 1, 0).right() + bar(r, 0, 1).left()) / 2;
    EXPECT_EQ(r.image.pixelColor(QPoint(qRound(gapX), qRound(bar(r, 0, 1).center().y()))), QColor(Qt::white));
    // Taller values give taller bars, all standing on the same baseline.
    EXPECT_GT(bar(r, 0, 1).height(), bar(r, 0, 0).height() * 3.5);
    EXPECT_NEAR(bar(r, 0, 1).bottom(), bar(r, 1, 2).bottom(), 1.5);

    // One series in many colours: bar p takes palette colour p.
    m.setMultipleColors(true);
    chart_test::fill(m, {{10, 40, 25}});
    const Rendered one = render(m);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(one.image.pixelColor(bar(one, 0, p).center().toPoint()), palette(p));
}

TEST(ChartRenderBars, StackedBarsShareAColumnGroupedBarsStandSideBySide)
{
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{10, 20}, {30, 5}, {15, 15}});
    const Rendered grouped = render(m);
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s + 1 < 3; ++s) {
            EXPECT_LE(bar(grouped, s, p).right(), bar(grouped, s + 1, p).left() + 1.5);
            EXPECT_NEAR(bar(grouped, s, p).bottom(), bar(grouped, s + 1, p).bottom(), 1.5);
        }

    m.setStacked(1);
    const Rendered stacked = render(m);
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s + 1 < 3; ++s) {
            const QRectF lower = bar(stacked, s, p);
            const QRectF upper = bar(stacked, s + 1, p);
            EXPECT_NEAR(lower.left(), upper.left(), 1.0);
            EXPECT_NEAR(lower.width(), upper.width(), 1.0);
            EXPECT_NEAR(upper.bottom(), lower.top(), 2.5) << "series " << s + 1 << " sits on series " << s;
        }
    // The stack of category 0 (55) stands higher than the stack of category 1 (40).
    EXPECT_LT(bar(stacked, 2, 0).top(), bar(stacked, 2, 1).top());
}

TEST(ChartRenderBars, HorizontalBarsGrowToTheRight)
{
    ChartModel m;
    chart_test::plain(m);
    m.setGallery(HorizontalBars);
    chart_test::fill(m, {{20, 80, 40}}, {"a", "b", "c"});
    const Rendered r = render(m);
    const QRectF a = bar(r, 0, 0);
    const QRectF b = bar(r, 0, 1);
    const QRectF c = bar(r, 0, 2);
    EXPECT_NEAR(a.left(), b.left(), 1.0);
    EXPECT_NEAR(a.height(), b.height(), 1.0);
    EXPECT_NEAR(b.width() / a.width(), 4.0, 0.15);
    EXPECT_LT(a.center().y(), b.center().y()) << "the first item is at the top";
    EXPECT_LT(b.center().y(), c.center().y());
    EXPECT_EQ(r.image.pixelColor(b.center().toPoint()), palette(0));
}

TEST(ChartRenderBars, NullPointsLeaveAGap)
{
    ChartModel m;
    chart_test::plain(m);
    m.OpenData(ValuesData, 1, 3);
    m.setValue(0, 0, 10.0);
    m.setValue(0, 2, platform::Variant("no number"));
    m.setValue(0, 1, 30.0);
    m.CloseData(ValuesData);
    const Rendered r = render(m);
    EXPECT_FALSE(bar(r, 0, 0).isEmpty());
    EXPECT_FALSE(bar(r, 0, 1).isEmpty());
    EXPECT_TRUE(bar(r, 0, 2).isEmpty()) << "a Null point has no bar to click";
    // Where the third bar would stand, at the height of the second, there is only plot.
    const QRectF second = bar(r, 0, 1);
    const QPoint where(qRound(second.center().x() + (second.center().x() - bar(r, 0, 0).center().x())),
                       qRound(second.bottom() - 3));
    EXPECT_EQ(r.image.pixelColor(where), QColor(Qt::white));
    EXPECT_EQ(chart_test::countColor(r.image, palette(0)) > 0, true);
}

TEST(ChartRenderHits, ClicksFindPointsLegendItemsPlotAndBackground)
{
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{10, 40, 25}, {30, 20, 35}}, {"x", "y", "z"}, {"first", "second"});
    m.setSerLegBox(true);
    const Rendered r = render(m);
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(r.hits.hitTest(bar(r, s, p).center()), (ChartHit{ChartHit::Point, s, p}));
    for (int s = 0; s < 2; ++s) {
        const QRectF item = r.hits.boundsOf(ChartHit{ChartHit::LegendItem, s, s});
        ASSERT_FALSE(item.isEmpty());
        EXPECT_GT(item.left(), bar(r, 1, 2).right()) << "the legend sits right of the plot";
        EXPECT_EQ(r.hits.hitTest(item.center()), (ChartHit{ChartHit::LegendItem, s, s}));
    }
    // Above the short first bar, inside the plot: the plot, not a point.
    const QRectF low = bar(r, 0, 0);
    EXPECT_EQ(r.hits.hitTest(QPointF(low.center().x(), low.top() - 20)).hitType, ChartHit::Area);
    EXPECT_EQ(r.hits.hitTest(QPointF(2, 2)).hitType, ChartHit::Nothing);

    // The legend of points gives the point's index.
    m.setSerLegBox(false);
    m.setLegendBox(true);
    const Rendered points = render(m);
    const QRectF item = points.hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, 2});
    ASSERT_FALSE(item.isEmpty());
    EXPECT_EQ(points.hits.hitTest(item.center()), (ChartHit{ChartHit::LegendItem, -1, 2}));
}

TEST(ChartRenderHits, EveryKindMapsItsPointsForClicks)
{
    const int kinds[] = {Lines, Bars, Area, Scatter, Pie, Doughnut, Pyramid, HorizontalBars};
    for (int kind : kinds) {
        for (bool threeD : {false, true}) {
            ChartModel m;
            chart_test::plain(m);
            m.setGallery(kind);
            m.setView3D(threeD);
            m.setView3DDepth(threeD ? 20 : 0);
            chart_test::fill(m, {{12, 30, 20, 8}});
            if (kind == Scatter)
                for (int p = 0; p < 4; ++p)
                    m.setXValue(0, p, 10.0 * (p + 1));
            const Rendered r = render(m);
            SCOPED_TRACE(testing::Message() << "gallery " << kind << (threeD ? " 3-D" : ""));
            // Scan the picture: every point must be reachable by a click, in its own colour.
            QSet<int> found;
            for (int y = 0; y < 300; y += 2)
                for (int x = 0; x < 400; x += 2) {
                    const ChartHit h = r.hits.hitTest(QPointF(x, y));
                    if (h.hitType == ChartHit::Point) {
                        EXPECT_EQ(h.series, 0);
                        found.insert(h.point);
                    }
                }
            EXPECT_EQ(found.size(), 4);
        }
    }
}

TEST(ChartRenderHits, DoughnutHoleIsNoSliceAndAHotSliceMovesOut)
{
    ChartModel m;
    chart_test::plain(m);
    m.setGallery(Doughnut);
    chart_test::fill(m, {{25, 25, 25, 25}});
    const Rendered r = render(m);
    QRectF all;
    for (int p = 0; p < 4; ++p)
        all |= r.hits.boundsOf(ChartHit{ChartHit::Point, 0, p});
    EXPECT_NE(r.hits.hitTest(all.center()).hitType, ChartHit::Point);
    EXPECT_EQ(r.image.pixelColor(all.center().toPoint()), QColor(Qt::white));

    // The first slice runs clockwise from twelve o'clock: upper right quarter.
    const QRectF first = r.hits.boundsOf(ChartHit{ChartHit::Point, 0, 0});
    EXPECT_GT(first.center().x(), all.center().x());
    EXPECT_LT(first.center().y(), all.center().y());

    m.Highlight().setEnabled(true);
    const Rendered hot = render(m, QSize(400, 300), ChartHighlightTarget{true, 0, 0});
    const QRectF moved = hot.hits.boundsOf(ChartHit{ChartHit::Point, 0, 0});
    EXPECT_GT(moved.center().x(), first.center().x());
    EXPECT_LT(moved.center().y(), first.center().y());
}

TEST(ChartRenderHits, HighlightDrawsTheItemLighter)
{
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{10, 40, 25}});
    const Rendered normal = render(m);
    const QPoint centre = bar(normal, 0, 1).center().toPoint();
    const Rendered hot = render(m, QSize(400, 300), ChartHighlightTarget{true, 0, 1});
    EXPECT_EQ(normal.image.pixelColor(centre), palette(0));
    EXPECT_GT(hot.image.pixelColor(centre).lightness(), palette(0).lightness());
    EXPECT_EQ(hot.image.pixelColor(bar(hot, 0, 0).center().toPoint()), palette(0)) << "other bars stay as they are";
}

TEST(ChartRenderMessage, NoDataShowsTheMessageOnly)
{
    struct Case {
        bool data;
        QString message;
        bool inkInMiddle;
    };
    const Case cases[] = {
        {false, "Sem dados disponíveis.", true},
        {false, "", false},
    };
    for (const Case& c : cases) {
        ChartModel m;
        chart_test::plain(m);
        m.SetMessage("NODATA", c.message);
        m.ClearData(ClearAllData);
        if (c.data)
            chart_test::fill(m, {{1, 2}});
        const Rendered r = render(m);
        const QRect middle(100, 130, 200, 40);
        EXPECT_EQ(chart_test::countInk(r.image, middle, Qt::white) > 20, c.inkInMiddle) << c.message.toStdString();
        EXPECT_EQ(r.hits.itemCount(), 0);
    }

    // Announced points that are all Null are no data either; a single value is.
    ChartModel m;
    chart_test::plain(m);
    m.SetMessage("NoData", "Nothing");
    m.OpenData(ValuesData, 2, 3);
    EXPECT_EQ(render(m).hits.itemCount(), 0);
    m.setValue(1, 2, 5.0);
    EXPECT_EQ(render(m).hits.itemCount(), 1);
}

TEST(ChartRenderLines, ConstantLinesCrossThePlotOnTheirAxis)
{
    struct Case {
        int gallery;
        int axis;
        double value;
        bool vertical; // the drawn line runs up and down
    };
    // Values 0..100 (nice scale 0..100), four categories.
    const Case cases[] = {
        {Bars, 0, 50, false},
        {Bars, 2, 2, true},
        {HorizontalBars, 0, 50, true},
        {HorizontalBars, 2, 3, false},
        {Lines, 0, 75, false},
        {Scatter, 2, 25, true},
    };
    const QColor lineColor(200, 0, 200);
    for (const Case& c : cases) {
        ChartModel m;
        chart_test::plain(m);
        m.setGallery(c.gallery);
        chart_test::fill(m, {{10, 100, 10, 10}});
        if (c.gallery == Scatter)
            for (int p = 0; p < 4; ++p)
                m.setXValue(0, p, 10.0 * p + 10);
        ChartConstantLine& line = m.ConstantLines().item(0);
        line.setValue(c.value);
        line.setAxis(c.axis);
        line.setColor(platform::Color::toVb(lineColor));
        line.setWidth(3);
        line.setText(QString());
        const Rendered r = render(m);
        SCOPED_TRACE(testing::Message() << "gallery " << c.gallery << " axis " << c.axis);

        // Find the rows and columns that hold the line colour across much of the image.
        int fullRows = 0;
        int fullCols = 0;
        for (int y = 0; y < 300; ++y) {
            int n = 0;
            for (int x = 0; x < 400; ++x)
                n += r.image.pixelColor(x, y) == lineColor;
            fullRows += n > 150;
        }
        for (int x = 0; x < 400; ++x) {
            int n = 0;
            for (int y = 0; y < 300; ++y)
                n += r.image.pixelColor(x, y) == lineColor;
            fullCols += n > 120;
        }
        EXPECT_EQ(fullCols > 0, c.vertical);
        EXPECT_EQ(fullRows > 0, !c.vertical);
    }
}

TEST(ChartRenderLines, GoalLinePositionMatchesTheValueScale)
{
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{50, 100}});
    const QColor lineColor(0, 160, 0);
    ChartConstantLine& line = m.ConstantLines().item(0);
    line.setValue(50.0);
    line.setColor(platform::Color::toVb(lineColor));
    line.setWidth(1);
    const Rendered r = render(m);
    // The line at 50 runs along the top of the bar of 50.
    const QRectF half = bar(r, 0, 0);
    const int x = qRound(half.right() + 4);
    bool found = false;
    for (int y = qRound(half.top()) - 2; y <= qRound(half.top()) + 2; ++y) {
        const QColor c = r.image.pixelColor(x, y);
        found = found || (c.green() > 120 && c.red() < 140 && c.blue() < 140);
    }
    EXPECT_TRUE(found);

    // A broken line leaves gaps along its run; a solid one does not.
    auto gaps = [&](int style) {
        line.setStyle(style);
        line.setWidth(2);
        const Rendered rr = render(m);
        const QRectF b = bar(rr, 0, 0);
        const int y = qRound(b.top());
        int colored = 0;
        int total = 0;
        for (int xx = 60; xx < 300; ++xx) {
            bool any = false;
            for (int dy = -2; dy <= 2; ++dy)
                any = any || rr.image.pixelColor(xx, y + dy) == lineColor;
            colored += any;
            ++total;
        }
        return total - colored;
    };
    EXPECT_GT(gaps(1), gaps(0) + 20);
}

TEST(ChartRenderSecondary, ComparisonBarsAndLineShareTheScale)
{
    // Old values as bars on the main axis, new ones as a line on a hidden secondary axis that
    // copied the main axis's bounds: equal values reach equal heights.
    ChartModel m;
    chart_test::plain(m);
    chart_test::fill(m, {{100, 200, 150}, {200, 100, 150}});
    m.series(0).setGallery(Bars);
    m.AxisY2().setMin(m.AxisY().Min());
    m.AxisY2().setMax(m.AxisY().Max());
    m.AxisY2().setStep(m.AxisY().Step());
    m.AxisY2().setVisible(false);
    m.series(1).setGallery(Lines);
    m.series(1).setYAxis(1);
    const Rendered r = render(m);
    const QRectF bar200 = bar(r, 0, 1);
    const QRectF marker200 = r.hits.boundsOf(ChartHit{ChartHit::Point, 1, 0});
    ASSERT_FALSE(marker200.isEmpty());
    EXPECT_NEAR(marker200.center().y(), bar200.top(), 1.5);
    EXPECT_EQ(r.image.pixelColor(marker200.center().toPoint()), palette(1));
}

TEST(ChartRenderLines, ALineBreaksAtANullPoint)
{
    auto midpointColour = [](bool withNull) {
        ChartModel m;
        chart_test::plain(m);
        m.setGallery(Lines);
        m.OpenData(ValuesData, 1, 3);
        m.setValue(0, 0, 50.0);
        m.setValue(0, 1, withNull ? ChartModel::nullValue() : 50.0);
        m.setValue(0, 2, 50.0);
        const Rendered r = render(m);
        const QPointF a = r.hits.boundsOf(ChartHit{ChartHit::Point, 0, 0}).center();
        const QPointF c = r.hits.boundsOf(ChartHit{ChartHit::Point, 0, 2}).center();
        // A quarter of the way from the first to the third point: on the line only when it is drawn.
        return r.image.pixelColor(((a * 3 + c) / 4).toPoint());
    };
    const QColor drawn = midpointColour(false); // the line's blue, softened by anti-aliasing
    EXPECT_GT(drawn.blue() - drawn.red(), 60);
    EXPECT_EQ(midpointColour(true), QColor(Qt::white));
}

namespace {

// A readable chart as the dashboard shows one: point labels, legend, fonts of the program.
void readable(ChartModel& m, int gallery, const QString& palette)
{
    m.setGallery(gallery);
    m.BorderObject().setType(0);
    m.setScheme(0);
    m.setPointLabels(true);
    m.setPalette(palette);
    m.PointLabelFont().setName(QStringLiteral("Segoe UI"));
    m.PointLabelFont().setSize(8);
}

// The 24 genres of the demo with their sales, as the pie of best-selling genres shows them.
void genres(ChartModel& m)
{
    QStringList names;
    std::vector<double> values;
    for (int i = 0; i < 24; ++i) {
        names << QStringLiteral("Genre %1").arg(i + 1);
        values.push_back(i < 4 ? 800.0 - 150 * i : 60.39 - 1.3 * i);
    }
    chart_test::fill(m, {values}, names);
    m.setLegendBox(true);
    m.setSerLegBox(false);
    m.setMultipleColors(true);
}

} // namespace

namespace {

// The value labels of a chart as "series/point" of those written, and of those only marked.
struct Rotulos {
    QStringList escritos, marcados;
};
Rotulos rotulos(const ChartHitMap& hits)
{
    Rotulos r;
    for (const ChartHitMap::ValueLabel& l : hits.valueLabels())
        (l.written ? r.escritos : r.marcados) << QStringLiteral("%1/%2").arg(l.series).arg(l.point);
    return r;
}

// Every point of the series has its value written or marked.
void esperarCadaValor(const Rotulos& l, int series, int pontos)
{
    for (int s = 0; s < series; ++s)
        for (int p = 0; p < pontos; ++p) {
            const QString rotulo = QStringLiteral("%1/%2").arg(s).arg(p);
            EXPECT_TRUE(l.escritos.contains(rotulo) || l.marcados.contains(rotulo)) << rotulo.toStdString();
        }
}

// Written labels on one line (most of their texts' heights overlap, across or turned upwards) stand at least three
// pixels apart along it; labels of the two directions do not overlap.
void esperarVaosEntreRotulos(const ChartHitMap& hits)
{
    std::vector<const ChartHitMap::ValueLabel*> escritos;
    for (const ChartHitMap::ValueLabel& v : hits.valueLabels())
        if (v.written)
            escritos.push_back(&v);
    // The digits of a label, without the blank above and below them.
    const auto digitos = [](const ChartHitMap::ValueLabel& v) {
        return v.upright ? v.box.adjusted(2, 1, -2, -1) : v.box.adjusted(1, 2, -1, -2);
    };
    // A box as a line of text: its extent along the text and across it.
    const auto ao = [](const ChartHitMap::ValueLabel& v) {
        return v.upright ? QRectF(v.box.top(), v.box.left(), v.box.height(), v.box.width()) : v.box;
    };
    for (size_t i = 0; i < escritos.size(); ++i)
        for (size_t j = i + 1; j < escritos.size(); ++j) {
            if (escritos[i]->upright != escritos[j]->upright) {
                EXPECT_FALSE(digitos(*escritos[i]).intersects(digitos(*escritos[j]))) << i << " " << j;
                continue;
            }
            const QRectF a = ao(*escritos[i]);
            const QRectF b = ao(*escritos[j]);
            if (std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 8) {
                EXPECT_GE(std::max(a.left(), b.left()) - std::min(a.right(), b.right()), 3.0) << i << " " << j;
            }
        }
}

} // namespace

// A pie of 24 slices labels the slices its height has room for, whichever side the slices lie on (the smallest,
// side by side near the top, send their labels to the other side while it has room), the largest first; a label
// whose leader would run back over the pie or cross another leader gives way, so no two leaders cross and no two
// labels touch, and every slice without a label shows a mark where its label would start.
TEST(ChartRenderReadable, APieLabelsWhatFitsWithLeadersThatNeverCrossAndMarksTheRest)
{
    for (const int altura : {300, 150}) {
        SCOPED_TRACE(altura);
        ChartModel m;
        readable(m, Pie, QStringLiteral("Default.Windows"));
        genres(m);
        const Rendered r = render(m, QSize(520, altura));
        const Rotulos l = rotulos(r.hits);
        EXPECT_EQ(l.escritos.size() + l.marcados.size(), 24);
        esperarCadaValor(l, 1, 24);
        chart_test::esperarGuiasQueNaoSeCruzam(r.hits);
        for (int p = 0; p < 4; ++p)
            EXPECT_TRUE(l.escritos.contains(QStringLiteral("0/%1").arg(p))) << p;
        EXPECT_GE(l.escritos.size(), altura == 300 ? 22 : 12) << l.marcados.join(QLatin1Char(' ')).toStdString();
    }
}

// Hundreds of bars: labels that find no place at their bars leave marks there, a written one stands at its own
// bar's end and off the other bars, and two labels side by side keep a clear gap, so 21,19 and 2,40 never read
// as "21,192,40".
TEST(ChartRenderReadable, LabelsOfHundredsOfBarsStandAtTheirOwnBarsAndNeverRunTogether)
{
    ChartModel m;
    readable(m, Bars, QStringLiteral("Default.Windows"));
    m.setLegendBox(false);
    m.setLocale(QLocale(QStringLiteral("pt_BR")));
    std::vector<double> valores;
    QStringList nomes;
    for (int i = 0; i < 300; ++i) {
        valores.push_back(i % 3 == 0 ? 21.19 : (i % 3 == 1 ? 2.40 : 12.5 + (i % 7)));
        nomes << QStringLiteral("Faixa %1").arg(i);
    }
    chart_test::fill(m, {valores}, nomes);
    const Rendered r = render(m, QSize(900, 420));
    const Rotulos l = rotulos(r.hits);
    EXPECT_GE(l.escritos.size(), 15);
    EXPECT_FALSE(l.marcados.isEmpty());
    // A value whose label is skipped carries a mark instead.
    chart_test::esperarValoresNasSuasBarras(r.hits, 1, 300);
    esperarVaosEntreRotulos(r.hits);
}

// From a few items to many, standing and lying, one series or a few side by side, with numbers written the
// Brazilian way and the plain way: each value is written or marked at its own bar, never beside a neighbour nor
// across an axis, and the labels keep the order of their bars; a label that has room at its bar is written there, the
// value axis leaving every bar room for its label. Runs of equal values (a track's price five times over) and a tall
// bar beside low ones are where labels used to slide onto the next bar, pile up above a group, or give way to a mark
// for want of room before the plot's end.
TEST(ChartRenderReadable, EveryValueStandsAtItsOwnBarWhateverTheItemCountAndOrientation)
{
    const auto valores = [](int serie, int n) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i % 6 < 5 && n >= 30 ? 3.98 : (i == 1 ? 826.65 : 241.56 - 3.1 * i + 13.4 * serie + (i % 4) * 19.8));
        return v;
    };
    const struct {
        int series, pontos;
        QSize tamanho;
    } casos[] = {{1, 3, {420, 300}}, {1, 8, {420, 300}},  {1, 24, {480, 320}}, {1, 30, {480, 320}},
                 {1, 60, {640, 360}}, {3, 5, {560, 360}}, {5, 3, {560, 360}},  {2, 20, {640, 360}}};
    for (const char* local : {"pt_BR", "C"}) {
        for (const int galeria : {Bars, HorizontalBars}) {
            for (const auto& c : casos) {
                SCOPED_TRACE(QStringLiteral("%1 %2 series of %3, %4").arg(galeria == Bars ? "bars" : "horizontal bars")
                                 .arg(c.series).arg(c.pontos).arg(QString::fromLatin1(local)).toStdString());
                ChartModel m;
                readable(m, galeria, QStringLiteral("Default.Windows"));
                m.setLegendBox(false);
                m.setLocale(QLocale(QString::fromLatin1(local)));
                std::vector<std::vector<double>> dados;
                QStringList nomes;
                for (int s = 0; s < c.series; ++s)
                    dados.push_back(valores(s, c.pontos));
                for (int p = 0; p < c.pontos; ++p)
                    nomes << QStringLiteral("Item %1").arg(p + 1);
                chart_test::fill(m, dados, nomes);
                const Rendered r = render(m, c.tamanho);
                const Rotulos l = rotulos(r.hits);
                EXPECT_EQ(l.escritos.size() + l.marcados.size(), c.series * c.pontos);
                EXPECT_GE(chart_test::esperarValoresNasSuasBarras(r.hits, c.series, c.pontos, galeria == HorizontalBars), 3);
                chart_test::esperarRotulosOndeHaLugar(r.hits, m.PointLabelFont().toQFont(), c.series, c.pontos,
                                                      galeria == HorizontalBars);
                esperarVaosEntreRotulos(r.hits);
            }
        }
    }
}

// Two measures side by side in each group: each label stands at its own bar or point, keeping a clear gap to
// the other and off the other bar; one that finds no place there is marked there. A goal line runs through no
// label, marking a value whose label it leaves no place.
TEST(ChartRenderReadable, LabelsOfTwoMeasuresStandAtTheirOwnItemsAndStayOffTheGoalLine)
{
    const struct {
        const char* caso;
        int gallery;
        bool meta;
        qsizetype escritos; // at least
    } casos[] = {
        {"grouped bars", Bars, false, 6},
        {"grouped bars under a goal line", Bars, true, 5},
        // The lines of two measures run together: each month has room for one label, above or under both markers
        // (the lines climbing or falling away on either side take the other), and the other value is marked.
        {"lines", Lines, false, 6},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ChartModel m;
        readable(m, c.gallery, QStringLiteral("Default.Windows"));
        m.setLegendBox(false);
        chart_test::fill(m, {{1250.5, 980.25, 1310.75, 1105.5, 1190.25, 1050.75}, {1248.5, 985.25, 1305.75, 1110.5, 1185.25, 1055.75}},
                         {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun"}, {"Receita", "Meta"});
        if (c.meta) {
            ChartConstantLine& linha = m.ConstantLines().item(0);
            linha.setValue(1300);
            linha.setColor(0x0000FF);
            linha.setWidth(2);
        }
        const Rendered r = render(m, QSize(420, 300));
        const Rotulos l = rotulos(r.hits);
        EXPECT_EQ(l.escritos.size() + l.marcados.size(), 12);
        esperarCadaValor(l, 2, 6);
        EXPECT_GE(l.escritos.size(), c.escritos) << l.marcados.join(QLatin1Char(' ')).toStdString();
        esperarVaosEntreRotulos(r.hits);
        if (c.gallery == Bars) {
            chart_test::esperarValoresNasSuasBarras(r.hits, 2, 6);
        } else {
            chart_test::esperarValoresNosSeusPontosForaDasLinhas(r.hits, 2, 6);
        }
        if (!c.meta)
            continue;
        EXPECT_TRUE(testing_support::matchesReference(r.image, "charts/labels-two-measures-goal-line"));
        // The line's height: where 1300 stands between the baseline and the top of the 1250.5 bar.
        const QRectF barra = r.hits.boundsOf(ChartHit{ChartHit::Point, 0, 0});
        const double y = barra.bottom() - (barra.bottom() - barra.top()) * 1300 / 1250.5;
        for (const ChartHitMap::ValueLabel& v : r.hits.valueLabels())
            EXPECT_FALSE(v.box.top() <= y + 1 && v.box.bottom() >= y - 1) << v.series << "/" << v.point;
    }
}

TEST(ChartRenderReadable, ALongLegendSaysThatMoreItemsExistAndPieLabelsStayApartInside)
{
    ChartModel m;
    readable(m, Pie, QStringLiteral("Default.Windows"));
    genres(m);
    const Rendered r = render(m, QSize(520, 300));
    int listed = 0;
    for (int p = 0; p < 24; ++p)
        listed += !r.hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, p}).isEmpty();
    EXPECT_GT(listed, 5);
    EXPECT_LT(listed, 24);
    // The row below the last entry listed holds the count of the others: text, but no legend item.
    const QRectF last = r.hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, listed - 1});
    const QRect more = last.translated(0, last.height()).toAlignedRect();
    EXPECT_GT(chart_test::countInk(r.image, more, Qt::white), 10);
    EXPECT_EQ(r.hits.hitTest(QRectF(more).center()).hitType, ChartHit::Area);
    // No label crosses or touches the picture's edge.
    for (const QRect& edge : {QRect(0, 0, 2, 300), QRect(0, 0, 520, 2), QRect(0, 298, 520, 2)})
        EXPECT_EQ(chart_test::countInk(r.image, edge, Qt::white), 0) << edge.x() << "," << edge.y();
    EXPECT_TRUE(testing_support::matchesReference(r.image, "charts/pie-24-items"));
}

TEST(ChartRenderReadable, AOneSlicePieIsAWholeDiscWithoutARadius)
{
    ChartModel m;
    chart_test::plain(m);
    m.setGallery(Pie);
    chart_test::fill(m, {{42.0}});
    const Rendered r = render(m);
    const QRectF disc = r.hits.boundsOf(ChartHit{ChartHit::Point, 0, 0});
    ASSERT_FALSE(disc.isEmpty());
    // The slice starts at the top: the radius from the centre up is the slice's colour throughout.
    const int x = qRound(disc.center().x());
    for (int y = qRound(disc.top() + disc.height() * 0.1); y < qRound(disc.center().y()) - 2; ++y)
        EXPECT_EQ(r.image.pixelColor(x, y), palette(0)) << y;
}

TEST(ChartRenderReadable, ValueLabelsAreLightOnDarkFillsAndDarkOnLightOnes)
{
    // Stacked bars write their values on the bar: navy and purple take white text, yellow dark text.
    const struct {
        const char* palette;
        int series;
        bool lightText;
    } cases[] = {
        {"HighContrast.HighContrast", 0, true},  // navy #0000cc
        {"HighContrast.HighContrast", 4, true},  // purple #880088
        {"Vivid.Vivid", 8, false},               // yellow #ffe119
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.palette + std::to_string(c.series));
        ChartModel m;
        readable(m, Bars, QString::fromLatin1(c.palette));
        m.setLegendBox(false);
        std::vector<std::vector<double>> values(static_cast<size_t>(c.series + 1), std::vector<double>{100, 100});
        chart_test::fill(m, values);
        m.setStacked(1);
        const Rendered r = render(m);
        const QRectF bar = r.hits.boundsOf(ChartHit{ChartHit::Point, c.series, 0});
        ASSERT_GT(bar.height(), 20);
        const QRect middle = QRectF(bar.center() - QPointF(bar.width() / 2 - 2, 8), QSizeF(bar.width() - 4, 16)).toAlignedRect();
        int white = 0;
        int dark = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor px = r.image.pixelColor(x, y);
                white += px.lightness() > 200;
                dark += px.lightness() < 90;
            }
        if (c.lightText)
            EXPECT_GT(white, 8);
        else
            EXPECT_GT(dark, 8);
    }
    ChartModel m;
    readable(m, Bars, QStringLiteral("HighContrast.HighContrast"));
    m.setLegendBox(false);
    chart_test::fill(m, {{120, 80, 60}, {60, 90, 40}, {30, 20, 70}}, {"Rock", "Jazz", "Metal"});
    m.setStacked(1);
    EXPECT_TRUE(testing_support::matchesReference(render(m).image, "charts/labels-dark-bars"));
}

TEST(ChartRenderReadable, AGoalLineTextTakesAPlaceThatHidesNoPointLabel)
{
    // The last point stands just above the goal: the text's first place, above the line's right end, is
    // where that point's label goes.
    const auto draw = [](const QString& text) {
        ChartModel m;
        readable(m, Lines, QStringLiteral("Default.Windows"));
        m.setLegendBox(false);
        chart_test::fill(m, {{20, 35, 50, 72}});
        ChartConstantLine& line = m.ConstantLines().item(0);
        line.setValue(70.0);
        line.setColor(platform::Color::toVb(QColor(200, 0, 0)));
        line.setText(text);
        return render(m);
    };
    const Rendered plainLine = draw(QString());
    const Rendered captioned = draw(QStringLiteral("Meta de vendas"));
    // The point's label where it stands: the same pixels with and without the caption.
    QRect label;
    for (const ChartHitMap::ValueLabel& v : plainLine.hits.valueLabels())
        if (v.point == 3 && v.written)
            label = v.box.toAlignedRect();
    ASSERT_FALSE(label.isEmpty());
    ASSERT_GT(chart_test::countInk(plainLine.image, label, Qt::white), 10);
    int differing = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            differing += plainLine.image.pixel(x, y) != captioned.image.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The caption is still written.
    EXPECT_GT(chart_test::countColor(captioned.image, QColor(200, 0, 0).darker(115)), 0);
}

namespace {

// The middle of a line's or an area's point: the middle of its marker, or of the slice of the area it owns (half a
// slice at either end).
QPointF meioDoPonto(const ChartHitMap& hits, int s, int p, int pontos, bool area)
{
    const QRectF b = hits.boundsOf(ChartHit{ChartHit::Point, s, p});
    if (!area)
        return b.center();
    return QPointF(p == 0 ? b.left() : (p == pontos - 1 ? b.right() : b.center().x()), b.center().y());
}

// The digits of a label written, without the blank above and below them.
QRectF digitosDe(const ChartHitMap::ValueLabel& v)
{
    return v.upright ? v.box.adjusted(2, 1, -2, -1) : v.box.adjusted(1, 2, -1, -2);
}

// No two labels written share a digit, and no mark touches one.
void esperarRotulosSeparados(const ChartHitMap& hits)
{
    const std::vector<ChartHitMap::ValueLabel>& v = hits.valueLabels();
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) {
            if (!v[i].written && !v[j].written)
                continue;
            const QRectF a = v[i].written ? digitosDe(v[i]).adjusted(-1, 0, 1, 0) : v[i].box;
            const QRectF b = v[j].written ? digitosDe(v[j]).adjusted(-1, 0, 1, 0) : v[j].box;
            EXPECT_FALSE(a.intersects(b)) << v[i].series << "/" << v[i].point << " and " << v[j].series << "/" << v[j].point;
        }
}

} // namespace

// A line's highest point writes its label above it, and its lowest writes its own too (under it, where the lines
// rising on either side leave it no room above), each with its middle on its point: the value axis leaves room beyond
// both, so neither gives way to a mark nor slides towards a neighbour, wherever the point lies, in either language.
TEST(ChartRenderReadable, ALinesHighestAndLowestPointsWriteTheirLabelsAtThem)
{
    const struct {
        const char* caso;
        std::vector<double> valores;
        int baixo, alto;
    } casos[] = {
        {"sales by year, the lowest first", {449.46, 481.45, 469.58, 477.53, 450.58}, 0, 1},
        {"a dip between", {472.1, 468.3, 450.02, 469.9, 474.6}, 2, 4},
        {"a peak last", {12.5, 11.25, 10.75, 13.5, 96.75}, 2, 4},
    };
    for (const char* local : {"pt_BR", "C"})
        for (const auto& c : casos) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QString::fromLatin1(c.caso), QString::fromLatin1(local)).toStdString());
            ChartModel m;
            readable(m, Lines, QStringLiteral("Nature.Sky"));
            m.setLegendBox(false);
            m.setLocale(QLocale(QString::fromLatin1(local)));
            m.AxisY().LabelsFormat().setCustomFormat(QStringLiteral("#,##0.00"));
            const int n = static_cast<int>(c.valores.size());
            chart_test::fill(m, {c.valores}, {"2021", "2022", "2023", "2024", "2025"});
            const Rendered r = render(m, QSize(371, 250));
            chart_test::esperarValoresNosSeusPontosForaDasLinhas(r.hits, 1, n);
            for (const ChartHitMap::ValueLabel& v : r.hits.valueLabels()) {
                if (v.point != c.baixo && v.point != c.alto)
                    continue;
                SCOPED_TRACE(v.point);
                const QPointF q = meioDoPonto(r.hits, 0, v.point, n, false);
                EXPECT_TRUE(v.written);
                EXPECT_NEAR(v.box.center().x(), q.x(), 1.0);
                if (v.point == c.alto) {
                    EXPECT_LT(v.box.bottom(), q.y()) << "above the highest point";
                }
            }
        }
}

// A pyramid of many thin tiers, and an area of three series close together: every value is written or marked, no two
// labels share a digit nor does a mark touch one, and each label's middle stands on its own tier (within its height)
// or its own point.
TEST(ChartRenderReadable, PyramidAndAreaLabelsNeverOverlap)
{
    {
        SCOPED_TRACE("pyramid");
        ChartModel m;
        readable(m, Pyramid, QStringLiteral("Default.Windows"));
        genres(m);
        const Rendered r = render(m, QSize(520, 300));
        const Rotulos l = rotulos(r.hits);
        esperarCadaValor(l, 1, 24);
        EXPECT_GE(l.escritos.size(), 10);
        esperarRotulosSeparados(r.hits);
        for (const ChartHitMap::ValueLabel& v : r.hits.valueLabels()) {
            const QRectF camada = r.hits.boundsOf(ChartHit{ChartHit::Point, 0, v.point});
            EXPECT_GE(v.box.center().y(), camada.top() - 0.5) << v.point;
            EXPECT_LE(v.box.center().y(), camada.bottom() + 0.5) << v.point;
        }
    }
    {
        SCOPED_TRACE("area");
        ChartModel m;
        readable(m, Area, QStringLiteral("Default.Windows"));
        m.setLegendBox(false);
        m.AxisY().LabelsFormat().setCustomFormat(QStringLiteral("#,##0.00"));
        chart_test::fill(m, {{103.95, 102.98, 103.01, 127.98, 85.14, 99.5, 101.2, 98.7},
                             {98.5, 104.1, 101.75, 120.3, 88.6, 97.25, 103.9, 96.1},
                             {101.2, 99.9, 105.4, 124.6, 86.9, 100.8, 99.3, 100.05}});
        const Rendered r = render(m, QSize(520, 300));
        const Rotulos l = rotulos(r.hits);
        esperarCadaValor(l, 3, 8);
        EXPECT_GE(l.escritos.size(), 8);
        esperarRotulosSeparados(r.hits);
        for (const ChartHitMap::ValueLabel& v : r.hits.valueLabels())
            EXPECT_NEAR(v.box.center().x(), meioDoPonto(r.hits, v.series, v.point, 8, true).x(), 1.0) << v.series << "/" << v.point;
    }
}

// A pie draws no slice of zero or less: its legend lists such an item with an empty swatch and writes the note the
// chart was given under its items; a pie that leaves nothing out writes none.
TEST(ChartRenderReadable, APieThatLeavesOutItemsOfZeroOrLessSaysSoInItsLegend)
{
    const auto draw = [](const std::vector<double>& valores) {
        ChartModel m;
        readable(m, Pie, QStringLiteral("Default.Windows"));
        m.setLegendBox(true);
        m.setMultipleColors(true);
        m.SetMessage(QStringLiteral("LeftOut"), QStringLiteral("Items of zero or less are not drawn."));
        chart_test::fill(m, {valores}, {"Rock", "Jazz", "Blues", "Metal", "Latin"});
        return render(m, QSize(520, 300));
    };
    // Under the last item listed: the note, or nothing.
    const auto nota = [](const Rendered& r) {
        const QRectF ultimo = r.hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, 4});
        return chart_test::countInk(r.image, ultimo.translated(0, ultimo.height() + 2).toAlignedRect(), Qt::white);
    };
    // The middle of an item's swatch.
    const auto amostra = [](const Rendered& r, int p) {
        const QRectF linha = r.hits.boundsOf(ChartHit{ChartHit::LegendItem, -1, p});
        return r.image.pixelColor(QPointF(linha.left() + 9, linha.center().y()).toPoint());
    };
    const Rendered todos = draw({40, 12, 25, 9, 35});
    EXPECT_EQ(nota(todos), 0);
    const Rendered semDois = draw({40, 0, 25, -5, 35});
    EXPECT_GT(nota(semDois), 20);
    for (const int p : {0, 2, 4})
        EXPECT_NE(amostra(semDois, p), QColor(Qt::white)) << p;
    for (const int p : {1, 3}) {
        EXPECT_EQ(amostra(semDois, p), QColor(Qt::white)) << p;
        EXPECT_TRUE(semDois.hits.boundsOf(ChartHit{ChartHit::Point, 0, p}).isEmpty()) << p;
    }
}

// Values past fifteen digits: a point given its exact decimal writes that decimal's digits (where the double nearest
// it would write others), as the grid writes them, in either language; the value axis's labels are written whole,
// the last one too, standing or lying.
TEST(ChartRenderReadable, LabelsOfLongNumbersWriteTheirOwnDigitsAndAxisLabelsAreWhole)
{
    using platform::Decimal;
    const Decimal valores[] = {Decimal(89876543220010940, 2), Decimal(44938271610005470, 2), Decimal(12345678901234567, 2)};
    const struct {
        const char* local;
        QStringList esperados;
    } casos[] = {
        {"pt_BR", {"898.765.432.200.109,40", "449.382.716.100.054,70", "123.456.789.012.345,67"}},
        {"C", {"898,765,432,200,109.40", "449,382,716,100,054.70", "123,456,789,012,345.67"}},
    };
    for (const auto& c : casos)
        for (const int galeria : {Bars, HorizontalBars}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.local)).arg(galeria).toStdString());
            ChartModel m;
            readable(m, galeria, QStringLiteral("Default.Windows"));
            m.setLegendBox(false);
            m.setLocale(QLocale(QString::fromLatin1(c.local)));
            m.AxisY().LabelsFormat().setCustomFormat(QStringLiteral("#,##0.00"));
            m.OpenData(ValuesData, 1, 3);
            for (int p = 0; p < 3; ++p)
                m.setValue(0, p, valores[p]);
            m.CloseData(ValuesData);
            const Rendered r = render(m, QSize(640, 360));
            ASSERT_EQ(r.hits.valueLabels().size(), 3u);
            for (const ChartHitMap::ValueLabel& v : r.hits.valueLabels())
                EXPECT_EQ(v.text, c.esperados.at(v.point));
            EXPECT_GE(rotulos(r.hits).escritos.size(), 1);
            // Each label of the value axis inside the picture, its ink as wide as its text.
            const QFontMetricsF fm(m.AxisY().Font().toQFont());
            ASSERT_GE(r.hits.axisLabels().size(), 2u);
            for (const ChartHitMap::AxisLabel& a : r.hits.axisLabels()) {
                SCOPED_TRACE(a.text.toStdString());
                EXPECT_TRUE(QRectF(r.image.rect()).contains(a.box));
                const QRect faixa = a.box.adjusted(-3, 0, 3, 0).toAlignedRect().intersected(r.image.rect());
                int esquerda = faixa.right();
                int direita = faixa.left();
                for (int y = faixa.top(); y <= faixa.bottom(); ++y)
                    for (int x = faixa.left(); x <= faixa.right(); ++x)
                        if (r.image.pixelColor(x, y).lightness() < 160) {
                            esquerda = std::min(esquerda, x);
                            direita = std::max(direita, x);
                        }
                EXPECT_GE(direita - esquerda + 1, fm.boundingRect(a.text).width() * 0.9);
            }
        }
}

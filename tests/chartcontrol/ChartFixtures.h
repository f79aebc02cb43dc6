#pragma once

#include "charts/chartcontrol/ChartHitMap.h"
#include "charts/chartcontrol/ChartModel.h"

#include <QImage>
#include <QLineF>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace chart_test {

// Fills a model the way the dashboard fills a chart: one series per row of `values`, one point
// per column, point labels and series names given.
inline void fill(charts::ChartModel& m, const std::vector<std::vector<double>>& values,
                 const QStringList& points = {}, const QStringList& series = {})
{
    const int ns = static_cast<int>(values.size());
    const int np = ns ? static_cast<int>(values[0].size()) : 0;
    m.ClearData(charts::ClearAllData);
    m.OpenData(charts::ValuesData, ns, np);
    for (int s = 0; s < ns; ++s)
        for (int p = 0; p < np; ++p)
            m.setValue(s, p, values[static_cast<size_t>(s)][static_cast<size_t>(p)]);
    for (int p = 0; p < points.size(); ++p)
        m.setLegend(p, points[p]);
    for (int s = 0; s < series.size(); ++s)
        m.series(s).setLegend(series[s]);
    m.CloseData(charts::ValuesData);
}

// A plain chart: no legend, no labels, no gradient, so pixels show the bare shapes.
inline void plain(charts::ChartModel& m)
{
    m.setLegendBox(false);
    m.setSerLegBox(false);
    m.setPointLabels(false);
    m.setScheme(0);
    m.BorderObject().setType(0);
}

// How many pixels of the image have exactly that colour.
inline int countColor(const QImage& image, const QColor& color)
{
    int n = 0;
    const QRgb want = color.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF))
                ++n;
    return n;
}

// Pixels that differ clearly from the given background colour.
inline int countInk(const QImage& image, const QRect& area, const QColor& background)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 60)
                ++n;
        }
    return n;
}

// Every value of a bar chart shows at its own bar: its label, or its mark where no label fits, has its middle on the
// bar's breadth, and along the values a label lies inside the bar or touches its end from outside, and so does a mark
// (or has its middle on a bar shorter than itself); no label crosses the axes on the plot's left and bottom edges (a
// mark, smaller than the gap between bars, may touch one), nor lies over another bar; the labels written run in the
// order of their bars. Gives how many labels are written.
inline int esperarValoresNasSuasBarras(const charts::ChartHitMap& hits, int series, int pontos, bool horizontal = false)
{
    using charts::ChartHit;
    const QRectF plot = hits.plot();
    EXPECT_FALSE(plot.isEmpty());
    QSet<std::pair<int, int>> vistos;
    std::vector<std::pair<double, std::pair<int, int>>> escritos; // place along the categories, (point, series)
    for (const charts::ChartHitMap::ValueLabel& v : hits.valueLabels()) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3 at %4,%5")
                         .arg(v.series)
                         .arg(v.point)
                         .arg(v.written ? QStringLiteral("label") : QStringLiteral("mark"))
                         .arg(v.box.x())
                         .arg(v.box.y())
                         .toStdString());
        const QRectF barra = hits.boundsOf(ChartHit{ChartHit::Point, v.series, v.point});
        EXPECT_FALSE(barra.isEmpty());
        vistos.insert({v.series, v.point});
        const double meio = horizontal ? v.box.center().y() : v.box.center().x();
        EXPECT_GE(meio, (horizontal ? barra.top() : barra.left()) - 0.5);
        EXPECT_LE(meio, (horizontal ? barra.bottom() : barra.right()) + 0.5);
        const QRectF dentro = v.written ? v.box : QRectF(v.box.center(), QSizeF());
        const bool naBarra = horizontal ? dentro.left() >= barra.left() - 0.5 && dentro.right() <= barra.right() + 0.5
                                        : dentro.top() >= barra.top() - 0.5 && dentro.bottom() <= barra.bottom() + 0.5;
        const double folga = horizontal ? v.box.left() - barra.right() : barra.top() - v.box.bottom();
        EXPECT_TRUE(naBarra || (folga >= -0.5 && folga <= 4)) << "gap " << folga;
        EXPECT_GE(dentro.left(), plot.left());
        EXPECT_LE(dentro.bottom(), plot.bottom());
        if (!v.written)
            continue;
        for (int s = 0; s < series; ++s)
            for (int p = 0; p < pontos; ++p)
                if (s != v.series || p != v.point) {
                    EXPECT_FALSE(hits.boundsOf(ChartHit{ChartHit::Point, s, p}).intersects(v.box)) << "over " << s << "/" << p;
                }
        escritos.push_back({meio, {v.point, v.series}});
    }
    for (int s = 0; s < series; ++s)
        for (int p = 0; p < pontos; ++p)
            EXPECT_TRUE(vistos.contains({s, p})) << s << "/" << p << " shows no value";
    std::sort(escritos.begin(), escritos.end());
    for (size_t i = 1; i < escritos.size(); ++i)
        EXPECT_LT(escritos[i - 1].second, escritos[i].second) << "label " << i << " out of its bars' order";
    return static_cast<int>(escritos.size());
}

// Every value of a pie has its leader, a label or a mark at its end; no two leaders cross, nor two labels overlap.
inline void esperarGuiasQueNaoSeCruzam(const charts::ChartHitMap& hits)
{
    const std::vector<charts::ChartHitMap::ValueLabel>& rotulos = hits.valueLabels();
    for (const charts::ChartHitMap::ValueLabel& v : rotulos)
        EXPECT_GE(v.leader.size(), 2) << v.point;
    for (size_t i = 0; i < rotulos.size(); ++i)
        for (size_t j = i + 1; j < rotulos.size(); ++j) {
            const charts::ChartHitMap::ValueLabel& a = rotulos[i];
            const charts::ChartHitMap::ValueLabel& b = rotulos[j];
            SCOPED_TRACE(QStringLiteral("%1%2 and %3%4")
                             .arg(a.point)
                             .arg(a.written ? "" : " (mark)")
                             .arg(b.point)
                             .arg(b.written ? "" : " (mark)")
                             .toStdString());
            if (a.written && b.written) {
                EXPECT_FALSE(a.box.intersects(b.box));
            }
            for (int m = 1; m < a.leader.size(); ++m)
                for (int n = 1; n < b.leader.size(); ++n)
                    EXPECT_NE(QLineF(a.leader[m - 1], a.leader[m]).intersects(QLineF(b.leader[n - 1], b.leader[n]), nullptr),
                              QLineF::BoundedIntersection);
        }
}

// Every value of a line chart at its own point: its label or mark has its middle within the point's share of the
// category axis and stands just above or under its marker; no label written lies across a line, the segments between
// the points of each series. Gives how many labels are written.
inline int esperarValoresNosSeusPontosForaDasLinhas(const charts::ChartHitMap& hits, int series, int pontos)
{
    const auto ponto = [&](int s, int p) { return hits.boundsOf(charts::ChartHit{charts::ChartHit::Point, s, p}).center(); };
    const double passo = ponto(0, 1).x() - ponto(0, 0).x();
    int escritos = 0;
    for (const charts::ChartHitMap::ValueLabel& v : hits.valueLabels()) {
        SCOPED_TRACE(QStringLiteral("%1/%2%3").arg(v.series).arg(v.point).arg(v.written ? "" : " mark").toStdString());
        const QPointF q = ponto(v.series, v.point);
        EXPECT_LE(std::abs(v.box.center().x() - q.x()), passo / 2 + 0.5);
        const double folga = v.box.bottom() <= q.y() ? q.y() - v.box.bottom() : v.box.top() - q.y();
        EXPECT_GE(folga, 0);
        EXPECT_LE(folga, 8);
        if (!v.written)
            continue;
        ++escritos;
        const QRectF r = v.box.adjusted(-1, -1, 1, 1);
        const QLineF lados[] = {{r.topLeft(), r.topRight()}, {r.topRight(), r.bottomRight()},
                                {r.bottomRight(), r.bottomLeft()}, {r.bottomLeft(), r.topLeft()}};
        for (int s = 0; s < series; ++s)
            for (int p = 1; p < pontos; ++p)
                for (const QLineF& lado : lados)
                    EXPECT_NE(QLineF(ponto(s, p - 1), ponto(s, p)).intersects(lado, nullptr), QLineF::BoundedIntersection)
                        << "across the line of " << s << " from " << p - 1;
    }
    return escritos;
}

} // namespace chart_test

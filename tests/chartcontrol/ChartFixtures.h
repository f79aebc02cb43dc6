#pragma once

#include "charts/chartcontrol/ChartHitMap.h"
#include "charts/chartcontrol/ChartModel.h"

#include <QFont>
#include <QFontMetricsF>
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
// middle of the bar's breadth, and along the values a label lies inside the bar or touches its end from outside, and
// so does a mark (or has its middle on a bar shorter than itself); no label crosses the axes on the plot's left and
// bottom edges (a mark, smaller than the gap between bars, may touch one), nor lies over another bar (the blank above
// and below its digits may); no mark touches a label's digits; the labels written run in the order of their bars.
// Gives how many labels are written.
inline int esperarValoresNasSuasBarras(const charts::ChartHitMap& hits, int series, int pontos, bool horizontal = false)
{
    using charts::ChartHit;
    const QRectF plot = hits.plot();
    EXPECT_FALSE(plot.isEmpty());
    QSet<std::pair<int, int>> vistos;
    std::vector<std::pair<double, std::pair<int, int>>> escritos; // place along the categories, (point, series)
    // The digits of the labels written and a pixel beside them (a box keeps a pixel of its own at each side).
    std::vector<QRectF> digitos;
    for (const charts::ChartHitMap::ValueLabel& v : hits.valueLabels())
        if (v.written)
            digitos.push_back(v.upright ? v.box.adjusted(0, -1, 0, 1) : v.box.adjusted(-1, 0, 1, 0));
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
        EXPECT_NEAR(meio, horizontal ? barra.center().y() : barra.center().x(), 1.0) << "beside the middle of its bar";
        const QRectF dentro = v.written ? v.box : QRectF(v.box.center(), QSizeF());
        const bool naBarra = horizontal ? dentro.left() >= barra.left() - 0.5 && dentro.right() <= barra.right() + 0.5
                                        : dentro.top() >= barra.top() - 0.5 && dentro.bottom() <= barra.bottom() + 0.5;
        const double folga = horizontal ? v.box.left() - barra.right() : barra.top() - v.box.bottom();
        EXPECT_TRUE(naBarra || (folga >= -0.5 && folga <= 4)) << "gap " << folga;
        EXPECT_GE(dentro.left(), plot.left());
        EXPECT_LE(dentro.bottom(), plot.bottom());
        if (!v.written) {
            // Two pixels at least from the digits of every label, which it would read as a point among.
            for (const QRectF& d : digitos)
                EXPECT_FALSE(d.intersects(v.box)) << "a mark on the digits of the label at " << d.x() << "," << d.y();
            continue;
        }
        // Its digits, without the blank above and below them that may reach over the next bar.
        const QRectF texto = v.upright ? v.box.adjusted(1.5, 0, -1.5, 0) : v.box.adjusted(0, 1.5, 0, -1.5);
        for (int s = 0; s < series; ++s)
            for (int p = 0; p < pontos; ++p)
                if (s != v.series || p != v.point) {
                    EXPECT_FALSE(hits.boundsOf(ChartHit{ChartHit::Point, s, p}).intersects(texto)) << "over " << s << "/" << p;
                }
        escritos.push_back({meio, {v.point, v.series}});
    }
    // Every bar: an empty value has none.
    for (int s = 0; s < series; ++s)
        for (int p = 0; p < pontos; ++p)
            if (!hits.boundsOf(ChartHit{ChartHit::Point, s, p}).isEmpty()) {
                EXPECT_TRUE(vistos.contains({s, p})) << s << "/" << p << " shows no value";
            }
    std::sort(escritos.begin(), escritos.end());
    for (size_t i = 1; i < escritos.size(); ++i)
        EXPECT_LT(escritos[i - 1].second, escritos[i].second) << "label " << i << " out of its bars' order";
    return static_cast<int>(escritos.size());
}

// The places a bar's label of a value of zero or more may take at its bar, its middle on the bar's middle: beyond the
// bar's end, touching it, written across or turned to read upwards (on a standing bar), and inside that end where the
// bar holds it.
inline std::vector<QRectF> lugaresNaBarra(const QRectF& barra, const QSizeF& texto, bool horizontal)
{
    const double w = texto.width();
    const double h = texto.height();
    if (horizontal) {
        std::vector<QRectF> lugares{QRectF(barra.right() + 3, barra.center().y() - h / 2, w, h)};
        if (barra.width() >= w + 4 && barra.height() >= h - 2)
            lugares.push_back(QRectF(barra.right() - 2 - w, barra.center().y() - h / 2, w, h));
        return lugares;
    }
    const double x = barra.center().x();
    std::vector<QRectF> lugares{QRectF(x - w / 2, barra.top() - 1 - h, w, h), QRectF(x - h / 2, barra.top() - 1 - w, h, w)};
    if (barra.width() >= w + 4 && barra.height() >= h + 4)
        lugares.push_back(QRectF(x - w / 2, barra.top() + 2, w, h));
    if (barra.width() >= h - 2 && barra.height() >= w + 4)
        lugares.push_back(QRectF(x - h / 2, barra.top() + 2, h, w));
    return lugares;
}

// A label is written wherever there is room for it at its own bar: the value axis leaves every bar room for its label
// before the plot's end, and a value shown by a mark has no place at its bar (lugaresNaBarra, a pixel to spare)
// that lies inside the plot, crosses no other bar and keeps clear (five pixels) of every label written for a value as
// large as its own or larger. For bars of values of zero or more, labels in that font. Gives how many are written.
inline int esperarRotulosOndeHaLugar(const charts::ChartHitMap& hits, const QFont& fonte, int series, int pontos,
                                     bool horizontal = false)
{
    using charts::ChartHit;
    const QFontMetricsF fm(fonte);
    const QRectF plot = hits.plot().adjusted(-0.5, -0.5, 0.5, 0.5);
    const auto barra = [&](int s, int p) { return hits.boundsOf(ChartHit{ChartHit::Point, s, p}); };
    const auto tamanho = [&](const QRectF& b) { return horizontal ? b.width() : b.height(); };
    const auto texto = [&](const QString& t) { return QSizeF(fm.horizontalAdvance(t) + 2, fm.height()); };
    int escritos = 0;
    for (const charts::ChartHitMap::ValueLabel& v : hits.valueLabels()) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(v.series).arg(v.point).arg(v.text).toStdString());
        const QRectF b = barra(v.series, v.point);
        const std::vector<QRectF> lugares = lugaresNaBarra(b, texto(v.text), horizontal);
        // The room before the plot's end: across or upwards, one of the places beyond the end lies in the plot.
        const auto noGrafico = [&](const QRectF& r) { return plot.contains(r.adjusted(1, 1, -1, -1)); };
        EXPECT_TRUE(noGrafico(lugares[0]) || (!horizontal && noGrafico(lugares[1]))) << "no room before the plot's end";
        if (v.written) {
            ++escritos;
            continue;
        }
        for (const QRectF& lugar : lugares) {
            const QRectF justo = lugar.adjusted(1, 1, -1, -1);
            bool tomado = !plot.contains(justo);
            for (int s = 0; s < series && !tomado; ++s)
                for (int p = 0; p < pontos && !tomado; ++p)
                    tomado = (s != v.series || p != v.point) && barra(s, p).intersects(justo);
            for (const charts::ChartHitMap::ValueLabel& o : hits.valueLabels())
                tomado = tomado || (o.written && tamanho(barra(o.series, o.point)) >= tamanho(b) - 0.5
                                    && o.box.adjusted(-5, -5, 5, 5).intersects(justo));
            EXPECT_TRUE(tomado) << "a mark where its label has room at " << lugar.x() << "," << lugar.y() << " "
                                << lugar.width() << "x" << lugar.height();
        }
    }
    return escritos;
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

// Every value of a line chart at its own point: its label or mark has its middle on the point and stands just
// above or under its marker; no label written lies across a line, the segments between
// the points of each series. Gives how many labels are written.
inline int esperarValoresNosSeusPontosForaDasLinhas(const charts::ChartHitMap& hits, int series, int pontos)
{
    const auto ponto = [&](int s, int p) { return hits.boundsOf(charts::ChartHit{charts::ChartHit::Point, s, p}).center(); };
    int escritos = 0;
    for (const charts::ChartHitMap::ValueLabel& v : hits.valueLabels()) {
        SCOPED_TRACE(QStringLiteral("%1/%2%3").arg(v.series).arg(v.point).arg(v.written ? "" : " mark").toStdString());
        const QPointF q = ponto(v.series, v.point);
        EXPECT_NEAR(v.box.center().x(), q.x(), 1.0) << "beside its point, not on it";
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

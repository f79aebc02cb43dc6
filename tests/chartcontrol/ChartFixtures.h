#pragma once

#include "charts/chartcontrol/ChartModel.h"

#include <QImage>
#include <QStringList>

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

} // namespace chart_test

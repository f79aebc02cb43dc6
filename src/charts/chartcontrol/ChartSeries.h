#pragma once

#include "charts/chartcontrol/ChartPart.h"

#include <QString>

namespace charts {

// What belongs to one series besides its values: its name, its own chart kind and its axis.
class ChartSeries : public ChartPart {
public:
    explicit ChartSeries(ChartModel* owner) : ChartPart(owner) {}

    QString Legend() const { return m_legend; }
    void setLegend(const QString& text);
    // 0 draws the series as the chart's Gallery says; 1 lines, 2 bars, 3 area, 4 scatter.
    int Gallery() const { return m_gallery; }
    void setGallery(int gallery);
    // 0 the main value axis, 1 the secondary one.
    int YAxis() const { return m_yAxis; }
    void setYAxis(int axis);

    // Forgets the name, kind and axis (a full clear of the chart's data).
    void reset();

private:
    QString m_legend;
    int m_gallery = 0;
    int m_yAxis = 0;
};

} // namespace charts

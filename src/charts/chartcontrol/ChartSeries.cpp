/*
 * Stores a series' name, kind and axis; the setters call changed() even for an equal value, while
 * reset() does not.
 */
#include "charts/chartcontrol/ChartSeries.h"

namespace charts {

void ChartSeries::setLegend(const QString& text)
{
    m_legend = text;
    changed();
}

void ChartSeries::setGallery(int gallery)
{
    m_gallery = gallery;
    changed();
}

void ChartSeries::setYAxis(int axis)
{
    m_yAxis = axis == 1 ? 1 : 0;
    changed();
}

void ChartSeries::reset()
{
    m_legend.clear();
    m_gallery = 0;
    m_yAxis = 0;
}

} // namespace charts

/*
 * Stores a title's text, dock side and line gap, and calls changed() after each store.
 */
#include "charts/chartcontrol/ChartTitle.h"

#include <algorithm>

namespace charts {

ChartTitle::ChartTitle(ChartModel* owner) : ChartPart(owner), m_font(owner, QStringLiteral("Segoe UI"), 10)
{
}

void ChartTitle::setText(const QString& text)
{
    m_text = text;
    changed();
}

void ChartTitle::setDockArea(int area)
{
    // An area outside 0 to 3 falls back to Top.
    m_dockArea = (area >= Top && area <= Bottom) ? area : Top;
    changed();
}

void ChartTitle::setLineGap(int percent)
{
    m_lineGap = std::clamp(percent, 0, 500);
    changed();
}

} // namespace charts

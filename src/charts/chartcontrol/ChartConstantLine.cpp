/*
 * Stores the settings of one constant line, bringing axis, width and style into their ranges, and
 * calls changed() after each set.
 */
#include "charts/chartcontrol/ChartConstantLine.h"

#include "charts/chartcontrol/ChartModel.h"

#include <algorithm>

namespace charts {

void ChartConstantLine::setValue(double value)
{
    m_value = value;
    changed();
}

void ChartConstantLine::setValue(const platform::Variant& value)
{
    m_value = owner()->toNumber(value);
    changed();
}

void ChartConstantLine::setColor(qint32 vbColor)
{
    m_color = vbColor;
    changed();
}

void ChartConstantLine::setAxis(int axis)
{
    // Any code other than 2 falls back to the value axis, so 1 is stored as 0.
    m_axis = axis == CategoryAxis ? CategoryAxis : ValueAxis;
    changed();
}

void ChartConstantLine::setText(const QString& text)
{
    m_text = text;
    changed();
}

void ChartConstantLine::setWidth(int pixels)
{
    // 250 becomes 100 and -3 becomes 0.
    m_width = std::clamp(pixels, 0, 100);
    changed();
}

void ChartConstantLine::setStyle(int style)
{
    m_style = style == 0 ? 0 : 1;
    changed();
}

} // namespace charts

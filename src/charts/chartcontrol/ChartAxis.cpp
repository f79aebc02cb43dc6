/*
 * Keeps the settings of one axis and calls changed() after every set, even when the value given
 * was refused. The scale is not worked out here: Min, Max and Step ask the owning model for the
 * scale in force, so a value read back need not come from a fixed one.
 */
#include "charts/chartcontrol/ChartAxis.h"

#include "charts/chartcontrol/ChartModel.h"

#include <cmath>

namespace charts {

ChartAxis::ChartAxis(ChartModel* owner, AxisId id)
    : ChartPart(owner), m_id(id), m_font(owner, QStringLiteral("Segoe UI"), 8), m_format(owner)
{
}

void ChartAxis::setGridlines(bool on)
{
    m_gridlines = on;
    changed();
}

void ChartAxis::setInterlaced(bool on)
{
    m_interlaced = on;
    changed();
}

void ChartAxis::setLabelAngle(int degrees)
{
    // The remainder keeps its sign: 450 is stored as 90, and -450 as -90.
    m_labelAngle = degrees % 360;
    changed();
}

void ChartAxis::setPixPerUnit(double pixels)
{
    m_pixPerUnit = std::isfinite(pixels) && pixels > 0 ? pixels : 0;
    changed();
}

void ChartAxis::setVisible(bool on)
{
    m_visible = on;
    changed();
}

double ChartAxis::Min() const
{
    return owner()->scale(m_id).min;
}

double ChartAxis::Max() const
{
    return owner()->scale(m_id).max;
}

double ChartAxis::Step() const
{
    return owner()->scale(m_id).step;
}

void ChartAxis::setMin(double value)
{
    // NaN or infinity leaves the earlier bound, fixed or automatic, in place; only resetScale
    // makes it automatic again.
    if (std::isfinite(value))
        m_min = value;
    changed();
}

void ChartAxis::setMax(double value)
{
    if (std::isfinite(value))
        m_max = value;
    changed();
}

void ChartAxis::setStep(double value)
{
    // A step of 0 or below means automatic steps.
    if (std::isfinite(value) && value > 0)
        m_step = value;
    else
        m_step.reset();
    changed();
}

void ChartAxis::resetScale()
{
    m_min.reset();
    m_max.reset();
    m_step.reset();
    changed();
}

} // namespace charts

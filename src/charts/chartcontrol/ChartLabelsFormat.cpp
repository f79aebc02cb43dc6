/*
 * Stores the axis number format unchecked and reports each assignment.
 */
#include "charts/chartcontrol/ChartLabelsFormat.h"

namespace charts {

void ChartLabelsFormat::setCustomFormat(const QString& format)
{
    m_customFormat = format;
    changed();
}

} // namespace charts

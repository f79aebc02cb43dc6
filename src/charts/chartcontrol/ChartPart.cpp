/*
 * Passes a chart part's change to its owner's touch(), if any.
 */
#include "charts/chartcontrol/ChartPart.h"

#include "charts/chartcontrol/ChartModel.h"

namespace charts {

void ChartPart::changed()
{
    if (m_owner)
        m_owner->touch();
}

} // namespace charts

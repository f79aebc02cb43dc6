#pragma once

#include "charts/chartcontrol/ChartPart.h"

namespace charts {

// Whether the item under the mouse is drawn highlighted.
class ChartHighlight : public ChartPart {
public:
    explicit ChartHighlight(ChartModel* owner) : ChartPart(owner) {}

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on)
    {
        m_enabled = on;
        changed();
    }

private:
    bool m_enabled = false;
};

} // namespace charts

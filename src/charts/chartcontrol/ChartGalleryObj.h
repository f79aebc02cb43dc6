#pragma once

#include "charts/chartcontrol/ChartPart.h"

namespace charts {

// Settings of the current chart kind: whether pie and doughnut labels sit inside the slices.
class ChartGalleryObj : public ChartPart {
public:
    explicit ChartGalleryObj(ChartModel* owner) : ChartPart(owner) {}

    bool LabelsInside() const { return m_labelsInside; }
    void setLabelsInside(bool on)
    {
        m_labelsInside = on;
        changed();
    }

private:
    bool m_labelsInside = false;
};

} // namespace charts

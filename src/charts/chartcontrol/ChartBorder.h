#pragma once

#include "charts/chartcontrol/ChartPart.h"

#include <QtGlobal>

namespace charts {

// The frame around the whole chart: Type 0 none, any other a one-pixel line in Color (&HBBGGRR).
class ChartBorder : public ChartPart {
public:
    explicit ChartBorder(ChartModel* owner) : ChartPart(owner) {}

    int Type() const { return m_type; }
    void setType(int type)
    {
        m_type = type;
        changed();
    }
    qint32 Color() const { return m_color; }
    void setColor(qint32 vbColor)
    {
        m_color = vbColor;
        changed();
    }

private:
    int m_type = 1;
    qint32 m_color = 0xDFDFE0; // RGB(224, 223, 223)
};

} // namespace charts

#pragma once

#include "charts/chartcontrol/ChartFont.h"
#include "charts/chartcontrol/ChartPart.h"
#include "charts/chartcontrol/ChartTitle.h"

#include <memory>
#include <vector>

namespace charts {

// A legend box (of the points or of the series): where its items sit, their font and its titles.
class ChartLegendBox : public ChartPart {
public:
    // Vertical placement of the box beside the plot.
    enum Align { Near = 0, Center = 1, Far = 2 };

    explicit ChartLegendBox(ChartModel* owner);

    int Alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    ChartFont& Font() { return m_font; }
    const ChartFont& Font() const { return m_font; }

    // Title i; asking for one past the last adds it. A negative index is a run-time error 9.
    ChartTitle& Titles(int index);
    const ChartTitle* title(int index) const;
    int titleCount() const { return static_cast<int>(m_titles.size()); }

private:
    int m_alignment = Center;
    ChartFont m_font;
    std::vector<std::unique_ptr<ChartTitle>> m_titles;
};

} // namespace charts

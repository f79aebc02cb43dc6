#pragma once

#include "charts/chartcontrol/ChartConstantLine.h"
#include "charts/chartcontrol/ChartPart.h"

#include <memory>
#include <vector>

namespace charts {

// The chart's constant lines. Asking for the item at index Count appends a new line.
class ChartConstantLines : public ChartPart {
public:
    explicit ChartConstantLines(ChartModel* owner) : ChartPart(owner) {}

    void Clear();
    int Count() const { return static_cast<int>(m_lines.size()); }
    // Index Count appends; an index below 0 or above Count is a run-time error 9.
    ChartConstantLine& item(int index);
    const ChartConstantLine& at(int index) const { return *m_lines.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<ChartConstantLine>> m_lines;
};

} // namespace charts

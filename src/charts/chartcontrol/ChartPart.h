#pragma once

namespace charts {

class ChartModel;

// Base of the sub-objects a chart hands out by reference (axes, titles, legend boxes, lines):
// every change made through one of them marks the owning model changed, so the widget repaints.
class ChartPart {
public:
    ChartPart(const ChartPart&) = delete;
    ChartPart& operator=(const ChartPart&) = delete;

protected:
    explicit ChartPart(ChartModel* owner) : m_owner(owner) {}
    ~ChartPart() = default;
    void changed();
    ChartModel* owner() const { return m_owner; }

private:
    ChartModel* m_owner;
};

} // namespace charts

#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

namespace charts {

// What lies under a point of the chart.
struct ChartHit {
    // Beside everything, on a plot, legend or title area, on a data point, on a legend item.
    enum Type : int { Nothing = 0, Area = 1, Point = 3, LegendItem = 12 };

    int hitType = Nothing;
    // The series and point of a data point. On a legend item both are the item's index in a
    // series legend; in a point legend the point is the item's index and the series is -1.
    int series = -1;
    int point = -1;

    bool operator==(const ChartHit& o) const
    {
        return hitType == o.hitType && series == o.series && point == o.point;
    }
};

// The shapes of one painted chart, in paint order, so a position can be traced back to the item
// drawn on top there. Built by the renderer while it paints.
class ChartHitMap {
public:
    void clear();
    void addItem(const QPainterPath& shape, const ChartHit& hit);
    void addItem(const QRectF& rect, const ChartHit& hit);
    // A region that counts as part of the chart (plot, legend, title) without being an item.
    void addArea(const QRectF& rect);

    // A point's value as the chart shows it: its label `text` written in `box` (turned to read upwards when
    // `upright`), or, when no place held the label, the small mark drawn there instead; on a pie, the leader
    // drawn from its slice to it.
    struct ValueLabel {
        int series = -1;
        int point = -1;
        QRectF box;
        bool written = false;
        QPolygonF leader = {};
        QString text = {};
        bool upright = false;
    };
    void addValueLabel(const ValueLabel& label);
    const std::vector<ValueLabel>& valueLabels() const { return m_labels; }
    // A label of an axis: its text as written and the box it was written in.
    struct AxisLabel {
        QString text;
        QRectF box;
    };
    void addAxisLabel(const AxisLabel& label) { m_axisLabels.push_back(label); }
    const std::vector<AxisLabel>& axisLabels() const { return m_axisLabels; }
    // The plot of a chart with axes, the rectangle its axes frame; empty on a chart without axes.
    void setPlot(const QRectF& plot) { m_plot = plot; }
    QRectF plot() const { return m_plot; }

    ChartHit hitTest(const QPointF& pos) const;
    int itemCount() const { return static_cast<int>(m_items.size()); }
    // The bounding rectangle of the first item with that hit, empty when there is none.
    QRectF boundsOf(const ChartHit& hit) const;

private:
    struct Item {
        QPainterPath shape;
        ChartHit hit;
    };
    std::vector<Item> m_items;
    std::vector<QRectF> m_areas;
    std::vector<ValueLabel> m_labels;
    std::vector<AxisLabel> m_axisLabels;
    QRectF m_plot;
};

} // namespace charts

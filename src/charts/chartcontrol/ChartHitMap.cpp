/*
 * Remembers where the parts of a painted chart lie and answers which one is under a position. The
 * lists grow in paint order, so clear must run before another painting is recorded.
 */
#include "charts/chartcontrol/ChartHitMap.h"

namespace charts {

void ChartHitMap::clear()
{
    m_items.clear();
    m_areas.clear();
    m_labels.clear();
    m_axisLabels.clear();
    m_plot = QRectF();
}

void ChartHitMap::addValueLabel(const ValueLabel& label)
{
    m_labels.push_back(label);
}

void ChartHitMap::addItem(const QPainterPath& shape, const ChartHit& hit)
{
    m_items.push_back({shape, hit});
}

void ChartHitMap::addItem(const QRectF& rect, const ChartHit& hit)
{
    QPainterPath path;
    // A bar of zero height still takes a click on its edge.
    path.addRect(rect.normalized().adjusted(0, -1, 0, 1));
    m_items.push_back({path, hit});
}

void ChartHitMap::addArea(const QRectF& rect)
{
    m_areas.push_back(rect);
}

ChartHit ChartHitMap::hitTest(const QPointF& pos) const
{
    // Searched backwards because later shapes cover earlier ones. Areas come after all items, so a
    // bar inside the plot is reported as the bar.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->shape.contains(pos))
            return it->hit;
    for (const QRectF& r : m_areas)
        if (r.contains(pos))
            return ChartHit{ChartHit::Area, -1, -1};
    return ChartHit{};
}

QRectF ChartHitMap::boundsOf(const ChartHit& hit) const
{
    for (const Item& item : m_items)
        if (item.hit == hit)
            return item.shape.boundingRect();
    return QRectF();
}

} // namespace charts

#pragma once

#include "charts/chartcontrol/ChartHitMap.h"

#include <QRectF>

class QPainter;

namespace charts {

class ChartModel;

// The item drawn highlighted: a point (series, point), a whole series (point -1) or one point of
// every series (series -1).
struct ChartHighlightTarget {
    bool active = false;
    int series = -1;
    int point = -1;
};

// Paints a chart model into a rectangle of any paint device (widget, image, SVG, PDF, printer)
// and records what it painted where in a hit map.
class ChartRenderer {
public:
    static void render(const ChartModel& model, QPainter& painter, const QRectF& rect,
                       ChartHitMap* hits = nullptr, const ChartHighlightTarget& highlight = {});
};

} // namespace charts

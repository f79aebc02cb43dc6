#pragma once

namespace charts {

// What a chart passes with its mouse events. Listeners may read and change it; each sees the
// changes of the listeners before it.
struct ChartMouseArgs {
    enum : int { LeftButton = 0x100000, RightButton = 0x200000, MiddleButton = 0x400000 };

    int Button = 0;
    // 3 on a data point, 12 on a legend item, 1 on the plot or another part of the chart, 0 beside.
    int HitType = 0;
    int SeriesIndex = -1;
    int PointIndex = -1;
    // Position in the chart, in pixels.
    int X = 0;
    int Y = 0;
};

} // namespace charts

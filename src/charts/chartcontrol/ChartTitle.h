#pragma once

#include "charts/chartcontrol/ChartFont.h"
#include "charts/chartcontrol/ChartPart.h"

#include <QString>

namespace charts {

// A title of the chart or of a legend box.
class ChartTitle : public ChartPart {
public:
    // Where a chart title sits: above, left of, right of or below the plot.
    enum Dock { Top = 0, Left = 1, Right = 2, Bottom = 3 };

    explicit ChartTitle(ChartModel* owner);

    QString Text() const { return m_text; }
    void setText(const QString& text);
    ChartFont& Font() { return m_font; }
    const ChartFont& Font() const { return m_font; }
    int DockArea() const { return m_dockArea; }
    void setDockArea(int area);
    // Extra room after the title, in percent of its line height.
    int LineGap() const { return m_lineGap; }
    void setLineGap(int percent);

private:
    QString m_text;
    ChartFont m_font;
    int m_dockArea = Top;
    int m_lineGap = 0;
};

} // namespace charts

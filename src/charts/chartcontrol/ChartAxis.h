#pragma once

#include "charts/chartcontrol/ChartFont.h"
#include "charts/chartcontrol/ChartLabelsFormat.h"
#include "charts/chartcontrol/ChartPart.h"

#include <optional>

namespace charts {

enum class AxisId { X, Y, Y2 };

// One axis. Min, Max and Step are automatic until set; reading them gives the values in force,
// so another axis can copy the scale the chart shows.
class ChartAxis : public ChartPart {
public:
    ChartAxis(ChartModel* owner, AxisId id);

    AxisId id() const { return m_id; }

    ChartFont& Font() { return m_font; }
    const ChartFont& Font() const { return m_font; }
    ChartLabelsFormat& LabelsFormat() { return m_format; }
    const ChartLabelsFormat& LabelsFormat() const { return m_format; }

    bool Gridlines() const { return m_gridlines; }
    void setGridlines(bool on);
    bool Interlaced() const { return m_interlaced; }
    void setInterlaced(bool on);
    // 0 writes the labels horizontally, 90 turns them to read upwards; other angles are kept.
    int LabelAngle() const { return m_labelAngle; }
    void setLabelAngle(int degrees);
    // The fewest pixels between two labels of this axis; denser labels are thinned out.
    double PixPerUnit() const { return m_pixPerUnit; }
    void setPixPerUnit(double pixels);
    bool Visible() const { return m_visible; }
    void setVisible(bool on);

    double Min() const;
    double Max() const;
    double Step() const;
    void setMin(double value);
    void setMax(double value);
    void setStep(double value);
    // Back to the automatic scale.
    void resetScale();

    const std::optional<double>& fixedMin() const { return m_min; }
    const std::optional<double>& fixedMax() const { return m_max; }
    const std::optional<double>& fixedStep() const { return m_step; }

private:
    AxisId m_id;
    ChartFont m_font;
    ChartLabelsFormat m_format;
    bool m_gridlines = false;
    bool m_interlaced = false;
    int m_labelAngle = 0;
    double m_pixPerUnit = 0;
    bool m_visible = true;
    std::optional<double> m_min;
    std::optional<double> m_max;
    std::optional<double> m_step;
};

} // namespace charts

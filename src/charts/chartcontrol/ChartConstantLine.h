#pragma once

#include "charts/chartcontrol/ChartPart.h"
#include "platform/Variant.h"

#include <QString>

namespace charts {

// A constant line across the plot at one value (a goal line).
class ChartConstantLine : public ChartPart {
public:
    // The axis the value belongs to: 0 the value axis, 2 the X axis. On an X axis of categories
    // the value is a category position counted from 1 (1 is the first point, 1.5 between the first
    // two); on a scatter chart it is an X value.
    enum Axis { ValueAxis = 0, CategoryAxis = 2 };

    explicit ChartConstantLine(ChartModel* owner) : ChartPart(owner) {}

    // NaN when the line has no value (text that is no number); such a line is not drawn.
    double value() const { return m_value; }
    void setValue(double value);
    // A number, or its text read under the chart's locale.
    void setValue(const platform::Variant& value);
    // A colour as &HBBGGRR.
    qint32 Color() const { return m_color; }
    void setColor(qint32 vbColor);
    int axis() const { return m_axis; }
    void setAxis(int axis);
    QString Text() const { return m_text; }
    void setText(const QString& text);
    int Width() const { return m_width; }
    void setWidth(int pixels);
    // 0 solid, 1 broken.
    int Style() const { return m_style; }
    void setStyle(int style);

private:
    double m_value = 0;
    qint32 m_color = 0;
    int m_axis = ValueAxis;
    QString m_text;
    int m_width = 1;
    int m_style = 0;
};

} // namespace charts

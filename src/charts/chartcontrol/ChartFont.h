#pragma once

#include "charts/chartcontrol/ChartPart.h"

#include <QFont>
#include <QString>

namespace charts {

// A text font of the chart: family name, size in points, bold and italic.
class ChartFont : public ChartPart {
public:
    ChartFont(ChartModel* owner, const QString& name, double size, bool bold = false, bool italic = false);

    QString Name() const { return m_name; }
    void setName(const QString& name);
    double Size() const { return m_size; }
    void setSize(double points);
    bool Bold() const { return m_bold; }
    void setBold(bool bold);
    bool Italic() const { return m_italic; }
    void setItalic(bool italic);

    QFont toQFont() const;

private:
    QString m_name;
    double m_size;
    bool m_bold;
    bool m_italic;
};

} // namespace charts

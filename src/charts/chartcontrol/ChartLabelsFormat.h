#pragma once

#include "charts/chartcontrol/ChartPart.h"

#include <QString>

namespace charts {

// How an axis writes its numbers: a custom format such as "#,##0.00" (empty: general numbers).
class ChartLabelsFormat : public ChartPart {
public:
    explicit ChartLabelsFormat(ChartModel* owner) : ChartPart(owner) {}

    QString CustomFormat() const { return m_customFormat; }
    void setCustomFormat(const QString& format);

private:
    QString m_customFormat;
};

} // namespace charts

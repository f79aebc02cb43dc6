#pragma once

#include "platform/Decimal.h"

#include <QLocale>
#include <QString>

namespace charts {

// Writes a chart's numbers by a format text of the "#,##0.00" kind through the same routine as the pivot grid
// (platform::VbFormat), so that a label writes the digits the grid writes for the same value. An empty format
// writes up to `generalDecimals` decimals, trimmed, without group separators.
class ChartNumberFormat {
public:
    static QString format(double value, const QString& customFormat, const QLocale& locale,
                          int generalDecimals = 10);
    // An exact decimal with its own digits, rounded once at the decimals the format shows.
    static QString format(const platform::Decimal& value, const QString& customFormat, const QLocale& locale);
};

} // namespace charts

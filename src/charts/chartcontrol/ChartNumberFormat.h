#pragma once

#include <QLocale>
#include <QString>

namespace charts {

// Writes numbers by a custom format of the "#,##0.00" kind: literal text before and after the
// number, a group separator when the integer part holds a comma, as many decimals as the pattern
// has digits after the point (zeros always written, # only when needed), "%" multiplies by 100.
// Separators are the locale's. An empty format writes up to `generalDecimals` decimals, trimmed.
class ChartNumberFormat {
public:
    static QString format(double value, const QString& customFormat, const QLocale& locale,
                          int generalDecimals = 10);
};

} // namespace charts

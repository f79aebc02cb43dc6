#pragma once

#include <QLocale>
#include <QString>

// Number and date formatting with VB/Excel format texts ("#,##0.00;(#,##0.00)", "0.00%", "d-mmm-yy",
// "[h]:mm:ss" ...), in the locale's separators and names. Up to four sections: positive; negative; zero; empty.
// A malformed format (unclosed quote, more than four sections) falls back to the general format.
namespace platform::VbFormat {

// The value as the format shows it. The empty format "" is the general format.
QString format(double value, const QString& format, const QLocale& locale = QLocale());

// The text of an empty value: the format's fourth section when it has one, otherwise fallback.
QString formatEmpty(const QString& format, const QString& fallback, const QLocale& locale = QLocale());

} // namespace platform::VbFormat

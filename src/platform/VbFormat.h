#pragma once

#include "platform/Decimal.h"

#include <QLocale>
#include <QString>

#include <limits>

// Number and date formatting with VB/Excel format texts ("#,##0.00;(#,##0.00)", "0.00%", "d-mmm-yy",
// "[h]:mm:ss" ...), in the locale's separators and names. Up to four sections: positive; negative; zero; empty.
// A malformed format (unclosed quote, more than four sections) falls back to the general format.
namespace platform::VbFormat {

// The value as the format shows it. The empty format "" is the general format.
QString format(double value, const QString& format, const QLocale& locale = QLocale());

// An exact decimal as the format shows it: as its nearest double shows, but for a format of fixed decimals, whose
// digits are the decimal's own, however many, rounded once at the decimals shown. The general format shows the
// double's 15 significant digits.
QString format(const Decimal& value, const QString& format, const QLocale& locale = QLocale());

// The text of an empty value: the format's fourth section when it has one, otherwise fallback.
QString formatEmpty(const QString& format, const QString& fallback, const QLocale& locale = QLocale());

// The decimals of a format that shows no fixed number of them (the general format, text, dates, fractions,
// exponents): 15 significant digits, all that a double holds of any decimal and all that the general format
// shows.
inline constexpr int GeneralDecimals = std::numeric_limits<int>::min();

// How many decimals of the value a number format shows: the fraction placeholders of its first section, two
// more per percent sign, three fewer per scaling comma (negative: whole thousands, millions...); otherwise
// GeneralDecimals.
int shownDecimals(const QString& format);

// The value rounded to that many decimals (GeneralDecimals: to 15 significant digits), half away from zero.
// The result is the double nearest to the rounded decimal, so sums of values of a few decimals lose the noise
// of their last bits.
double roundShown(double value, int decimals);

} // namespace platform::VbFormat

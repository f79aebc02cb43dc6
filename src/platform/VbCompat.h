#pragma once

#include "platform/Variant.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The number, date and conversion rules that the program's stored data and texts follow:
// half-to-even rounding, locale-aware numeric text, and day-serial dates. Every conversion of
// user or database text to a number or a date goes through here. A failed conversion throws
// platform::RuntimeError with the Type mismatch (13) or Overflow (6) number.
namespace platform::VbCompat {

// Rounds half to even at the given number of decimal places (Round(2.5) = 2, Round(3.5) = 4).
double Round(double value, int digits = 0);

// Parses numeric text as the locale writes it: blanks around, a leading sign, group separators,
// the decimal separator, an exponent, or &H / &O prefixed whole numbers. False when it is not a number.
bool parseNumber(const QString& text, const QLocale& locale, double* out);

bool IsNumeric(const Variant& value, const QLocale& locale = QLocale());
bool IsDate(const Variant& value, const QLocale& locale = QLocale());

qint32 CLng(const Variant& value, const QLocale& locale = QLocale());
float CSng(const Variant& value, const QLocale& locale = QLocale());
double CDbl(const Variant& value, const QLocale& locale = QLocale());
QDateTime CDate(const Variant& value, const QLocale& locale = QLocale());

// Number text with up to 15 significant digits and no trailing zeros, as the program shows numbers.
QString CStr(double value, const QLocale& locale = QLocale::c());

// Dates as day serials: whole days since 1899-12-30, the time of day as the fraction. The dates
// the program holds run from 100-01-01 to 9999-12-31: serialToDate gives an invalid date for any
// other serial, and CDate overflows on one.
double dateToSerial(const QDateTime& value);
QDateTime serialToDate(double serial);

} // namespace platform::VbCompat

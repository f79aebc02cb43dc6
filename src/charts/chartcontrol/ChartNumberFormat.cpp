/*
 * Turns chart numbers into label text along two routes: a blank format gives plain digits with the
 * locale's decimal point and no grouping, and any other format goes to platform::VbFormat. Doubles
 * are rounded to the asked decimals and trimmed, while exact decimals keep the digits of their own
 * text.
 */
#include "charts/chartcontrol/ChartNumberFormat.h"

#include "platform/VbFormat.h"

#include <cmath>

namespace charts {

namespace {

QString trimZeros(QString text, QChar decimalPoint)
{
    // Without this check the zeros of a whole number would go too, turning 100 into 1.
    if (!text.contains(decimalPoint))
        return text;
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(decimalPoint))
        text.chop(1);
    return text;
}

// The general format: the number's digits in the locale's separators, without grouping.
QString general(const QString& invariant, const QLocale& locale)
{
    QString text = invariant;
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text.replace(point, 1, locale.decimalPoint());
    if (text.startsWith(u'-'))
        text.replace(0, 1, locale.negativeSign());
    return text;
}

} // namespace

QString ChartNumberFormat::format(double value, const QString& customFormat, const QLocale& locale,
                                  int generalDecimals)
{
    if (!std::isfinite(value))
        return QString();
    if (customFormat.trimmed().isEmpty()) {
        QLocale loc = locale;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = loc.toString(value, 'f', qBound(0, generalDecimals, 15));
        text = trimZeros(text, loc.decimalPoint().at(0));
        // A small negative such as -0.001 at two decimals becomes -0.00, then -0, and is shown as
        // 0.
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    return platform::VbFormat::format(value, customFormat, locale);
}

QString ChartNumberFormat::format(const platform::Decimal& value, const QString& customFormat, const QLocale& locale)
{
    if (customFormat.trimmed().isEmpty())
        return general(value.toString(), locale);
    return platform::VbFormat::format(value, customFormat, locale);
}

} // namespace charts

#include "charts/chartcontrol/ChartNumberFormat.h"

#include <cmath>

namespace charts {

namespace {

bool isPatternChar(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

QString trimZeros(QString text, QChar decimalPoint)
{
    if (!text.contains(decimalPoint))
        return text;
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(decimalPoint))
        text.chop(1);
    return text;
}

} // namespace

QString ChartNumberFormat::format(double value, const QString& customFormat, const QLocale& locale,
                                  int generalDecimals)
{
    if (!std::isfinite(value))
        return QString();
    QLocale loc = locale;
    if (customFormat.trimmed().isEmpty()) {
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = loc.toString(value, 'f', qBound(0, generalDecimals, 15));
        text = trimZeros(text, loc.decimalPoint().at(0));
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }

    // Only the first section of a "positive;negative" format is used.
    const QString fmt = customFormat.section(u';', 0, 0);
    int start = 0;
    while (start < fmt.size() && !isPatternChar(fmt[start]))
        ++start;
    int end = start;
    while (end < fmt.size() && isPatternChar(fmt[end]))
        ++end;
    const QString prefix = fmt.left(start);
    const QString pattern = fmt.mid(start, end - start);
    const QString suffix = fmt.mid(end);

    const int point = static_cast<int>(pattern.indexOf(u'.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouping = intPart.contains(u',');
    const int maxDecimals = static_cast<int>(decPart.count(u'0') + decPart.count(u'#'));
    const int minDecimals = static_cast<int>(decPart.count(u'0'));

    double v = value;
    if (prefix.contains(u'%') || suffix.contains(u'%'))
        v *= 100.0;

    loc.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    QString number = loc.toString(std::fabs(v), 'f', maxDecimals);
    if (maxDecimals > minDecimals) {
        const QChar dp = loc.decimalPoint().at(0);
        const int dot = static_cast<int>(number.indexOf(dp));
        int keep = static_cast<int>(number.size());
        while (keep > dot + 1 + minDecimals && number[keep - 1] == u'0')
            --keep;
        if (keep == dot + 1)
            --keep;
        number.truncate(keep);
    }
    if (intPart.isEmpty() && number.startsWith(u'0'))
        number.remove(0, 1);
    // A value that rounds to zero is written without a sign.
    bool zero = true;
    for (QChar c : number)
        if (c.isDigit() && c != u'0')
            zero = false;
    const QString sign = (v < 0 && !zero) ? QStringLiteral("-") : QString();
    return sign + prefix + number + suffix;
}

} // namespace charts

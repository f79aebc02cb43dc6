#pragma once

#include <QLocale>
#include <QString>

// A number written with ',' between its groups and '.' before its decimals, as the C locale writes it, with the
// group separator and decimal point of `locale` instead.
inline QString numeroNoLocal(const char* numero, const QLocale& locale = QLocale())
{
    QString texto;
    for (const QChar c : QString::fromLatin1(numero))
        texto += c == u',' ? locale.groupSeparator() : c == u'.' ? locale.decimalPoint() : QString(c);
    return texto;
}

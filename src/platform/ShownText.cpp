#include "platform/ShownText.h"

#include <QTextDocument>

#include <algorithm>

namespace platform::ShownText {

namespace {

// The first n UTF-16 units of s, one fewer where the n-th would split a surrogate pair.
qsizetype inicio(const QString& s, qsizetype n)
{
    return n < s.size() && n > 0 && s.at(n - 1).isHighSurrogate() ? n - 1 : n;
}

bool quebraDeLinha(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// The text with each run of blanks that holds a line break folded into one line break, and none at its ends; other
// blanks as they stand.
QString dobrarQuebras(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size();) {
        if (!texto.at(i).isSpace()) {
            saida += texto.at(i++);
            continue;
        }
        qsizetype fim = i;
        bool quebra = false;
        for (; fim < texto.size() && texto.at(fim).isSpace(); ++fim)
            quebra = quebra || quebraDeLinha(texto.at(fim));
        if (!quebra)
            saida += QStringView(texto).mid(i, fim - i);
        else if (!saida.isEmpty() && fim < texto.size())
            saida += QLatin1Char('\n');
        i = fim;
    }
    return saida;
}

// The first lines of the text that take at most LinhasMaximas lines as they show (a line longer than LinhaMaxima
// wraps into as many more), the last of them with an ellipsis when lines were left out.
QString limitarLinhas(const QString& texto)
{
    qsizetype mostradas = 0;
    for (qsizetype inicio = 0;;) {
        qsizetype fim = texto.indexOf(QLatin1Char('\n'), inicio);
        if (fim < 0)
            fim = texto.size();
        mostradas += std::max<qsizetype>(1, (fim - inicio + LinhaMaxima - 1) / LinhaMaxima);
        if (mostradas > LinhasMaximas && inicio > 0)
            return texto.left(inicio - 1) + QChar(0x2026);
        if (fim == texto.size())
            return texto;
        inicio = fim + 1;
    }
}

// The text with a line break into every run of more than LinhaMaxima characters without a blank; whether a line
// still passes LinhaMaxima (one Qt has to wrap at its blanks).
QString quebrarSequencias(const QString& texto, bool& linhaLonga)
{
    QString saida;
    saida.reserve(texto.size() + texto.size() / LinhaMaxima);
    qsizetype sequencia = 0;
    qsizetype linha = 0;
    linhaLonga = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\n')) {
            sequencia = linha = 0;
        } else if (c.isSpace()) {
            sequencia = 0;
            ++linha;
        } else {
            // A pair is never split: the break comes before its high half.
            if (sequencia >= LinhaMaxima && !c.isLowSurrogate()) {
                saida += QLatin1Char('\n');
                sequencia = linha = 0;
            }
            ++sequencia;
            ++linha;
        }
        linhaLonga = linhaLonga || linha > LinhaMaxima;
        saida += c;
    }
    return saida;
}

} // namespace

QString tip(const QString& text)
{
    QString mostrado = text;
    if (mostrado.size() > TipMaximo)
        mostrado = mostrado.left(inicio(mostrado, TipMaximo)) + QChar(0x2026);
    bool linhaLonga = false;
    mostrado = limitarLinhas(quebrarSequencias(dobrarQuebras(mostrado), linhaLonga));
    if (!linhaLonga && !Qt::mightBeRichText(mostrado))
        return mostrado;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + mostrado.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace platform::ShownText

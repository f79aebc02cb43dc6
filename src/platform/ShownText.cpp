#include "platform/ShownText.h"

#include <QTextDocument>

namespace platform::ShownText {

namespace {

// The first n UTF-16 units of s, one fewer where the n-th would split a surrogate pair.
qsizetype inicio(const QString& s, qsizetype n)
{
    return n < s.size() && n > 0 && s.at(n - 1).isHighSurrogate() ? n - 1 : n;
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
    mostrado = quebrarSequencias(mostrado, linhaLonga);
    if (!linhaLonga && !Qt::mightBeRichText(mostrado))
        return mostrado;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + mostrado.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace platform::ShownText

/*
 * Paints a plain-text label from a cut copy of its text, so that the cost of the layout follows
 * the area painted and not the length of the text. paintEvent asks TextoVisivel what can show; if
 * nothing was cut QLabel paints, otherwise frame and text are drawn here with QLabel's margin,
 * indent and alignment.
 */
#include "canvas/RotuloPainel.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

QString RotuloPainel::TextoVisivel(const QRect& area) const
{
    const QString texto = text();
    const QFontMetrics fm(font());
    // The rows that reach into the area, one more for a row the area only starts, and the most characters a row can
    // show: one a pixel.
    const qsizetype linhas = std::max(0, area.bottom()) / std::max(1, fm.lineSpacing()) + 2;
    if (wordWrap()) {
        const qsizetype porLinha = qsizetype(std::max(0, contentsRect().width())) + 1;
        // A bottom of 100 with rows of 20 pixels gives 100 / 20 + 2 = 7 rows; in a label 200
        // pixels wide that is 7 * 201 = 1407 characters.
        return texto.size() <= linhas * porLinha ? texto : texto.left(linhas * porLinha);
    }
    // A centred or right-aligned row is placed by its whole width, so cutting its end would move
    // what remains.
    if (!(alignment() & Qt::AlignLeft))
        return texto;
    const qsizetype porLinha = qsizetype(std::max(0, area.right())) + 1;
    QString visivel;
    qsizetype inicio = 0;
    for (qsizetype linha = 0; linha < linhas && inicio <= texto.size(); ++linha) {
        qsizetype fim = texto.indexOf(QLatin1Char('\n'), inicio);
        if (fim < 0)
            fim = texto.size();
        if (linha > 0)
            visivel += QLatin1Char('\n');
        visivel += QStringView(texto).mid(inicio, std::min(fim - inicio, porLinha));
        inicio = fim + 1;
    }
    return visivel.size() < texto.size() ? visivel : texto;
}

void RotuloPainel::paintEvent(QPaintEvent* evento)
{
    const QString visivel = textFormat() == Qt::PlainText ? TextoVisivel(evento->rect()) : text();
    // Comparing lengths is enough, because TextoVisivel only drops characters.
    if (visivel.size() == text().size()) {
        QLabel::paintEvent(evento);
        return;
    }
    // As QLabel paints plain text: its frame, then the text inside its margin and indent, in its alignment.
    QPainter pintor(this);
    drawFrame(&pintor);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int recuo = indent();
    // A negative indent stands for QLabel's default: half the width of an x when there is a frame,
    // otherwise none.
    if (recuo < 0 && frameWidth() > 0)
        recuo = QFontMetrics(font()).horizontalAdvance(QLatin1Char('x')) / 2;
    if (recuo > 0) {
        const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
        if (a & Qt::AlignLeft)
            area.setLeft(area.left() + recuo);
        if (a & Qt::AlignRight)
            area.setRight(area.right() - recuo);
        if (a & Qt::AlignTop)
            area.setTop(area.top() + recuo);
        if (a & Qt::AlignBottom)
            area.setBottom(area.bottom() - recuo);
    }
    const Qt::LayoutDirection direcao = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    int flags = int(QStyle::visualAlignment(direcao, alignment()))
        | (direcao == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    style()->drawItemText(&pintor, area, flags, palette(), isEnabled(), visivel, foregroundRole());
}

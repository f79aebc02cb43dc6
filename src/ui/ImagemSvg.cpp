/*
 * Fills the pixmap first, since a new one holds undefined pixels, then paints the SVG over it.
 */
#include "ui/ImagemSvg.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ImagemSvg {

QPixmap Desenhar(const QString& recurso, QSize tamanho, const QColor& fundo)
{
    QPixmap pixmap(tamanho);
    pixmap.fill(fundo);
    QPainter painter(&pixmap);
    QSvgRenderer(recurso).render(&painter);
    painter.end();
    return pixmap;
}

} // namespace ImagemSvg

#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's SVG pictures (its resources) drawn into pixmaps.
namespace ImagemSvg {

// The picture stretched over a pixmap of that size, on fundo (transparent unless given); a resource that is no
// picture leaves the pixmap as fundo.
QPixmap Desenhar(const QString& recurso, QSize tamanho, const QColor& fundo = Qt::transparent);

} // namespace ImagemSvg

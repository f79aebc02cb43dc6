#pragma once

#include <QImage>
#include <QString>

class QWidget;

// Saving a picture of a dashboard or a chart to a file.
namespace mdlSaveAs {

// Saves the picture in the format of the file name's last four characters (".bmp", ".jpg" with the
// JPEG quality 0-100, ".png", ".gif", ".tif", in any case). True when the file was written; any
// other ending or a failed write gives false and leaves nothing behind; nothing is thrown.
bool SavePictureAs(const QWidget* janela, const QImage& imagem, const QString& arquivo, int qualidade);

} // namespace mdlSaveAs

#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Saves a picture in the format that the last four characters of the file name ask for, in any
// case: ".bmp", ".jpg" (with the given quality), ".png", ".gif" (reduced to a 256-colour palette)
// or ".tif". Any other ending, ".jpeg" and ".tiff" included, saves nothing. The file is written
// whole or not at all; a failure returns false and never throws.
class PictureSaver {
public:
    enum class Format { None, Bmp, Jpeg, Png, Gif, Tiff };

    static Format formatFor(const QString& fileName);
    static bool save(const QImage& image, const QString& fileName, int jpegQuality);

private:
    static bool encodeGif(const QImage& image, QByteArray* out);
};

} // namespace platform

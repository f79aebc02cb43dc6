#pragma once

#include <QByteArray>
#include <QImage>

namespace charts {

// Writes a placeable Windows metafile that holds one bitmap: the placeable header, the metafile
// header, window origin and extent, one StretchDIB record with a 24-bit bottom-up DIB, and the
// end record. Metafile coordinates are 16-bit, so the image may be at most 32767 pixels a side.
class WmfWriter {
public:
    // The metafile bytes, or an empty array when the image is null or too large.
    static QByteArray placeableWithBitmap(const QImage& image, int unitsPerInch = 96);
    // A 24-bit bottom-up device-independent bitmap: header and pixel rows, no file header.
    static QByteArray dib(const QImage& image);
};

} // namespace charts

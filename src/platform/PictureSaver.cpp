/*
 * Encodes a picture completely in memory, in the format chosen by the ending of the file name, and
 * only then passes the bytes to UserFile::write. A failed encoding therefore never reaches the
 * file. GIF goes through giflib with a palette made by Qt, the other formats through QImageWriter.
 */
#include "platform/PictureSaver.h"

#include "platform/UserFile.h"

#include <QBuffer>
#include <QImageWriter>

#include <gif_lib.h>

#include <new>

namespace platform {

namespace {

// giflib calls this for each piece of output; UserData is the array given to EGifOpen. A returned
// count below length would mean a write error.
int appendToBuffer(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

} // namespace

// Looks at the last four characters only, so "a.JPG" is JPEG but "a.jpeg" gives None.
PictureSaver::Format PictureSaver::formatFor(const QString& fileName)
{
    const QString ending = fileName.right(4).toLower();
    if (ending == QLatin1String(".bmp"))
        return Format::Bmp;
    if (ending == QLatin1String(".jpg"))
        return Format::Jpeg;
    if (ending == QLatin1String(".png"))
        return Format::Png;
    if (ending == QLatin1String(".gif"))
        return Format::Gif;
    if (ending == QLatin1String(".tif"))
        return Format::Tiff;
    return Format::None;
}

bool PictureSaver::encodeGif(const QImage& image, QByteArray* out)
{
    // GIF holds at most 256 colours: Qt builds the palette (dithering when there are more).
    const QImage indexed = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = indexed.colorTable();
    if (table.isEmpty() || table.size() > 256)
        return false;
    // The colour map of a GIF has a power-of-two size of at least 2.
    int mapSize = 2;
    // 5 colours need a map of 8, whose last three entries stay black; 256 fit exactly.
    while (mapSize < table.size())
        mapSize *= 2;
    QList<GifColorType> colours(mapSize, GifColorType{0, 0, 0});
    for (int i = 0; i < table.size(); ++i)
        colours[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};

    int error = 0;
    GifFileType* gif = EGifOpen(out, appendToBuffer, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(mapSize, colours.constData());
    // The chain stops at the first failure, and ok then skips the lines of the picture as well.
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < indexed.height(); ++y) {
        // giflib does not change the line it is given.
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    }
    // Must run after a failure too, since it frees gif. It also writes the end of the file, so its
    // own failure spoils the result.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    // giflib works with its own copy of the map, so this one is freed here.
    if (map)
        GifFreeMapObject(map);
    return ok;
}

bool PictureSaver::save(const QImage& image, const QString& fileName, int jpegQuality)
{
    const Format format = formatFor(fileName);
    if (format == Format::None || image.isNull())
        return false;
    try {
        QByteArray data;
        if (format == Format::Gif) {
            if (!encodeGif(image, &data))
                return false;
        } else {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            // Indexed by the number of the Format value, so the order must follow that enum. None
            // and Gif have been dealt with before this point.
            static const char* const names[] = {"", "bmp", "jpeg", "png", "", "tiff"};
            QImageWriter writer(&buffer, names[int(format)]);
            // A quality of 150 becomes 100, and -5 becomes 0.
            if (format == Format::Jpeg)
                writer.setQuality(qBound(0, jpegQuality, 100));
            if (!writer.write(image))
                return false;
        }
        return UserFile::write(fileName, data);
    } catch (const std::bad_alloc&) {
        // Running out of memory for a large picture is reported as a failed save.
        return false;
    }
}

} // namespace platform

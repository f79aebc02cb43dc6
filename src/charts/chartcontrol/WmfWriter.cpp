/*
 * Builds a metafile in memory as a run of little-endian fields. placeableWithBitmap() checks the
 * limits, takes the pixels from dib() and works out the record sizes first, because the header
 * written ahead of the records holds the total and the largest size.
 */
#include "charts/chartcontrol/WmfWriter.h"

#include <QDataStream>
#include <QIODevice>

namespace charts {

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint16 MetaSetWindowOrg = 0x020B;
constexpr quint16 MetaSetWindowExt = 0x020C;
constexpr quint16 MetaSetStretchBltMode = 0x0107;
constexpr quint16 MetaStretchDib = 0x0F43;
constexpr quint16 MetaEof = 0x0000;
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint16 ColorOnColor = 3;

} // namespace

QByteArray WmfWriter::dib(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const int stride = ((w * 3) + 3) & ~3;
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds << quint32(40) << qint32(w) << qint32(h) << quint16(1) << quint16(24) << quint32(0)
       << quint32(stride * h) << qint32(3780) << qint32(3780) << quint32(0) << quint32(0);
    // The loops overwrite just the first w * 3 bytes, so the padding stays zero in each row.
    QByteArray row(stride, '\0');
    // A positive height in the header means the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* src = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The image holds red, green, blue; the bitmap wants blue, green, red.
            row[x * 3 + 0] = static_cast<char>(src[x * 3 + 2]);
            row[x * 3 + 1] = static_cast<char>(src[x * 3 + 1]);
            row[x * 3 + 2] = static_cast<char>(src[x * 3 + 0]);
        }
        ds.writeRawData(row.constData(), stride);
    }
    return out;
}

QByteArray WmfWriter::placeableWithBitmap(const QImage& image, int unitsPerInch)
{
    // Checked before the casts below, which would otherwise cut larger values down to 16 bits.
    if (image.isNull() || image.width() > 32767 || image.height() > 32767 || unitsPerInch <= 0 ||
        unitsPerInch > 65535)
        return QByteArray();
    const qint16 w = static_cast<qint16>(image.width());
    const qint16 h = static_cast<qint16>(image.height());
    const QByteArray bitmap = dib(image);

    // Record sizes are counted in 16-bit words, header words included.
    const quint32 orgWords = 5;
    const quint32 extWords = 5;
    const quint32 modeWords = 4;
    // Record header, raster operation, colour use and eight coordinates, then the bitmap. Its size
    // is a multiple of four, so halving is exact: 100 by 50 pixels make 15040 bytes, 7520 words,
    // and a record of 7534.
    const quint32 stretchWords = 3 + 2 + 1 + 8 + static_cast<quint32>(bitmap.size() / 2);
    const quint32 eofWords = 3;
    const quint32 headerWords = 9;
    const quint32 totalWords = headerWords + orgWords + extWords + modeWords + stretchWords + eofWords;

    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);

    // Placeable header; the checksum is the XOR of its first ten words.
    const quint16 words[10] = {
        static_cast<quint16>(PlaceableKey & 0xFFFF), static_cast<quint16>(PlaceableKey >> 16), 0, 0, 0,
        static_cast<quint16>(w), static_cast<quint16>(h), static_cast<quint16>(unitsPerInch), 0, 0};
    quint16 checksum = 0;
    for (quint16 word : words)
        checksum ^= word;
    for (quint16 word : words)
        ds << word;
    ds << checksum;

    // Metafile header: in memory, 9 words long, version 3.0.
    ds << quint16(1) << quint16(headerWords) << quint16(0x0300) << totalWords << quint16(0) << stretchWords
       << quint16(0);

    ds << orgWords << MetaSetWindowOrg << qint16(0) << qint16(0);
    // Metafile parameters go in reverse order, so height comes before width.
    ds << extWords << MetaSetWindowExt << h << w;
    ds << modeWords << MetaSetStretchBltMode << ColorOnColor;

    ds << stretchWords << MetaStretchDib << SrcCopy << quint16(0) // DIB_RGB_COLORS
       << h << w << qint16(0) << qint16(0)                        // source height, width, y, x
       << h << w << qint16(0) << qint16(0);                       // destination height, width, y, x
    // Written raw, because streaming the array with << would put a length in front.
    ds.writeRawData(bitmap.constData(), static_cast<int>(bitmap.size()));

    ds << eofWords << MetaEof;
    return out;
}

} // namespace charts

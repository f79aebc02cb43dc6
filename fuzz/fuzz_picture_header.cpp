// Picture files come inside packages from anywhere: judging any bytes by their structure must neither crash nor
// hand the decoder a piece outside the file, and what it hands must decode (or fail) without a fault. Only
// pictures of a few megapixels at most are decoded, so that an input runs in moments.
#include "canvas/PictureHeader.h"
#include "canvas/PictureStream.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const PictureHeader h = PictureHeader::Read(buffer);
    if (h.verdict != PictureHeader::Verdict::Readable) {
        if (!h.pieces.isEmpty() || !h.trailer.isEmpty())
            std::abort();
        return 0;
    }
    if (h.pieces.isEmpty() || h.pieces.size() > PictureHeader::PieceLimit || h.size.isEmpty() || h.decodedPixels <= 0
        || h.decodedBytes < h.decodedPixels || h.scans > PictureHeader::ScanLimit || !h.formatName())
        std::abort();
    qint64 end = 0;
    for (const PictureHeader::Piece& p : h.pieces) {
        if (p.offset < end || p.length <= 0 || p.offset + p.length > qint64(size))
            std::abort();
        end = p.offset + p.length;
    }
    if (h.decodedPixels > 4'000'000)
        return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    PictureStream stream(path, h);
    if (!stream.open(QIODevice::ReadOnly) || stream.size() != h.decodedLength())
        std::abort();
    QImageReader reader(&stream, QByteArray(h.formatName()));
    reader.setAutoDetectImageFormat(false);
    reader.read();
    return 0;
}

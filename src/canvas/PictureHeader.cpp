#include "canvas/PictureHeader.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Verdict = PictureHeader::Verdict;

// The file ends where its structure says more follows, or breaks a rule of its format.
struct Damaged {};
// The file asks for more work than allowed.
struct TooCostly {};

// A window of a block at a time over the file: small reads come from the block, long skips seek past it.
class Reader {
public:
    explicit Reader(QIODevice& file) : m_file(file), m_size(file.size()) {}

    qint64 pos() const { return m_base + m_at; }
    qint64 size() const { return m_size; }
    bool atEnd() const { return pos() >= m_size; }

    // n bytes at the position (n at most a block), or Damaged when the file ends first.
    const uchar* need(qint64 n)
    {
        if (m_at + n > m_block.size()) {
            if (pos() + n > m_size)
                throw Damaged();
            m_base = pos();
            m_at = 0;
            if (!m_file.seek(m_base))
                throw Damaged();
            m_block = m_file.read(std::max<qint64>(n, kBlock));
            if (m_block.size() < n)
                throw Damaged();
        }
        return reinterpret_cast<const uchar*>(m_block.constData()) + m_at;
    }
    // What of the current block lies from the position on, reading the next block when none does; empty at the end.
    QByteArrayView available()
    {
        if (m_at >= m_block.size()) {
            if (atEnd())
                return {};
            need(std::min<qint64>(kBlock, m_size - pos()));
        }
        return QByteArrayView(m_block).sliced(m_at);
    }
    void skip(qint64 n)
    {
        if (n < 0 || n > m_size - pos())
            throw Damaged();
        if (m_at + n <= m_block.size()) {
            m_at += n;
        } else {
            m_base = pos() + n;
            m_at = 0;
            m_block.clear();
        }
    }
    quint8 u8()
    {
        const quint8 v = *need(1);
        skip(1);
        return v;
    }
    quint16 be16()
    {
        const uchar* b = need(2);
        skip(2);
        return quint16(b[0] << 8 | b[1]);
    }
    quint32 be32()
    {
        const uchar* b = need(4);
        skip(4);
        return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
    }
    quint16 le16()
    {
        const uchar* b = need(2);
        skip(2);
        return quint16(b[1] << 8 | b[0]);
    }
    quint32 le32()
    {
        const uchar* b = need(4);
        skip(4);
        return quint32(b[3]) << 24 | quint32(b[2]) << 16 | quint32(b[1]) << 8 | b[0];
    }
    bool startsWith(const char* bytes, qint64 n)
    {
        return pos() + n <= m_size && std::memcmp(need(n), bytes, size_t(n)) == 0;
    }

private:
    static constexpr qint64 kBlock = 64 << 10;
    QIODevice& m_file;
    const qint64 m_size;
    QByteArray m_block;
    qint64 m_base = 0;
    qint64 m_at = 0;
};

// The pieces handed to the decoder; a piece that starts where the last one ends joins it.
void keep(PictureHeader& h, qint64 offset, qint64 length)
{
    if (!h.pieces.isEmpty() && h.pieces.last().offset + h.pieces.last().length == offset) {
        h.pieces.last().length += length;
        return;
    }
    if (h.pieces.size() == PictureHeader::PieceLimit)
        throw TooCostly();
    h.pieces.append({offset, length});
}

// The bytes count items of size bytes each take, compared before multiplying: a count past what a qint64 holds
// gives the largest one, which stays past every budget instead of wrapping round to a small or negative size.
qint64 bytesFor(qint64 count, qint64 size)
{
    return count > std::numeric_limits<qint64>::max() / size ? std::numeric_limits<qint64>::max() : count * size;
}

// ---- PNG

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

quint32 chunkType(const char* name)
{
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 | quint32(uchar(name[2])) << 8 | uchar(name[3]);
}

// The bytes the picture's rows take once inflated (each row with its filter byte, each pass of an interlaced one
// on its own), saturated far beyond any picture a budget lets through.
double inflatedBytes(quint32 width, quint32 height, int bitsPerPixel, bool interlaced)
{
    const auto rows = [bitsPerPixel](double w, double h) { return w > 0 && h > 0 ? h * (1 + std::ceil(w * bitsPerPixel / 8)) : 0; };
    if (!interlaced)
        return rows(width, height);
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    double total = 0;
    for (const auto& p : passes)
        total += rows(std::ceil((double(width) - p[0]) / p[2]), std::ceil((double(height) - p[1]) / p[3]));
    return total;
}

// Channels of a colour type, 0 for none the format has; the bit depths it allows.
int pngChannels(int colourType, int depth)
{
    const auto one = [depth](std::initializer_list<int> allowed) {
        return std::find(allowed.begin(), allowed.end(), depth) != allowed.end();
    };
    switch (colourType) {
    case 0: return one({1, 2, 4, 8, 16}) ? 1 : 0;
    case 2: return one({8, 16}) ? 3 : 0;
    case 3: return one({1, 2, 4, 8}) ? 1 : 0;
    case 4: return one({8, 16}) ? 2 : 0;
    case 6: return one({8, 16}) ? 4 : 0;
    default: return 0;
    }
}

// Signature, IHDR first, then chunks up to IEND. Kept: the critical chunks and tRNS. Every other ancillary chunk
// (texts, colour profile, EXIF, animation) is skipped by its length without being read. The compressed data may
// not be much larger than what it inflates to: deflate stores incompressible data with a few bytes per 64 KiB.
void readPng(Reader& r, PictureHeader& h)
{
    h.format = PictureHeader::Format::Png;
    keep(h, 0, 8);
    r.skip(8);
    double idatLimit = 0;
    qint64 idatBytes = 0;
    bool idatDone = false;
    bool first = true;
    for (;;) {
        const qint64 start = r.pos();
        const quint32 length = r.be32();
        const uchar* name = r.need(4);
        for (int i = 0; i < 4; ++i)
            if ((name[i] | 0x20) < 'a' || (name[i] | 0x20) > 'z')
                throw Damaged();
        const quint32 type = quint32(name[0]) << 24 | quint32(name[1]) << 16 | quint32(name[2]) << 8 | name[3];
        r.skip(4);
        if (length > 0x7FFFFFFFu)
            throw Damaged();
        if (first != (type == chunkType("IHDR")))
            throw Damaged();
        const bool critical = (name[0] & 0x20) == 0;
        if (type == chunkType("IHDR")) {
            first = false;
            if (length != 13)
                throw Damaged();
            const quint32 width = r.be32();
            const quint32 height = r.be32();
            const int depth = r.u8();
            const int colourType = r.u8();
            const int compression = r.u8();
            const int filter = r.u8();
            const int interlace = r.u8();
            const int channels = pngChannels(colourType, depth);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || channels == 0
                || compression != 0 || filter != 0 || interlace > 1)
                throw Damaged();
            h.size = QSize(int(width), int(height));
            h.decodedPixels = qint64(width) * height;
            // Sixteen bits a channel are decoded into 64-bit pixels.
            h.decodedBytes = bytesFor(h.decodedPixels, depth == 16 ? 8 : 4);
            const double inflated = inflatedBytes(width, height, channels * depth, interlace == 1);
            idatLimit = inflated + inflated / 1024 + (64 << 10);
            r.skip(4);
        } else {
            if (type == chunkType("IDAT")) {
                if (idatDone)
                    throw Damaged();
                idatBytes += length;
                if (double(idatBytes) > idatLimit)
                    throw TooCostly();
            } else if (idatBytes > 0) {
                idatDone = true;
            }
            const bool kept = type == chunkType("PLTE") || type == chunkType("IDAT") || type == chunkType("IEND")
                || type == chunkType("tRNS");
            if (critical && !kept)
                throw Damaged();
            r.skip(qint64(length) + 4);
            if (!kept)
                continue;
        }
        keep(h, start, r.pos() - start);
        if (type == chunkType("IEND"))
            break;
    }
    if (idatBytes == 0)
        throw Damaged();
}

// ---- JPEG

bool isFrameMarker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The entropy-coded data after a scan's header runs to the next marker that is not a restart marker; a 0xFF in it
// is followed by a zero byte. Leaves the position on that marker's 0xFF (or at the end of the file).
void skipEntropyData(Reader& r)
{
    for (;;) {
        const QByteArrayView block = r.available();
        if (block.isEmpty())
            return;
        const qsizetype ff = block.indexOf('\xFF');
        if (ff < 0) {
            r.skip(block.size());
            continue;
        }
        r.skip(ff);
        if (r.pos() + 1 >= r.size()) {
            r.skip(1);
            return;
        }
        const uchar next = r.need(2)[1];
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF)
            return;
        // A stuffed zero or a restart marker belongs to the data; fill bytes before a marker are skipped one by one.
        r.skip(next == 0xFF ? 1 : 2);
    }
}

// SOI, then markers up to EOI (or the end of the file, which the decoder reads as the end of the picture). Kept:
// every marker but the application markers and comments, apart from the first JFIF (APP0), the first Adobe (APP14)
// and the first EXIF (APP1) marker; those are at most 64 KiB each. Scans are counted as they come.
void readJpeg(Reader& r, PictureHeader& h)
{
    h.format = PictureHeader::Format::Jpeg;
    keep(h, 0, 2);
    r.skip(2);
    bool frame = false, jfif = false, adobe = false, exif = false;
    while (!r.atEnd()) {
        if (r.u8() != 0xFF)
            throw Damaged();
        int marker = r.u8();
        while (marker == 0xFF)
            marker = r.u8();
        const qint64 start = r.pos() - 2;
        if (marker == 0xD9) {
            keep(h, start, 2);
            break;
        }
        if (marker == 0x00 || marker == 0xD8)
            throw Damaged();
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            keep(h, start, 2);
            continue;
        }
        const quint16 length = r.be16();
        if (length < 2)
            throw Damaged();
        const qint64 body = length - 2;
        bool kept = true;
        if (isFrameMarker(marker)) {
            if (frame || body < 6)
                throw Damaged();
            frame = true;
            r.u8(); // sample precision
            const int height = r.be16();
            const int width = r.be16();
            const int components = r.u8();
            // A height of 0 would be given later by a DNL marker, which the decoder does not read.
            if (width == 0 || height == 0 || components < 1 || components > 4)
                throw Damaged();
            r.skip(body - 6);
            h.size = QSize(width, height);
            h.decodedPixels = qint64(width) * height;
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            // Progressive: 64 coefficients of 2 bytes for each 8 x 8 block of every component.
            h.decodedBytes = bytesFor(h.decodedPixels, 4 + (progressive ? 2 * components : 0));
        } else if (marker == 0xDA) {
            if (!frame)
                throw Damaged();
            if (++h.scans > PictureHeader::ScanLimit)
                throw TooCostly();
            r.skip(body);
            skipEntropyData(r);
            keep(h, start, r.pos() - start);
            continue;
        } else if (marker == 0xE0) {
            kept = !jfif;
            jfif = true;
        } else if (marker == 0xEE) {
            kept = !adobe;
            adobe = true;
        } else if (marker == 0xE1) {
            kept = !exif && body >= 6 && r.startsWith("Exif\0\0", 6);
            exif = exif || kept;
        } else if ((marker >= 0xE2 && marker <= 0xEF) || marker == 0xFE) {
            kept = false;
        }
        if (!isFrameMarker(marker))
            r.skip(body);
        if (kept)
            keep(h, start, r.pos() - start);
    }
    if (h.scans == 0)
        throw Damaged();
}

// ---- GIF

// Data sub-blocks up to their empty terminator; their total length.
qint64 skipSubBlocks(Reader& r)
{
    qint64 total = 0;
    for (;;) {
        const int n = r.u8();
        if (n == 0)
            return total;
        r.skip(n);
        total += n;
    }
}

// Header, logical screen and its colour table, then blocks up to the first picture, which ends the file handed to
// the decoder: the later frames of an animation are never read. Of the extensions before it only the last graphic
// control (its transparency) is kept; comments, application data and plain text are skipped. The picture's LZW
// data may be no longer than its pixels can take at 12 bits a code, with room for clear codes.
void readGif(Reader& r, PictureHeader& h)
{
    h.format = PictureHeader::Format::Gif;
    r.skip(6);
    const int screenWidth = r.le16();
    const int screenHeight = r.le16();
    const int flags = r.u8();
    r.skip(2);
    if (flags & 0x80)
        r.skip(3 << ((flags & 7) + 1));
    keep(h, 0, r.pos());
    PictureHeader::Piece control;
    for (;;) {
        const qint64 start = r.pos();
        const int block = r.u8();
        if (block == 0x21) {
            const int label = r.u8();
            skipSubBlocks(r);
            if (label == 0xF9)
                control = {start, r.pos() - start};
        } else if (block == 0x2C) {
            const int left = r.le16();
            const int top = r.le16();
            const int width = r.le16();
            const int height = r.le16();
            const int imageFlags = r.u8();
            if (width == 0 || height == 0)
                throw Damaged();
            if (imageFlags & 0x80)
                r.skip(3 << ((imageFlags & 7) + 1));
            const int codeSize = r.u8();
            if (codeSize < 1 || codeSize > 11)
                throw Damaged();
            const qint64 framePixels = qint64(width) * height;
            if (skipSubBlocks(r) > 2 * framePixels + (64 << 10))
                throw TooCostly();
            if (control.length > 0)
                keep(h, control.offset, control.length);
            keep(h, start, r.pos() - start);
            h.trailer = QByteArray(1, ';');
            h.size = QSize(std::max(screenWidth, left + width), std::max(screenHeight, top + height));
            h.decodedPixels = qint64(h.size.width()) * h.size.height();
            // The whole screen, and a copy of the frame's area that its disposal may ask for.
            h.decodedBytes = bytesFor(h.decodedPixels + framePixels, 4);
            return;
        } else {
            // The trailer before any picture, or no block of the format.
            throw Damaged();
        }
    }
}

// ---- BMP

// File header and the bitmap header of one of the versions Qt's reader takes; the whole file goes to the decoder,
// which reads no more than the pixels of that size take.
void readBmp(Reader& r, PictureHeader& h)
{
    h.format = PictureHeader::Format::Bmp;
    r.skip(14);
    const quint32 headerSize = r.le32();
    qint64 width = 0, height = 0;
    int bits = 0;
    if (headerSize == 12) {
        width = r.le16();
        height = r.le16();
        r.skip(2);
        bits = r.le16();
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108
               || headerSize == 124) {
        width = qint32(r.le32());
        height = std::abs(qint64(qint32(r.le32())));
        r.skip(2);
        bits = r.le16();
    } else {
        throw Damaged();
    }
    if (width <= 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF
        || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        throw Damaged();
    h.size = QSize(int(width), int(height));
    h.decodedPixels = width * height;
    h.decodedBytes = bytesFor(h.decodedPixels, 4);
    keep(h, 0, r.size());
}

} // namespace

const char* PictureHeader::formatName() const
{
    switch (format) {
    case Format::Png: return "png";
    case Format::Jpeg: return "jpeg";
    case Format::Gif: return "gif";
    case Format::Bmp: return "bmp";
    case Format::None: break;
    }
    return nullptr;
}

qint64 PictureHeader::decodedLength() const
{
    qint64 total = trailer.size();
    for (const Piece& p : pieces)
        total += p.length;
    return total;
}

PictureHeader PictureHeader::Read(QIODevice& file)
{
    PictureHeader h;
    Reader r(file);
    try {
        if (r.startsWith(kPngSignature, 8))
            readPng(r, h);
        else if (r.startsWith("\xFF\xD8\xFF", 3))
            readJpeg(r, h);
        else if (r.startsWith("GIF87a", 6) || r.startsWith("GIF89a", 6))
            readGif(r, h);
        else if (r.startsWith("BM", 2))
            readBmp(r, h);
        else
            return h;
        h.verdict = Verdict::Readable;
        return h;
    } catch (const Damaged&) {
        h.verdict = Verdict::Damaged;
    } catch (const TooCostly&) {
        h.verdict = Verdict::TooCostly;
    }
    h.pieces.clear();
    h.trailer.clear();
    return h;
}

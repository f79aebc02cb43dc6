#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

class QIODevice;

// What a picture file of the formats a dashboard shows (PNG, JPEG, GIF and BMP) is, read from its structure
// alone: its signature, its sizes and the lengths of its chunks, markers and blocks. Nothing in the file is
// decompressed or expanded here, so its texts, colour profile or camera data cost nothing to judge. It also
// chooses the pieces of the file a decoder is handed: those the first picture is made of, with the few small ones
// that change how it looks (PNG transparency, the JFIF and Adobe markers, the first EXIF block for its orientation,
// a GIF's graphic control), and never the rest, so that Qt's image readers expand nothing else either.
class PictureHeader {
public:
    enum class Format { None, Png, Jpeg, Gif, Bmp };
    enum class Verdict {
        Readable,    // a decoder may be handed the pieces
        NotAPicture, // none of the four formats
        Damaged,     // one of them, whose structure is broken or holds what its format does not allow
        TooCostly,   // decoding it would take more work than allowed: too many scans, pieces or compressed bytes
    };
    // A range of the file, handed to the decoder as it is.
    struct Piece {
        qint64 offset = 0;
        qint64 length = 0;
    };

    // The most scans a JPEG may hold. A progressive JPEG of the usual encoders has about ten; each scan is a
    // pass over the whole picture, so their number bounds the decoding work.
    static constexpr int ScanLimit = 100;
    // The most pieces a decoder is handed. A file of the usual writers comes in fewer than ten.
    static constexpr int PieceLimit = 256;

    Verdict verdict = Verdict::NotAPicture;
    Format format = Format::None;
    // The picture's size as stored, before any orientation is applied.
    QSize size;
    // The pixels a decoder allocates for the picture (a GIF's whole logical screen), and the bytes it allocates
    // for them and for its own work (a progressive JPEG keeps every coefficient of the picture while it reads).
    qint64 decodedPixels = 0;
    qint64 decodedBytes = 0;
    int scans = 0; // of a JPEG
    QList<Piece> pieces;
    // Bytes handed after the pieces: the trailer of a GIF cut after its first picture.
    QByteArray trailer;

    // The name of the format for Qt's image readers; null for None.
    const char* formatName() const;
    // All the bytes a decoder is handed.
    qint64 decodedLength() const;

    // Reads the structure of the file open for reading in `file`, which must allow seeking, from its start.
    // Reads no more than the file holds and keeps no more of it in memory than a block at a time.
    static PictureHeader Read(QIODevice& file);
};

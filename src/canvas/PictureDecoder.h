#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <limits>

// Picture files judged by their structure (PictureHeader) and decoded by Qt's image reader of their format, from
// the pieces the header reader chose (PictureStream), on a small pool of threads of the program's own, each within
// a time limit. The calling thread waits, running `yield` every few milliseconds when it has one. A decode past its
// limit, or whose yield says the wait is over, is given up: its reads of the file fail from then on, so it stops
// at the next one, and what it would have made is thrown away.
class PictureDecoder {
public:
    enum class Status {
        Decoded,
        Unreadable, // no picture of the four formats, or one its reader cannot decode
        OverBudget, // larger than the pixels allowed, or than Qt's image readers allocate
        OverMemory, // larger than the bytes allowed
        TooCostly,  // too much work to decode: past its header's bounds, or past the time limit
    };
    struct Result {
        Status status = Status::Unreadable;
        // The whole picture, its orientation applied; null unless Decoded.
        QImage image;
        // The pixels the decoder allocates, counted once the header let it start (a decode given up may still be
        // holding them).
        qint64 pixels = 0;
        // The bytes those pixels take as the decoder lays them out, counted with them.
        qint64 bytes = 0;
        // How long the calling thread waited.
        qint64 elapsedMs = 0;
    };

    // The pool's threads: one picture decodes at a time, and one given up may still be on its way out.
    static constexpr int Threads = 2;

    // Decodes the file when its header allows it: no more than pixelAllowance pixels and byteAllowance bytes, in a
    // size Qt's image readers allocate. yield returns false when the caller no longer wants the picture. Without an
    // application object (no event loop to keep) the decode runs here, unbounded in time.
    static Result Decode(const QString& path, qint64 pixelAllowance, qint64 limitMs, const std::function<bool()>& yield = {},
                         qint64 byteAllowance = std::numeric_limits<qint64>::max());
};

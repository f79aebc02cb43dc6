/*
 * Serves the chosen ranges of a file, then the trailer bytes, as one seekable read-only stream, so
 * that a decoder sees a shorter file with the rest left out. m_pos counts bytes of that joined
 * stream, not of the file: seek sets it, and readData turns it into file offsets piece by piece.
 */
#include "canvas/PictureStream.h"

#include <algorithm>
#include <cstring>

PictureStream::PictureStream(const QString& path, const PictureHeader& header, const std::atomic<bool>* cancel)
    : m_file(path), m_header(header), m_cancel(cancel), m_length(header.decodedLength())
{
}

bool PictureStream::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !m_file.open(QIODevice::ReadOnly))
        return false;
    m_pos = 0;
    return QIODevice::open(mode | Unbuffered);
}

void PictureStream::close()
{
    QIODevice::close();
    m_file.close();
}

bool PictureStream::seek(qint64 pos)
{
    if (pos < 0 || pos > m_length || !QIODevice::seek(pos))
        return false;
    m_pos = pos;
    return true;
}

qint64 PictureStream::readData(char* data, qint64 maxSize)
{
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        return -1;
    qint64 done = 0;
    qint64 start = 0;
    // With pieces of 10 and 20 bytes and m_pos at 15, the first piece ends at 10 and is passed
    // over; the second starts at 10, so reading begins 5 bytes into it.
    for (const PictureHeader::Piece& piece : m_header.pieces) {
        if (done == maxSize)
            break;
        const qint64 end = start + piece.length;
        if (m_pos < end) {
            const qint64 from = m_pos - start;
            const qint64 n = std::min(maxSize - done, piece.length - from);
            if (!m_file.seek(piece.offset + from) || m_file.read(data + done, n) != n)
                return -1;
            done += n;
            m_pos += n;
        }
        start = end;
    }
    const qint64 trailerStart = m_length - m_header.trailer.size();
    if (done < maxSize && m_pos >= trailerStart && m_pos < m_length) {
        const qint64 n = std::min(maxSize - done, m_length - m_pos);
        std::memcpy(data + done, m_header.trailer.constData() + (m_pos - trailerStart), size_t(n));
        done += n;
        m_pos += n;
    }
    return done;
}

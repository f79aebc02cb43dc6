/*
 * Passes the plain data of one entry to its file, inflating it on the way when it is deflated. The
 * caller hands over successive chunks with put, and both the stored and the inflated path end in
 * write, which keeps the running size and CRC. Once the last chunk is in, finish compares these
 * with what the entry declared. The file and the stat are held by reference, so both must outlive
 * the writer.
 */
#include "platform/ZipEntryWriter.h"

#include <QFile>

#include <cerrno>

namespace platform {

ZipEntryWriter::ZipEntryWriter(QFile& out, const zip_stat_t& stat, bool deflated)
    : m_out(out), m_stat(stat), m_deflated(deflated), m_crc(crc32(0, nullptr, 0))
{
    if (m_deflated) {
        // Negative window bits make zlib expect a raw deflate stream, without a zlib header, as
        // zip entries hold it. If this fails, put answers ReadFailed and the destructor has
        // nothing to end.
        m_inflating = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
        m_inflated.resize(1 << 16);
    }
}

ZipEntryWriter::~ZipEntryWriter()
{
    if (m_inflating)
        inflateEnd(&m_z);
}

int ZipEntryWriter::put(const char* data, qint64 size)
{
    if (!m_deflated)
        return write(data, size);
    if (!m_inflating)
        return ZipArchive::ReadFailed;
    // Nothing may follow the end of the deflated stream.
    if (m_ended)
        return size > 0 ? ZipArchive::ReadFailed : ZipArchive::Ok;
    m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_z.avail_in = uInt(size);
    // A chunk that inflates to 150000 bytes takes three passes of 65536, 65536 and 18928; the last
    // leaves room in the buffer and so ends the loop. A pass that fills the buffer needs another,
    // since zlib may hold more output; Z_BUF_ERROR then only means nothing could move.
    for (;;) {
        m_z.next_out = reinterpret_cast<Bytef*>(m_inflated.data());
        m_z.avail_out = uInt(m_inflated.size());
        const uInt before = m_z.avail_in;
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return ZipArchive::ReadFailed;
        const qint64 made = m_inflated.size() - qint64(m_z.avail_out);
        if (const int r = write(m_inflated.constData(), made); r != ZipArchive::Ok)
            return r;
        if (rc == Z_STREAM_END) {
            m_ended = true;
            return m_z.avail_in > 0 ? ZipArchive::ReadFailed : ZipArchive::Ok;
        }
        // Done with this input once it is all taken and the output did not fill; or when nothing moved.
        if ((m_z.avail_in == 0 && m_z.avail_out > 0) || (made == 0 && m_z.avail_in == before))
            return ZipArchive::Ok;
    }
}

int ZipEntryWriter::finish() const
{
    if ((m_deflated && !m_ended) || m_done != m_stat.size)
        return ZipArchive::ReadFailed;
    if (checksCrc() && m_stat.crc != m_crc)
        return ZipArchive::ReadFailed;
    return ZipArchive::Ok;
}

int ZipEntryWriter::write(const char* data, qint64 size)
{
    // Counting comes before writing, so a chunk that passes the declared size never reaches the
    // file: with 100 declared and 90 written, a chunk of 20 makes 110 and is refused.
    m_done += zip_uint64_t(size);
    if (m_done > m_stat.size)
        return ZipArchive::UnsafeEntry;
    if (checksCrc())
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(data), uInt(size));
    if (size > 0 && m_out.write(data, size) != size) {
        m_writeCause = errno == ENOSPC || errno == EDQUOT ? ZipArchive::Cause::NoSpace : ZipArchive::Cause::CannotWrite;
        return ZipArchive::WriteFailed;
    }
    return ZipArchive::Ok;
}

} // namespace platform

#pragma once

#include "platform/ZipArchive.h"

#include <QByteArray>

#include <zip.h>
#include <zlib.h>

class QFile;

namespace platform {

// Where the plain data of one zip entry goes while it is unpacked: its file, as stored or inflated,
// never past the size the entry declared, its CRC counted and checked at the end where the entry
// carries one (AE-2 entries carry 0). Each call gives a ZipArchive result; a failed write says why.
class ZipEntryWriter {
public:
    ZipEntryWriter(QFile& out, const zip_stat_t& stat, bool deflated);
    ~ZipEntryWriter();
    ZipEntryWriter(const ZipEntryWriter&) = delete;
    ZipEntryWriter& operator=(const ZipEntryWriter&) = delete;

    int put(const char* data, qint64 size);
    // Ok when the whole entry came, as declared.
    int finish() const;
    ZipArchive::Cause writeCause() const { return m_writeCause; }

private:
    int write(const char* data, qint64 size);
    // Whether the entry carries a CRC to check: AE-2 entries carry 0, their authentication code guards them.
    bool checksCrc() const { return (m_stat.valid & ZIP_STAT_CRC) && m_stat.crc != 0; }

    QFile& m_out;
    const zip_stat_t& m_stat;
    bool m_deflated;
    bool m_inflating = false;
    bool m_ended = false;
    z_stream m_z{};
    QByteArray m_inflated;
    zip_uint64_t m_done = 0;
    uLong m_crc;
    ZipArchive::Cause m_writeCause = ZipArchive::Cause::CannotWrite;
};

} // namespace platform

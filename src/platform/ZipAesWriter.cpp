#include "platform/ZipAesWriter.h"

#include "platform/WinZipAes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <numeric>

namespace platform {

namespace {

constexpr int kKeyLength = 32;        // AES-256
constexpr quint16 kAesMethod = 99;    // the method of every WinZip AES entry; the real one is in its extra field
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kVersionNeeded = 51; // AES
constexpr quint16 kVersionMadeBy = (3 << 8) | 63; // host system Unix, ZIP format version 6.3
constexpr quint16 kFlags = 0x0001 | 0x0800;       // encrypted; the name in UTF-8
constexpr quint32 kUnixFile = quint32(S_IFREG | 0644) << 16;
constexpr quint32 kInZip64 = 0xFFFFFFFFu;          // the 32-bit field's value when Zip64's field holds it
constexpr int kChunk = 1 << 16;
constexpr qint64 kProgressBytes = qint64(1) << 20;

// Little-endian fields appended one after the other.
class Fields {
public:
    Fields& u8(quint8 v) { return add(v); }
    Fields& u16(quint16 v) { return add(v); }
    Fields& u32(quint32 v) { return add(v); }
    Fields& u64(quint64 v) { return add(v); }
    Fields& bytes(const QByteArray& b)
    {
        m_data += b;
        return *this;
    }
    const QByteArray& data() const { return m_data; }

private:
    template <class T>
    Fields& add(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        m_data.append(b, sizeof(T));
        return *this;
    }
    QByteArray m_data;
};

// What the central directory says of an entry once it is written.
struct Written {
    QByteArray name;
    quint16 method = kStored;
    quint16 time = 0;
    quint16 date = 0;
    qint64 offset = 0;
    qint64 size = 0;
    qint64 packed = 0;
};

// The AES extra field: AE-2, the key strength of AES-256, the entry's real method.
QByteArray aesExtra(quint16 method)
{
    return Fields().u16(0x9901).u16(7).u16(2).bytes("AE").u8(3).u16(method).data();
}

// The file's modification time as MS-DOS keeps it, within the years it can hold.
void dosTime(const QDateTime& when, quint16* time, quint16* date)
{
    const QDateTime local = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const int year = std::clamp(local.date().year(), 1980, 2107);
    *date = quint16((year - 1980) << 9 | local.date().month() << 5 | local.date().day());
    *time = quint16(local.time().hour() << 11 | local.time().minute() << 5 | local.time().second() / 2);
}

// The local header, its sizes left 0 in its Zip64 field until the entry is written.
QByteArray localHeader(const Written& e)
{
    const QByteArray zip64 = Fields().u16(0x0001).u16(16).u64(0).u64(0).data();
    const QByteArray extra = zip64 + aesExtra(e.method);
    return Fields()
        .u32(0x04034b50).u16(kVersionNeeded).u16(kFlags).u16(kAesMethod).u16(e.time).u16(e.date)
        .u32(0).u32(kInZip64).u32(kInZip64).u16(quint16(e.name.size())).u16(quint16(extra.size()))
        .bytes(e.name).bytes(extra)
        .data();
}

// Where the sizes of the local header's Zip64 field lie, from the header's start.
qint64 localSizesAt(const Written& e)
{
    return 30 + e.name.size() + 4;
}

QByteArray centralHeader(const Written& e)
{
    const QByteArray zip64 = Fields().u16(0x0001).u16(24).u64(quint64(e.size)).u64(quint64(e.packed)).u64(quint64(e.offset)).data();
    const QByteArray extra = zip64 + aesExtra(e.method);
    return Fields()
        .u32(0x02014b50).u16(kVersionMadeBy).u16(kVersionNeeded).u16(kFlags).u16(kAesMethod).u16(e.time).u16(e.date)
        .u32(0).u32(kInZip64).u32(kInZip64).u16(quint16(e.name.size())).u16(quint16(extra.size())).u16(0)
        .u16(0).u16(0).u32(kUnixFile).u32(kInZip64)
        .bytes(e.name).bytes(extra)
        .data();
}

// The Zip64 end of central directory record, its locator and the end record whose fields point to them.
QByteArray endRecords(qint64 entries, qint64 directoryAt, qint64 directorySize)
{
    const qint64 recordAt = directoryAt + directorySize;
    return Fields()
        .u32(0x06064b50).u64(44).u16(kVersionMadeBy).u16(45).u32(0).u32(0)
        .u64(quint64(entries)).u64(quint64(entries)).u64(quint64(directorySize)).u64(quint64(directoryAt))
        .u32(0x07064b50).u32(0).u64(quint64(recordAt)).u32(1)
        .u32(0x06054b50).u16(0).u16(0).u16(0xFFFF).u16(0xFFFF).u32(kInZip64).u32(kInZip64).u16(0)
        .data();
}

// The deflate stream of an entry, fed a block at a time.
class Deflater {
public:
    Deflater() : m_block(kChunk, Qt::Uninitialized)
    {
        m_ready = deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return m_ready; }
    // Deflates the bytes (the last of them when end is set) and hands each block it makes to out, which may change
    // the block in place; false when out fails.
    template <class Out>
    bool put(const char* data, qsizetype size, bool end, Out out)
    {
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_z.avail_in = uInt(size);
        for (;;) {
            m_z.next_out = reinterpret_cast<Bytef*>(m_block.data());
            m_z.avail_out = uInt(m_block.size());
            const int rc = deflate(&m_z, end ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR)
                return false;
            const qsizetype made = m_block.size() - qsizetype(m_z.avail_out);
            if (made > 0 && !out(m_block.data(), made))
                return false;
            if (end ? rc == Z_STREAM_END : m_z.avail_out > 0)
                return true;
        }
    }

private:
    z_stream m_z{};
    bool m_ready = false;
    QByteArray m_block;
};

// One entry's raw data after its local header: salt, check, the cipher text of its (deflated) bytes, code.
class EntryWriter {
public:
    EntryWriter(QFile& out, ZipArchive::Progress* progress) : m_out(out), m_progress(progress), m_buffer(kChunk, Qt::Uninitialized) {}

    // Writes the file at path as the entry e, counting units of progress as its bytes are read, all of them by its end.
    int write(const QString& path, const WinZipAes::Salt& salt, const WinZipAes::Keys& keys, qint64 units, Written* e)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return ZipArchive::CannotOpen;
        WinZipAes::Cipher cipher(keys);
        if (!put(salt.bytes) || !put(keys.check))
            return ZipArchive::WriteFailed;
        const qint64 start = m_out.pos();
        Deflater deflater;
        if (e->method == kDeflated && !deflater.ready())
            return ZipArchive::WriteFailed;
        const auto encrypted = [&](char* data, qsizetype size) {
            cipher.encrypt(data, size);
            return m_out.write(data, size) == size;
        };
        qint64 reported = 0;
        for (;;) {
            const qint64 n = in.read(m_buffer.data(), m_buffer.size());
            if (n < 0)
                return ZipArchive::CannotOpen;
            const bool end = n == 0;
            e->size += n;
            const bool ok = e->method == kDeflated ? deflater.put(m_buffer.constData(), n, end, encrypted)
                                                   : encrypted(m_buffer.data(), n);
            if (!ok)
                return ZipArchive::WriteFailed;
            const qint64 due = end ? units : std::min(units, e->size / kProgressBytes);
            if (m_progress && due > reported)
                m_progress->done += due - reported;
            reported = std::max(reported, due);
            if (end)
                break;
        }
        if (!put(cipher.code()))
            return ZipArchive::WriteFailed;
        e->packed = m_out.pos() - start + salt.bytes.size() + keys.check.size();
        return ZipArchive::Ok;
    }

private:
    bool put(const QByteArray& bytes) { return m_out.write(bytes) == bytes.size(); }

    QFile& m_out;
    ZipArchive::Progress* m_progress;
    QByteArray m_buffer;
};

// The work units of a file in the progress: one a MiB, at least one.
qint64 unitsOf(qint64 size)
{
    return std::max<qint64>(1, (size + kProgressBytes - 1) / kProgressBytes);
}

int writeAll(QFile& out, const QStringList& files, const QList<WinZipAes::Salt>& salts, const QList<WinZipAes::Keys>& keys,
             const QList<qint64>& units, ZipArchive::Progress* progress)
{
    QList<Written> written;
    EntryWriter writer(out, progress);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QFileInfo info(files.at(i));
        Written e;
        e.name = info.fileName().toUtf8();
        e.method = info.suffix().compare(QLatin1String("cub"), Qt::CaseInsensitive) == 0 ? kStored : kDeflated;
        dosTime(info.lastModified(), &e.time, &e.date);
        e.offset = out.pos();
        const QByteArray header = localHeader(e);
        if (out.write(header) != header.size())
            return ZipArchive::WriteFailed;
        if (const int r = writer.write(info.filePath(), salts.at(i), keys.at(i), units.at(i), &e); r != ZipArchive::Ok)
            return r;
        const qint64 end = out.pos();
        const QByteArray sizes = Fields().u64(quint64(e.size)).u64(quint64(e.packed)).data();
        if (!out.seek(e.offset + localSizesAt(e)) || out.write(sizes) != sizes.size() || !out.seek(end))
            return ZipArchive::WriteFailed;
        written << e;
    }
    const qint64 directoryAt = out.pos();
    QByteArray directory;
    for (const Written& e : std::as_const(written))
        directory += centralHeader(e);
    const QByteArray tail = directory + endRecords(written.size(), directoryAt, directory.size());
    return out.write(tail) == tail.size() && out.flush() ? ZipArchive::Ok : ZipArchive::WriteFailed;
}

} // namespace

int ZipAesWriter::write(const QString& zipPath, const QStringList& files, const QString& password, int threads,
                        ZipArchive::Progress* progress)
{
    QSet<QString> names;
    QList<WinZipAes::Salt> salts;
    QList<qint64> units;
    for (const QString& path : files) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable() || names.contains(info.fileName()))
            return ZipArchive::CannotOpen;
        names.insert(info.fileName());
        salts << WinZipAes::newSalt(kKeyLength);
        units << unitsOf(info.size());
    }
    QFile out(zipPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ZipArchive::WriteFailed;
    if (progress)
        progress->total = salts.size() + std::accumulate(units.cbegin(), units.cend(), qint64(0));
    const QList<WinZipAes::Keys> keys = WinZipAes::deriveAll(password.toUtf8(), salts, threads, [progress] {
        if (progress)
            ++progress->done;
    });
    const int result = writeAll(out, files, salts, keys, units, progress);
    out.close();
    if (result != ZipArchive::Ok || out.error() != QFileDevice::NoError) {
        out.remove();
        return result != ZipArchive::Ok ? result : int(ZipArchive::WriteFailed);
    }
    return ZipArchive::Ok;
}

} // namespace platform

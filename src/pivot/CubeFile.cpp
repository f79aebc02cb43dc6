#include "pivot/CubeFile.h"

#include "pivot/Aggregator.h"
#include "pivot/Parallel.h"
#include "pivot/PivotError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <zstd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pivot {

namespace {

using Status = PivotCube::LoadStatus;
constexpr unsigned char kMagic[8] = {0x4C, 0x55, 0x4D, 0x43, 0x55, 0x42, 0x45, 0x1A};
constexpr quint16 kVersion = 1;
// Flags bit 1: every chunk holds an independent zstd frame (files without it hold one frame across the chunks).
constexpr quint16 kBlocked = 2;
constexpr std::size_t kAbytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr quint32 kMaxFields = 1024;
constexpr quint64 kMaxCount = 0x7FFFFFFF;
constexpr quint64 kMaxText = quint64(16) << 20;
constexpr quint64 kMaxSmallSection = quint64(256) << 20;

// Padding: random bytes that make a file whose data compresses very well large enough for the memory its load takes
// (see LoadBudget); readers skip it as a section they do not know.
enum Section : quint16 { Settings = 1, Look = 2, Source = 3, Definition = 4, Dictionaries = 5, Columns = 6,
                         Padding = 0x7FFF, End = 0xFFFF };
enum Tag : quint8 { TNull = 0, TInt = 1, TDouble = 2, TText = 3, TBool = 4, TFont = 5, TIntMap = 6, TTextMap = 7,
                    TTextList = 8 };

void deriveKey(unsigned char key[32], const unsigned char salt[16], const QString& password)
{
    QByteArray msg("lumetra-cube-v1", 16);   // with its terminating zero
    msg += password.toUtf8();
    crypto_generichash(key, 32, reinterpret_cast<const unsigned char*>(msg.constData()), std::size_t(msg.size()),
                       salt, 16);
    sodium_memzero(msg.data(), std::size_t(msg.size()));
}

struct LoadFailure {
    Status status;
};

// What one load allocates, planned from the counts and lengths the file declares before each allocation is made,
// against the budget PivotCube::loadBudget gives the file's size. The costs are what the structures built take at
// most, hash tables, indexes and growth included, and a section the reader skips costs its length, so that reading
// is bounded too. The writer adds up the same costs to pad a file whose load would need more than its size allows.
class LoadBudget {
public:
    explicit LoadBudget(quint64 limit) : m_limit(limit) {}

    void plan(quint64 bytes)
    {
        if (bytes > m_limit - m_planned)
            throw LoadFailure{Status::TooLarge};
        m_planned += bytes;
    }
    quint64 planned() const { return m_planned; }

    static constexpr quint64 kStreams = quint64(16) << 20;   // decompression contexts, chunk and frame buffers
    static constexpr quint64 kProperty = 256;                // one entry of a property list, its hash node and value
    static constexpr quint64 kMapEntry = 192;                // one entry of a map, and of the table built from it
    static constexpr quint64 kListEntry = 64;                // one text of a list
    static constexpr quint64 kField = 2048;                  // one field's definition and its places
    static constexpr quint64 kColumn = 2048;                 // one column's structures
    static constexpr quint64 kItem = 192;                    // one dictionary item, its index slots and growth
    static constexpr quint64 text(quint64 utf8Bytes) { return 2 * utf8Bytes + 32; }

private:
    quint64 m_limit;
    quint64 m_planned = 0;
};
static_assert(LoadBudget::kField >= 4 * sizeof(FieldDef) + 4 * (sizeof(QStringList) + 16));
static_assert(LoadBudget::kColumn >= 2 * sizeof(Column));
static_assert(LoadBudget::kItem >= 3 * sizeof(DictValue) + 4 * sizeof(std::uint64_t) + 1);

// Texts are stored as UTF-8, but for a surrogate that is not half of a pair, which takes the three bytes of its own
// code point (as WTF-8 does): every text reads back exactly as it was. Proper UTF-8 never holds such bytes, so texts
// of earlier files read as before.
bool isLoneSurrogate(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate())
        return i + 1 == s.size() || !s[i + 1].isLowSurrogate();
    return c.isLowSurrogate() && (i == 0 || !s[i - 1].isHighSurrogate());
}

QByteArray encodeText(QStringView s)
{
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!s[i].isSurrogate() || !isLoneSurrogate(s, i))
            continue;
        out += s.mid(run, i - run).toUtf8();
        const char16_t u = s[i].unicode();
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
        run = i + 1;
    }
    return run == 0 ? s.toUtf8() : out + s.mid(run).toUtf8();
}

QString decodeText(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    const auto surrogateAt = [&](qsizetype i) {
        return p[i] == 0xED && i + 2 < n && (p[i + 1] & 0xE0) == 0xA0 && (p[i + 2] & 0xC0) == 0x80;
    };
    QString out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!surrogateAt(i))
            continue;
        out += QString::fromUtf8(b.constData() + run, i - run);
        out += QChar(char16_t(0xD000 | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
        i += 2;
        run = i + 1;
    }
    return run == 0 ? QString::fromUtf8(b) : out + QString::fromUtf8(b.constData() + run, n - run);
}

// ---- writing ---------------------------------------------------------------------------------

// Where serialised bytes go: memory (to measure a section) or the compressing, encrypting file stream. The texts
// written add their load cost to tally, when there is one.
class Out {
public:
    LoadBudget* tally = nullptr;

    virtual ~Out() = default;
    virtual void bytes(const void* p, std::size_t n) = 0;
    void u8(quint8 v) { bytes(&v, 1); }
    void u16(quint16 v) { bytes(&v, 2); }
    void u32(quint32 v) { bytes(&v, 4); }
    void u64(quint64 v) { bytes(&v, 8); }
    void i64(qint64 v) { bytes(&v, 8); }
    void f64(double v) { bytes(&v, 8); }
    // A text longer than a load accepts is refused here: no file is written that its own load refuses.
    void text(const QString& s)
    {
        const QByteArray b = encodeText(s);
        if (quint64(b.size()) > kMaxText)
            throw PivotError::fileAccess(QStringLiteral("a text of more than 16 MiB cannot be stored"));
        if (tally)
            tally->plan(LoadBudget::text(quint64(b.size())));
        u32(quint32(b.size()));
        bytes(b.constData(), std::size_t(b.size()));
    }
};

class MemOut : public Out {
public:
    QByteArray buffer;
    void bytes(const void* p, std::size_t n) override { buffer.append(static_cast<const char*>(p), qsizetype(n)); }
};

// The compressing, encrypting file stream. Every chunk holds one independent zstd frame, so that frames compress
// and decompress in parallel: structure bytes gather into frames of up to BlockBytes, and each raw array of the
// columns starts frames of its own, BlockBytes of it per frame.
class Writer : public Out {
public:
    // Fills the stream header (bytes 28-51 of header); the whole header is then the chunks' associated data.
    Writer(int fd, unsigned char* header, const unsigned char key[32], int threads) : m_fd(fd), m_threads(threads)
    {
        crypto_secretstream_xchacha20poly1305_init_push(&m_state, header + 28, key);
        std::memcpy(m_ad, header, CubeFile::HeaderSize);
        for (int t = 0; t < threads; ++t)
            m_cctx.push_back(ZSTD_createCCtx());
        m_out.resize(std::size_t(threads) * kBatchPerThread);
    }
    ~Writer() override
    {
        for (ZSTD_CCtx* c : m_cctx)
            ZSTD_freeCCtx(c);
    }

    void bytes(const void* p, std::size_t n) override
    {
        const char* b = static_cast<const char*>(p);
        while (n > 0) {
            const std::size_t step = std::min(n, CubeFile::BlockBytes - m_pending.size());
            m_pending.insert(m_pending.end(), b, b + step);
            b += step;
            n -= step;
            if (m_pending.size() == CubeFile::BlockBytes)
                flushPending(false);
        }
    }
    // A section measured in memory first.
    void section(quint16 id, const MemOut& m)
    {
        u16(id);
        u64(quint64(m.buffer.size()));
        bytes(m.buffer.constData(), std::size_t(m.buffer.size()));
    }
    // A raw array of the fact data: its blocks are compressed in parallel, then sealed in order.
    void array(const void* p, std::size_t n)
    {
        flushPending(false);
        const auto* src = static_cast<const unsigned char*>(p);
        const std::size_t blocks = (n + CubeFile::BlockBytes - 1) / CubeFile::BlockBytes;
        for (std::size_t first = 0; first < blocks; first += m_out.size()) {
            const std::size_t count = std::min(m_out.size(), blocks - first);
            std::atomic<bool> failed{false};
            parallelFor(std::min<int>(m_threads, int(count)), count, [&](int t, std::size_t lo, std::size_t hi) {
                for (std::size_t i = lo; i < hi; ++i) {
                    const std::size_t at = (first + i) * CubeFile::BlockBytes;
                    const std::size_t len = std::min(CubeFile::BlockBytes, n - at);
                    if (!compress(m_cctx[std::size_t(t)], src + at, len, m_out[i]))
                        failed = true;
                }
            });
            if (failed)
                throw PivotError::fileAccess(QStringLiteral("compression failed"));
            for (std::size_t i = 0; i < count; ++i)
                seal(m_out[i], false);
        }
    }
    // Random bytes in padding sections, as many as make the file large enough for a load that plans `planned` bytes
    // and then the padding (which it skips at the cost of its length): a cube whose data compresses very well would
    // otherwise be refused by its own load. Nothing is added when the limits allow that load already, or when no
    // size of file could make them.
    void pad(quint64 planned)
    {
        flushPending(false);
        const quint64 size = CubeFile::HeaderSize + m_written;
        const quint64 ratio = PivotCube::loadExpansionRatio();
        if (planned <= PivotCube::loadBudget(size) || ratio < 2)
            return;
        const auto padding = [&](quint64 headers) {
            const quint64 need = planned + headers;
            return need <= ratio * size ? 0 : (need - ratio * size + ratio - 2) / (ratio - 1) + (quint64(64) << 10);
        };
        const quint64 sections = padding(0) / kMaxSmallSection + 1;
        quint64 left = padding(sections * 10);
        if (planned + left + sections * 10 > PivotCube::loadMemoryLimit())
            return;
        std::vector<unsigned char> noise(CubeFile::BlockBytes);
        while (left > 0) {
            const quint64 length = std::min(left, kMaxSmallSection);
            u16(Padding);
            u64(length);
            for (quint64 done = 0; done < length;) {
                const std::size_t step = std::size_t(std::min<quint64>(length - done, noise.size()));
                randombytes_buf(noise.data(), step);
                bytes(noise.data(), step);
                done += step;
            }
            left -= length;
        }
    }
    void finish() { flushPending(true); }

private:
    static constexpr std::size_t kBatchPerThread = 4;

    static bool compress(ZSTD_CCtx* cctx, const void* src, std::size_t n, std::vector<unsigned char>& out)
    {
        out.resize(ZSTD_compressBound(n));
        const std::size_t r = ZSTD_compressCCtx(cctx, out.data(), out.size(), src, n, 3);
        if (ZSTD_isError(r))
            return false;
        out.resize(r);
        return true;
    }
    void flushPending(bool final)
    {
        if (m_pending.empty() && !final)
            return;
        std::vector<unsigned char> frame;
        if (!compress(m_cctx[0], m_pending.data(), m_pending.size(), frame))
            throw PivotError::fileAccess(QStringLiteral("compression failed"));
        seal(frame, final);
        m_pending.clear();
    }
    // Encrypts one frame as one chunk.
    void seal(const std::vector<unsigned char>& frame, bool final)
    {
        m_cipher.resize(frame.size() + kAbytes);
        unsigned long long clen = 0;
        crypto_secretstream_xchacha20poly1305_push(&m_state, m_cipher.data(), &clen, frame.data(), frame.size(), m_ad,
                                                   CubeFile::HeaderSize,
                                                   final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        const quint32 len = quint32(clen);
        write(&len, 4);
        write(m_cipher.data(), std::size_t(clen));
    }
    void write(const void* p, std::size_t n)
    {
        const char* b = static_cast<const char*>(p);
        while (n > 0) {
            const ssize_t w = ::write(m_fd, b, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw PivotError::fileAccess(QString::fromLocal8Bit(std::strerror(errno)));
            b += w;
            n -= std::size_t(w);
            m_written += quint64(w);
        }
    }

    int m_fd;
    quint64 m_written = 0;   // bytes of the chunks so far
    int m_threads;
    unsigned char m_ad[CubeFile::HeaderSize];
    crypto_secretstream_xchacha20poly1305_state m_state;
    std::vector<ZSTD_CCtx*> m_cctx;
    std::vector<std::vector<unsigned char>> m_out;
    std::vector<unsigned char> m_pending;
    std::vector<unsigned char> m_cipher;
};

// A property list: count, then (name, tag, value). Items are collected, then written with their count; their load
// cost goes to tally.
class PropertyWriter {
public:
    explicit PropertyWriter(LoadBudget& tally) : m_tally(tally) { m_out.tally = &tally; }

    void add(const QString& name, const QVariant& v)
    {
        entry(name);
        switch (v.metaType().id()) {
        case QMetaType::Bool: m_out.u8(TBool); m_out.u8(v.toBool()); break;
        case QMetaType::Int: case QMetaType::Short: case QMetaType::LongLong: case QMetaType::UInt:
            m_out.u8(TInt); m_out.i64(v.toLongLong()); break;
        case QMetaType::Double: case QMetaType::Float: m_out.u8(TDouble); m_out.f64(v.toDouble()); break;
        case QMetaType::QStringList: {
            const QStringList l = v.toStringList();
            m_out.u8(TTextList);
            m_out.u32(quint32(l.size()));
            m_tally.plan(quint64(l.size()) * LoadBudget::kListEntry);
            for (const QString& t : l)
                m_out.text(t);
            break;
        }
        default:
            if (!v.isValid() || v.isNull())
                m_out.u8(TNull);
            else
                m_out.u8(TText), m_out.text(v.toString());
            break;
        }
    }
    void addFont(const QString& name, const PivotFont& f)
    {
        entry(name);
        m_tally.plan(LoadBudget::kMapEntry);
        m_out.u8(TFont);
        m_out.text(f.Name());
        m_out.f64(f.Size());
        m_out.u8(f.Bold());
        m_out.u8(f.Italic());
        m_out.u8(f.Underline());
        m_out.u8(f.Strikethrough());
    }
    void addIntMap(const QString& name, const QMap<QString, int>& m)
    {
        entry(name);
        m_out.u8(TIntMap);
        m_out.u32(quint32(m.size()));
        m_tally.plan(quint64(m.size()) * LoadBudget::kMapEntry);
        for (auto it = m.begin(); it != m.end(); ++it)
            m_out.text(it.key()), m_out.i64(it.value());
    }
    void addTextMap(const QString& name, const QMap<QString, QString>& m)
    {
        entry(name);
        m_out.u8(TTextMap);
        m_out.u32(quint32(m.size()));
        m_tally.plan(quint64(m.size()) * LoadBudget::kMapEntry);
        for (auto it = m.begin(); it != m.end(); ++it)
            m_out.text(it.key()), m_out.text(it.value());
    }
    // Appends count and items to out.
    void writeTo(Out& out) const
    {
        out.u32(m_count);
        out.bytes(m_out.buffer.constData(), std::size_t(m_out.buffer.size()));
    }

private:
    void entry(const QString& name)
    {
        m_out.text(name);
        ++m_count;
        m_tally.plan(LoadBudget::kProperty);
    }

    LoadBudget& m_tally;
    MemOut m_out;
    quint32 m_count = 0;
};

// ---- reading ---------------------------------------------------------------------------------

// The payload as a byte stream: chunks are read and authenticated in order; the subclasses decompress them. Texts and
// skipped bytes are planned in budget as they come.
class Input {
public:
    Input(QFile& file, const unsigned char* header, const unsigned char key[32], LoadBudget& budget)
        : m_file(file), m_budget(budget)
    {
        std::memcpy(m_ad, header, CubeFile::HeaderSize);
        if (crypto_secretstream_xchacha20poly1305_init_pull(&m_state, m_ad + 28, key) != 0)
            throw LoadFailure{Status::Authentication};
    }
    virtual ~Input() = default;

    // Payload bytes delivered so far.
    quint64 consumed() const { return m_consumed; }
    LoadBudget& budget() { return m_budget; }

    void bytes(void* dst, std::size_t n)
    {
        m_consumed += n;
        read(static_cast<unsigned char*>(dst), n);
    }
    // A raw array of the fact data, decoded straight into dst.
    void array(void* dst, std::size_t n)
    {
        m_consumed += n;
        readArray(static_cast<unsigned char*>(dst), n);
    }
    quint8 u8() { quint8 v; bytes(&v, 1); return v; }
    quint16 u16() { quint16 v; bytes(&v, 2); return v; }
    quint32 u32() { quint32 v; bytes(&v, 4); return v; }
    quint64 u64() { quint64 v; bytes(&v, 8); return v; }
    qint64 i64() { qint64 v; bytes(&v, 8); return v; }
    double f64() { double v; bytes(&v, 8); return v; }
    QString text()
    {
        const quint32 n = u32();
        if (n > kMaxText)
            throw LoadFailure{Status::Malformed};
        m_budget.plan(LoadBudget::text(n));
        QByteArray b;
        b.resize(qsizetype(n));
        bytes(b.data(), n);
        return decodeText(b);
    }
    void skip(quint64 n)
    {
        m_budget.plan(n);
        char buf[4096];
        while (n > 0) {
            const std::size_t step = std::size_t(std::min<quint64>(n, sizeof buf));
            bytes(buf, step);
            n -= step;
        }
    }
    // After the end section: the stream is complete, the final chunk was read and nothing follows it.
    virtual void finish() = 0;

protected:
    virtual void read(unsigned char* dst, std::size_t n) = 0;
    virtual void readArray(unsigned char* dst, std::size_t n) { read(dst, n); }

    // Reads and authenticates the next chunk into m_plain.
    void nextChunk()
    {
        if (m_final)
            throw LoadFailure{Status::Truncated};
        quint32 len = 0;
        if (m_file.read(reinterpret_cast<char*>(&len), 4) != 4)
            throw LoadFailure{Status::Truncated};
        if (len <= kAbytes || len > CubeFile::ChunkSize + kAbytes)
            throw LoadFailure{Status::Malformed};
        m_cipher.resize(len);
        if (m_file.read(reinterpret_cast<char*>(m_cipher.data()), len) != qint64(len))
            throw LoadFailure{Status::Truncated};
        m_plain.resize(len - kAbytes);
        unsigned long long plen = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&m_state, m_plain.data(), &plen, &tag, m_cipher.data(), len,
                                                       m_ad, CubeFile::HeaderSize) != 0)
            throw LoadFailure{Status::Authentication};
        m_plain.resize(std::size_t(plen));
        m_final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        if (m_final && !m_file.atEnd())
            throw LoadFailure{Status::Malformed};   // bytes after the final chunk
    }

    QFile& m_file;
    LoadBudget& m_budget;
    Buffer<unsigned char> m_plain;   // overwritten whole by every chunk: never cleared
    bool m_final = false;

private:
    unsigned char m_ad[CubeFile::HeaderSize];
    crypto_secretstream_xchacha20poly1305_state m_state;
    Buffer<unsigned char> m_cipher;
    quint64 m_consumed = 0;
};

// Files of the first layout: one zstd frame of the whole payload across the chunks.
class StreamInput : public Input {
public:
    StreamInput(QFile& file, const unsigned char* header, const unsigned char key[32], LoadBudget& budget)
        : Input(file, header, key, budget)
    {
        m_dctx = ZSTD_createDCtx();
        // Its window is part of LoadBudget::kStreams; the writers of this layout used 2 MiB.
        ZSTD_DCtx_setParameter(m_dctx, ZSTD_d_windowLogMax, 23);
    }
    ~StreamInput() override { ZSTD_freeDCtx(m_dctx); }

    void finish() override
    {
        char probe;
        ZSTD_outBuffer out{&probe, 1, 0};
        while (!m_frameDone) {
            const std::size_t r = ZSTD_decompressStream(m_dctx, &out, &m_in);
            if (ZSTD_isError(r) || out.pos != 0)
                throw LoadFailure{Status::Malformed};
            m_frameDone = r == 0;
            if (m_frameDone)
                break;
            if (m_in.pos == m_in.size)
                next();
        }
        if (m_in.pos != m_in.size)
            throw LoadFailure{Status::Malformed};   // data after the frame
        while (!m_final)
            next(), m_in.pos = m_in.size;   // chunks after the frame must still authenticate
        if (!m_file.atEnd())
            throw LoadFailure{Status::Malformed};
    }

protected:
    void read(unsigned char* dst, std::size_t n) override
    {
        ZSTD_outBuffer out{dst, n, 0};
        while (out.pos < out.size) {
            if (m_in.pos == m_in.size) {
                next();
                continue;
            }
            const std::size_t r = ZSTD_decompressStream(m_dctx, &out, &m_in);
            if (ZSTD_isError(r))
                throw LoadFailure{Status::Malformed};
            m_frameDone = r == 0;
            if (r == 0 && out.pos < out.size)
                throw LoadFailure{Status::Truncated};   // the frame ended before the payload did
        }
    }

private:
    void next()
    {
        nextChunk();
        m_in = ZSTD_inBuffer{m_plain.data(), m_plain.size(), 0};
    }

    ZSTD_DCtx* m_dctx;
    ZSTD_inBuffer m_in{nullptr, 0, 0};
    bool m_frameDone = false;
};

// Files of the block layout: one independent zstd frame per chunk. Structure bytes are decompressed as they are
// read; the frames of a raw array are decompressed in parallel straight into it.
class BlockInput : public Input {
public:
    BlockInput(QFile& file, const unsigned char* header, const unsigned char key[32], LoadBudget& budget, int threads)
        : Input(file, header, key, budget), m_threads(threads)
    {
        // The workers' contexts come with the first array of several frames: a small file never needs them.
        m_dctx.push_back(ZSTD_createDCtx());
    }
    ~BlockInput() override
    {
        for (ZSTD_DCtx* d : m_dctx)
            ZSTD_freeDCtx(d);
    }

    void finish() override
    {
        if (m_pos != m_stage.size())
            throw LoadFailure{Status::Malformed};
        while (!m_final) {
            nextFrame();
            if (!m_stage.empty())
                throw LoadFailure{Status::Malformed};   // data after the end section
        }
        if (!m_file.atEnd())
            throw LoadFailure{Status::Malformed};
    }

protected:
    void read(unsigned char* dst, std::size_t n) override
    {
        while (n > 0) {
            if (m_pos == m_stage.size()) {
                nextFrame();
                continue;
            }
            const std::size_t step = std::min(n, m_stage.size() - m_pos);
            std::memcpy(dst, m_stage.data() + m_pos, step);
            m_pos += step;
            dst += step;
            n -= step;
        }
    }

    void readArray(unsigned char* dst, std::size_t n) override
    {
        const std::size_t staged = std::min(n, m_stage.size() - m_pos);
        read(dst, staged);
        std::size_t filled = staged;
        // Frames are authenticated in order on this thread, a batch ahead of the workers that decompress the batch
        // before it: the chain of the stream cannot be split, but it need not wait for the decompression.
        Batch* current = &m_batch[0];
        Batch* next = &m_batch[1];
        authenticate(*current, dst, n, filled);
        while (current->count > 0 && m_dctx.size() < std::size_t(m_threads))
            m_dctx.push_back(ZSTD_createDCtx());
        while (current->count > 0) {
            std::atomic<std::size_t> claim{0};
            std::atomic<bool> failed{false};
            std::exception_ptr error;
            runThreads(m_threads, [&](int w) {
                if (w == 0) {
                    try {
                        authenticate(*next, dst, n, filled);
                    } catch (...) {
                        next->count = 0;
                        error = std::current_exception();
                    }
                }
                for (std::size_t i; (i = claim.fetch_add(1)) < current->count;) {
                    const Task& t = current->tasks[i];
                    const std::size_t r = ZSTD_decompressDCtx(m_dctx[std::size_t(w)], t.dst, t.size, t.frame.data(),
                                                              t.frame.size());
                    if (ZSTD_isError(r) || r != t.size)
                        failed = true;
                }
            });
            // The earlier batch's fault is the one to report.
            if (failed)
                throw LoadFailure{Status::Malformed};
            if (error)
                std::rethrow_exception(error);
            std::swap(current, next);
        }
    }

private:
    // The decompressed size of the frame in m_plain, which must be exactly one frame of at most BlockBytes.
    std::size_t contentSize() const
    {
        const unsigned long long size = ZSTD_getFrameContentSize(m_plain.data(), m_plain.size());
        if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR || size > CubeFile::BlockBytes
            || ZSTD_findFrameCompressedSize(m_plain.data(), m_plain.size()) != m_plain.size())
            throw LoadFailure{Status::Malformed};
        return std::size_t(size);
    }
    void nextFrame()
    {
        nextChunk();
        const std::size_t size = contentSize();
        m_stage.resize(size);
        const std::size_t r = ZSTD_decompressDCtx(m_dctx[0], m_stage.data(), size, m_plain.data(), m_plain.size());
        if (ZSTD_isError(r) || r != size)
            throw LoadFailure{Status::Malformed};
        m_pos = 0;
    }

    struct Task {
        Buffer<unsigned char> frame;
        unsigned char* dst;
        std::size_t size;
    };
    // Frames of an array authenticated together; kept between arrays, so their buffers are reused.
    struct Batch {
        std::vector<Task> tasks;
        std::size_t count = 0;
    };

    // Frames in one batch at most. The authentication of the stream, on one thread, is what bounds a Load; a few
    // frames in flight keep the decompressing threads fed, and each one holds a frame of memory.
    static constexpr std::size_t kBatchFrames = 4;

    // Authenticates the next frames of the array dst[0, n) into b (up to two per thread), from `filled` on.
    void authenticate(Batch& b, unsigned char* dst, std::size_t n, std::size_t& filled)
    {
        b.tasks.resize(std::min<std::size_t>(std::size_t(m_threads) * 2, kBatchFrames));
        b.count = 0;
        while (filled < n && b.count < b.tasks.size()) {
            nextChunk();
            const std::size_t size = contentSize();
            if (size > n - filled)
                throw LoadFailure{Status::Malformed};   // a frame across the end of the array
            Task& t = b.tasks[b.count++];
            t.frame.swap(m_plain);
            t.dst = dst + filled;
            t.size = size;
            filled += size;
        }
    }

    int m_threads;
    std::vector<ZSTD_DCtx*> m_dctx;
    Buffer<unsigned char> m_stage;
    std::size_t m_pos = 0;
    Batch m_batch[2];
};

// A property value read back: the tag decides which member holds it.
struct Value {
    quint8 tag = TNull;
    QVariant v;
    QMap<QString, int> intMap;
    QMap<QString, QString> textMap;
    QStringList list;
};

struct LoadedFont {
    QString family;
    double size = 8.25;
    bool bold = false, italic = false, underline = false, strike = false;
};

QHash<QString, Value> readProperties(Input& r, std::map<QString, LoadedFont>* fonts)
{
    QHash<QString, Value> out;
    const quint32 n = r.u32();
    if (n > 1u << 20)
        throw LoadFailure{Status::Malformed};
    r.budget().plan(quint64(n) * LoadBudget::kProperty);
    // A map or list of m entries, planned before its first entry is read.
    const auto count = [&](quint64 each) {
        const quint32 m = r.u32();
        if (m > kMaxCount)
            throw LoadFailure{Status::Malformed};
        r.budget().plan(m * each);
        return m;
    };
    for (quint32 i = 0; i < n; ++i) {
        const QString name = r.text();
        Value v;
        v.tag = r.u8();
        switch (v.tag) {
        case TNull: break;
        case TInt: v.v = QVariant(r.i64()); break;
        case TDouble: v.v = QVariant(r.f64()); break;
        case TText: v.v = QVariant(r.text()); break;
        case TBool: v.v = QVariant(r.u8() != 0); break;
        case TFont: {
            r.budget().plan(LoadBudget::kMapEntry);
            LoadedFont f;
            f.family = r.text();
            f.size = r.f64();
            f.bold = r.u8();
            f.italic = r.u8();
            f.underline = r.u8();
            f.strike = r.u8();
            if (fonts)
                (*fonts)[name] = f;
            break;
        }
        case TIntMap: {
            const quint32 m = count(LoadBudget::kMapEntry);
            for (quint32 k = 0; k < m; ++k) {
                const QString key = r.text();
                v.intMap.insert(key, int(r.i64()));
            }
            break;
        }
        case TTextMap: {
            const quint32 m = count(LoadBudget::kMapEntry);
            for (quint32 k = 0; k < m; ++k) {
                const QString key = r.text();
                v.textMap.insert(key, r.text());
            }
            break;
        }
        case TTextList: {
            const quint32 m = count(LoadBudget::kListEntry);
            v.list.reserve(qsizetype(m));
            for (quint32 k = 0; k < m; ++k)
                v.list << r.text();
            break;
        }
        default: throw LoadFailure{Status::Malformed};
        }
        out.insert(name, std::move(v));
    }
    return out;
}

// Whether every code of the column names an item; the column is checked in parallel slices.
bool codesInRange(const CodeColumn& codes, std::uint32_t items, int threads)
{
    std::atomic<bool> bad{false};
    parallelFor(codes.size() < (std::size_t(1) << 20) ? 1 : threads, codes.size(), [&](int, std::size_t lo, std::size_t hi) {
        const auto scan = [&](const auto* c) {
            for (std::size_t row = lo; row < hi; ++row)
                if (c[row] >= items) {
                    bad = true;
                    return;
                }
        };
        switch (codes.width()) {
        case 1: scan(static_cast<const std::uint8_t*>(codes.data())); break;
        case 2: scan(static_cast<const std::uint16_t*>(codes.data())); break;
        default: scan(static_cast<const std::uint32_t*>(codes.data())); break;
        }
    });
    return !bad;
}

// ---- shared data between views ---------------------------------------------------------------

// Views of one file share its data while any of them holds it (g_cache). The files loaded last also stay
// loaded after their last view is gone (g_retained, the most recently used first), so that the next open of an
// unchanged file reads only its small sections. The key names the file's path, size and time, salt and key:
// a file saved again (a rebuilt cube) has a new salt and never finds the old data.
std::mutex g_cacheMutex;
std::map<QString, std::weak_ptr<CubeData>> g_cache;

struct RetainedFile {
    QString key, path;
    qint64 size = 0, time = 0;
    std::shared_ptr<CubeData> data;
    std::size_t bytes = 0;
};
std::vector<RetainedFile> g_retained;

// What the retained files may hold in all: an eighth of what one load may take (512 MiB on a machine of
// 16 GiB or more, a thirty-second of the memory below that). It is memory the open views held a moment ago;
// a file larger than that is never kept.
std::size_t retainedLimit() { return PivotCube::loadMemoryLimit() / 8; }
constexpr std::size_t kRetainedFiles = 8;

QString cacheKey(const QFileInfo& info, const unsigned char* salt, const unsigned char key[32])
{
    unsigned char keyHash[16];
    crypto_generichash(keyHash, sizeof keyHash, key, 32, nullptr, 0);
    return info.canonicalFilePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
        + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(salt), 16).toHex()) + QLatin1Char('|')
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(keyHash), 16).toHex());
}

// Drops the retained files that changed or are gone, so that their memory goes at the next load. Caller holds
// g_cacheMutex.
void dropChangedFiles()
{
    std::erase_if(g_retained, [](const RetainedFile& r) {
        const QFileInfo info(r.path);
        return !info.isFile() || info.size() != r.size || info.lastModified().toMSecsSinceEpoch() != r.time;
    });
}

// Keeps the data of the file just loaded or found first in line, within the bounds. Caller holds g_cacheMutex.
void retain(const QString& sharedKey, const QFileInfo& info, const std::shared_ptr<CubeData>& data)
{
    const QString path = info.canonicalFilePath();
    std::erase_if(g_retained, [&](const RetainedFile& r) { return r.key == sharedKey || r.path == path; });
    const std::size_t bytes = data->memoryBytes();
    const std::size_t limit = retainedLimit();
    if (bytes > limit)
        return;
    g_retained.insert(g_retained.begin(),
                      RetainedFile{sharedKey, path, info.size(), info.lastModified().toMSecsSinceEpoch(), data, bytes});
    std::size_t total = 0, kept = 0;
    for (const RetainedFile& r : g_retained) {
        if (kept == kRetainedFiles || total + r.bytes > limit)
            break;
        total += r.bytes;
        ++kept;
    }
    g_retained.resize(kept);
}

// ---- load stages -----------------------------------------------------------------------------

// The field definitions as the file has them, before they are put into a cube.
struct LoadedDefinition {
    std::vector<FieldDef> fields;
    std::vector<std::pair<int, int>> positions;   // (orientation, position) per field
    std::vector<QStringList> hiddenNames;
    std::vector<QMap<QString, QString>> captionNames;
};

// One property list per field, checked: a measure only in the data area or hidden, a dimension never there.
void readDefinition(Input& r, LoadBudget& budget, LoadedDefinition& out)
{
    const quint32 n = r.u32();
    if (n > kMaxFields)
        throw LoadFailure{Status::Malformed};
    budget.plan(quint64(n) * LoadBudget::kField);
    out.fields.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        const QHash<QString, Value> p = readProperties(r, nullptr);
        FieldDef d;
        const auto val = [&](const char* name) { return p.value(QLatin1String(name)).v; };
        d.name = val("Name").toString();
        d.caption = val("Caption").toString();
        d.varName = val("VarName").toString();
        d.measure = val("Measure").toBool();
        d.orientation = val("Orientation").toInt();
        if (d.orientation < Hidden || d.orientation > PageArea
            || (d.measure ? (d.orientation != DataArea && d.orientation != Hidden) : d.orientation == DataArea))
            throw LoadFailure{Status::Malformed};
        const auto get = [&](const char* name, auto fallback) {
            const QVariant v = val(name);
            return v.isValid() ? v.value<decltype(fallback)>() : fallback;
        };
        d.visible = get("Visible", true);
        d.width = get("Width", 1500);
        d.expanded = get("Expanded", true);
        d.footerVisible = get("GroupFooterVisible", true);
        d.footerCaption = get("GroupFooterCaption", QStringLiteral("Total"));
        d.rankStyle = get("RankStyle", 0);
        d.rankOn = get("RankOn", -1);
        d.sortType = get("SortType", 0);
        d.dataType = get("DataType", d.measure ? 2 : 1);
        d.aggregateFunc = get("AggregateFunc", d.measure ? 0 : -1);
        d.numberFormat = get("NumberFormat", QString());
        d.displayAs = get("DisplayAs", 0);
        d.calculated = get("Calculated", false);
        d.footerType = p.value(QStringLiteral("GroupFooterType")).intMap;
        d.footerExpression = p.value(QStringLiteral("GroupFooterExpression")).textMap;
        out.positions.emplace_back(d.orientation, get("Position", 0));
        out.hiddenNames.push_back(p.value(QStringLiteral("HiddenItems")).list);
        out.captionNames.push_back(p.value(QStringLiteral("ItemCaptions")).textMap);
        out.fields.push_back(std::move(d));
    }
}

// The data another view of the same file holds, or that a closed one left, if it fits these fields; then the
// rest of the file is not read.
std::shared_ptr<CubeData> sharedData(const QString& sharedKey, const QFileInfo& info,
                                     const std::vector<FieldDef>& fields)
{
    std::shared_ptr<CubeData> data;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        dropChangedFiles();
        auto it = g_cache.find(sharedKey);
        if (it != g_cache.end())
            data = it->second.lock();
        if (data)
            retain(sharedKey, info, data);
    }
    if (!data)
        return nullptr;
    if (data->columns.size() != fields.size())
        throw LoadFailure{Status::Malformed};
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (data->columns[i].measure != fields[i].measure)
            throw LoadFailure{Status::Malformed};
    return data;
}

// The item dictionary of each dimension, in code order; an item twice is refused.
std::shared_ptr<CubeData> readDictionaries(Input& r, LoadBudget& budget, const std::vector<FieldDef>& fields)
{
    const quint32 n = r.u32();
    if (n != fields.size())
        throw LoadFailure{Status::Malformed};
    budget.plan(quint64(n) * LoadBudget::kColumn);
    auto data = std::make_shared<CubeData>();
    data->columns.resize(n);
    for (quint32 i = 0; i < n; ++i) {
        Column& c = data->columns[i];
        c.measure = r.u8() == 0;
        if (c.measure != fields[i].measure)
            throw LoadFailure{Status::Malformed};
        if (c.measure)
            continue;
        const quint32 items = r.u32();
        if (items > kMaxCount)
            throw LoadFailure{Status::Malformed};
        budget.plan(quint64(items) * LoadBudget::kItem);
        for (quint32 k = 0; k < items; ++k) {
            DictValue v;
            const quint8 tag = r.u8();
            if (tag > quint8(ValueTag::Bool))
                throw LoadFailure{Status::Malformed};
            v.tag = ValueTag(tag);
            v.num = r.f64();
            v.name = r.text();
            if (c.dict.intern(std::move(v)) != k)
                throw LoadFailure{Status::Malformed};   // duplicate item
        }
    }
    return data;
}

// The code and value arrays of every column; a code without an item is refused.
void readColumns(Input& r, LoadBudget& budget, CubeData& data, int threads)
{
    const quint64 rows = r.u64();
    const quint32 n = r.u32();
    if (rows > kMaxCount || n != data.columns.size())
        throw LoadFailure{Status::Malformed};
    data.rows = std::size_t(rows);
    const std::size_t words = std::size_t((rows + 63) / 64);
    for (quint32 i = 0; i < n; ++i) {
        Column& c = data.columns[i];
        const quint8 kind = r.u8();
        if ((kind == 1) != c.measure || kind > 1)
            throw LoadFailure{Status::Malformed};
        if (!c.measure) {
            const quint8 width = r.u8();
            if (width != 1 && width != 2 && width != 4)
                throw LoadFailure{Status::Malformed};
            budget.plan(rows * width);
            Buffer<std::uint8_t> bytes(std::size_t(rows * width));
            r.array(bytes.data(), bytes.size());
            c.codes.assign(width, std::move(bytes));
            if (!codesInRange(c.codes, c.dict.size(), threads))
                throw LoadFailure{Status::Malformed};
        } else {
            const quint8 enc = r.u8();
            const bool nulls = r.u8();
            const bool nonNumeric = r.u8();
            if (enc != 1 && enc != 2 && enc != 4 && enc != 8)
                throw LoadFailure{Status::Malformed};
            budget.plan(rows * enc);
            Buffer<std::uint8_t> bytes(std::size_t(rows * enc));
            r.array(bytes.data(), bytes.size());
            Buffer<std::uint64_t> nb, xb;
            const auto bitmap = [&](Buffer<std::uint64_t>& bits) {
                budget.plan(quint64(words) * 8);
                bits.resize(words);
                r.array(bits.data(), words * 8);
            };
            if (nulls)
                bitmap(nb);
            if (nonNumeric)
                bitmap(xb);
            c.values.assign(MeasureColumn::Encoding(enc), std::move(bytes), std::move(nb), std::move(xb));
        }
    }
}

void shareData(const QString& sharedKey, const QFileInfo& info, const std::shared_ptr<CubeData>& data)
{
    data->fromFile = true;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache[sharedKey] = data;
    retain(sharedKey, info, data);
    for (auto it = g_cache.begin(); it != g_cache.end();)
        it = it->second.expired() ? g_cache.erase(it) : std::next(it);
}

} // namespace

// ---- save ------------------------------------------------------------------------------------

// What the stages of a save share: the chunk writer, and what the load of the file will plan,
// added up as it is written.
struct CubeFile::SaveTarget {
    Writer& w;
    LoadBudget& tally;
};

void CubeFile::save(PivotCube& cube, const QString& path, bool withData)
{
    if (sodium_init() < 0)
        throw PivotError::fileAccess(QStringLiteral("no cryptography available"));
    const QFileInfo target(path);
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    QByteArray tmpl = dir + "/.lumetra-cube-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);   // exclusive, mode 0600
    if (fd < 0)
        throw PivotError::fileAccess(QString::fromLocal8Bit(std::strerror(errno)));
    try {
        const bool data = withData && cube.m_data;
        unsigned char header[HeaderSize];
        std::memcpy(header, kMagic, 8);
        const quint16 version = kVersion;
        const quint16 flags = (data ? 1 : 0) | kBlocked;
        std::memcpy(header + 8, &version, 2);
        std::memcpy(header + 10, &flags, 2);
        randombytes_buf(header + 12, 16);
        unsigned char key[32];
        deriveKey(key, header + 12, cube.m_password);
        Writer w(fd, header, key, resolveThreads(cube.m_workerThreads));
        sodium_memzero(key, sizeof key);
        writeAll(fd, header, HeaderSize);
        LoadBudget tally(std::numeric_limits<quint64>::max());
        tally.plan(LoadBudget::kStreams);
        SaveTarget out{w, tally};
        saveProperties(cube, out);
        saveDefinition(cube, out);
        if (data) {
            saveDictionaries(*cube.m_data, out);
            saveColumns(*cube.m_data, out);
        }
        w.pad(tally.planned());
        w.u16(End);
        w.u64(0);
        w.finish();
        commitFile(fd, tmpl, target.absoluteFilePath());
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.constData());
        throw;
    }
}

// The header is plain text in front of the chunks.
void CubeFile::writeAll(int fd, const unsigned char* bytes, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            throw PivotError::fileAccess(QString::fromLocal8Bit(std::strerror(errno)));
        done += std::size_t(n);
    }
}

void CubeFile::saveProperties(const PivotCube& cube, SaveTarget& out)
{
    const auto section = [&](quint16 id, const std::function<void(PropertyWriter&)>& fill) {
        PropertyWriter p(out.tally);
        fill(p);
        MemOut m;
        p.writeTo(m);
        out.w.section(id, m);
    };
    section(Settings, [&](PropertyWriter& p) {
#define LUMETRA_SAVE(type, name, def, group) \
    if (QLatin1String(#group) == QLatin1String("Settings")) p.add(QStringLiteral(#name), QVariant::fromValue(cube.m_##name));
        LUMETRA_PIVOT_PROPERTIES(LUMETRA_SAVE)
#undef LUMETRA_SAVE
    });
    section(Look, [&](PropertyWriter& p) {
#define LUMETRA_SAVE(type, name, def, group) \
    if (QLatin1String(#group) == QLatin1String("Look")) p.add(QStringLiteral(#name), QVariant::fromValue(cube.m_##name));
        LUMETRA_PIVOT_PROPERTIES(LUMETRA_SAVE)
#undef LUMETRA_SAVE
#define LUMETRA_SAVE_FONT(name) p.addFont(QStringLiteral(#name), *cube.m_##name);
        LUMETRA_PIVOT_FONTS(LUMETRA_SAVE_FONT)
#undef LUMETRA_SAVE_FONT
    });
    section(Source, [&](PropertyWriter& p) {
#define LUMETRA_SAVE(type, name, def, group) \
    if (QLatin1String(#group) == QLatin1String("Source")) p.add(QStringLiteral(#name), QVariant::fromValue(cube.m_##name));
        LUMETRA_PIVOT_PROPERTIES(LUMETRA_SAVE)
#undef LUMETRA_SAVE
    });
}

// One property list per field.
void CubeFile::saveDefinition(const PivotCube& cube, SaveTarget& out)
{
    MemOut def;
    def.u32(quint32(cube.m_fields.size()));
    out.tally.plan(quint64(cube.m_fields.size()) * LoadBudget::kField);
    for (std::size_t i = 0; i < cube.m_fields.size(); ++i) {
        const FieldDef& d = cube.m_fields[i];
        PropertyWriter p(out.tally);
        p.add(QStringLiteral("Name"), d.name);
        p.add(QStringLiteral("Caption"), d.caption);
        p.add(QStringLiteral("VarName"), d.varName);
        p.add(QStringLiteral("Orientation"), d.orientation);
        p.add(QStringLiteral("Position"), cube.positionOf(int(i)));
        p.add(QStringLiteral("Measure"), d.measure);
        p.add(QStringLiteral("Visible"), d.visible);
        p.add(QStringLiteral("Width"), d.width);
        p.add(QStringLiteral("Expanded"), d.expanded);
        p.add(QStringLiteral("GroupFooterVisible"), d.footerVisible);
        p.add(QStringLiteral("GroupFooterCaption"), d.footerCaption);
        p.add(QStringLiteral("RankStyle"), d.rankStyle);
        p.add(QStringLiteral("RankOn"), d.rankOn);
        p.add(QStringLiteral("SortType"), d.sortType);
        p.add(QStringLiteral("DataType"), d.dataType);
        p.add(QStringLiteral("AggregateFunc"), d.aggregateFunc);
        p.add(QStringLiteral("NumberFormat"), d.numberFormat);
        p.add(QStringLiteral("DisplayAs"), d.displayAs);
        p.add(QStringLiteral("Calculated"), d.calculated);
        p.addIntMap(QStringLiteral("GroupFooterType"), d.footerType);
        p.addTextMap(QStringLiteral("GroupFooterExpression"), d.footerExpression);
        QStringList hidden = d.pendingHidden;
        QMap<QString, QString> captions;
        for (auto it = d.pendingCaptions.begin(); it != d.pendingCaptions.end(); ++it)
            captions.insert(it.key(), it.value());
        if (const Column* c = cube.column(int(i)); c && !c->measure) {
            for (std::uint32_t code = 0; code < c->dict.size(); ++code)
                if (d.isHidden(code))
                    hidden << c->dict.value(code).name;
            for (auto it = d.captions.begin(); it != d.captions.end(); ++it)
                captions.insert(c->dict.value(it.key()).name, it.value());
        }
        p.add(QStringLiteral("HiddenItems"), hidden);
        p.addTextMap(QStringLiteral("ItemCaptions"), captions);
        p.writeTo(def);
    }
    out.w.section(Definition, def);
}

void CubeFile::saveDictionaries(const CubeData& data, SaveTarget& out)
{
    MemOut dict;
    dict.tally = &out.tally;
    dict.u32(quint32(data.columns.size()));
    out.tally.plan(quint64(data.columns.size()) * LoadBudget::kColumn);
    for (const Column& c : data.columns) {
        dict.u8(c.measure ? 0 : 1);
        if (c.measure)
            continue;
        dict.u32(c.dict.size());
        out.tally.plan(quint64(c.dict.size()) * LoadBudget::kItem);
        for (std::uint32_t code = 0; code < c.dict.size(); ++code) {
            const DictValue& v = c.dict.value(code);
            dict.u8(quint8(v.tag));
            dict.f64(v.num);
            dict.text(v.name);
        }
    }
    out.w.section(Dictionaries, dict);
}

// Columns stream straight from the arrays; their length follows from the row count and encodings.
void CubeFile::saveColumns(const CubeData& data, SaveTarget& out)
{
    Writer& w = out.w;
    const std::size_t words = (data.rows + 63) / 64;
    quint64 length = 8 + 4;
    for (const Column& c : data.columns) {
        const quint64 arrays = !c.measure ? data.rows * std::size_t(c.codes.width())
                                          : data.rows * std::size_t(c.values.encoding())
                                                + (c.values.hasNulls() ? words * 8 : 0)
                                                + (c.values.hasNonNumeric() ? words * 8 : 0);
        length += (c.measure ? 4 : 2) + arrays;
        out.tally.plan(arrays);
    }
    w.u16(Columns);
    w.u64(length);
    w.u64(data.rows);
    w.u32(quint32(data.columns.size()));
    const auto bitmap = [&](const Buffer<std::uint64_t>& bits) {
        if (bits.size() >= words) {
            w.array(bits.data(), words * 8);
            return;
        }
        std::vector<std::uint64_t> full(words, 0);
        std::copy_n(bits.begin(), bits.size(), full.begin());
        w.array(full.data(), words * 8);
    };
    for (const Column& c : data.columns) {
        if (!c.measure) {
            w.u8(0);
            w.u8(quint8(c.codes.width()));
            w.array(c.codes.bytes().data(), data.rows * std::size_t(c.codes.width()));
        } else {
            w.u8(1);
            w.u8(quint8(c.values.encoding()));
            w.u8(c.values.hasNulls());
            w.u8(c.values.hasNonNumeric());
            w.array(c.values.bytes().data(), data.rows * std::size_t(c.values.encoding()));
            if (c.values.hasNulls())
                bitmap(c.values.nullBits());
            if (c.values.hasNonNumeric())
                bitmap(c.values.nonNumericBits());
        }
    }
}

// Synced, closed and renamed over the target; the caller removes the temporary file on a throw.
void CubeFile::commitFile(int fd, const QByteArray& temporary, const QString& target)
{
    if (::fsync(fd) != 0)
        throw PivotError::fileAccess(QString::fromLocal8Bit(std::strerror(errno)));
    if (::close(fd) != 0) {
        ::unlink(temporary.constData());
        throw PivotError::fileAccess(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int e = errno;
        ::unlink(temporary.constData());
        throw PivotError::fileAccess(QString::fromLocal8Bit(std::strerror(e)));
    }
}

// ---- load ------------------------------------------------------------------------------------

// Everything a load read, checked, before it is put into the cube.
struct CubeFile::LoadedCube {
    QHash<QString, Value> settings, look, source;
    std::map<QString, LoadedFont> fonts;
    LoadedDefinition definition;
    std::shared_ptr<CubeData> data;
    bool withData = false;
};

namespace {

// The sections in their order, each exactly as long as its header says; unknown ones (padding, or
// sections of a later version) are skipped.
void readSections(Input& r, LoadBudget& budget, bool withData, const QString& sharedKey, const QFileInfo& info,
                  int threads, CubeFile::LoadedCube& out)
{
    int expect = Settings;
    bool cacheHit = false;
    for (bool done = false; !done;) {
        const quint16 id = r.u16();
        const quint64 length = r.u64();
        switch (id) {
        case Settings: case Look: case Source: case Definition: case Dictionaries: case Columns:
            // Known sections come exactly in their order; the data sections only in files with data.
            if (id != expect || (id >= Dictionaries && !withData))
                throw LoadFailure{Status::Malformed};
            expect = id + 1;
            break;
        case End:
            if (expect != (withData ? Columns + 1 : Dictionaries))
                throw LoadFailure{Status::Malformed};
            done = true;
            continue;
        default:
            if (length > kMaxSmallSection)
                throw LoadFailure{Status::Malformed};
            r.skip(length);
            continue;
        }
        const quint64 start = r.consumed();
        if (id == Settings)
            out.settings = readProperties(r, nullptr);
        else if (id == Look)
            out.look = readProperties(r, &out.fonts);
        else if (id == Source)
            out.source = readProperties(r, nullptr);
        else if (id == Definition)
            readDefinition(r, budget, out.definition);
        else if (id == Dictionaries) {
            // Views of one file share its data: on a hit the rest of the file is not read again.
            if ((out.data = sharedData(sharedKey, info, out.definition.fields))) {
                cacheHit = true;
                break;
            }
            out.data = readDictionaries(r, budget, out.definition.fields);
        } else if (id == Columns)
            readColumns(r, budget, *out.data, threads);
        if (r.consumed() - start != length)
            throw LoadFailure{Status::Malformed};
    }
    if (cacheHit)
        return;
    r.finish();
    if (withData && out.data)
        shareData(sharedKey, info, out.data);
}

} // namespace

PivotCube::LoadStatus CubeFile::read(const QString& path, const QString& password, int workerThreads,
                                     LoadedCube& loaded)
{
    if (sodium_init() < 0)
        return Status::Io;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Io;
    unsigned char header[HeaderSize];
    const qint64 got = file.read(reinterpret_cast<char*>(header), HeaderSize);
    if (got < 8 || std::memcmp(header, kMagic, 8) != 0)
        return Status::NotACube;
    if (got < HeaderSize)
        return Status::Truncated;
    quint16 version = 0, flags = 0;
    std::memcpy(&version, header + 8, 2);
    std::memcpy(&flags, header + 10, 2);
    if (version > kVersion)
        return Status::FutureVersion;
    if (version == 0 || (flags & ~quint16(1 | kBlocked)))
        return Status::Malformed;
    loaded.withData = flags & 1;
    unsigned char key[32];
    deriveKey(key, header + 12, password);
    const QFileInfo info(path);
    const QString sharedKey = loaded.withData ? cacheKey(info, header + 12, key) : QString();

    try {
        LoadBudget budget(PivotCube::loadBudget(quint64(file.size())));
        budget.plan(LoadBudget::kStreams);
        const int threads = resolveThreads(workerThreads);
        std::unique_ptr<Input> input;
        if (flags & kBlocked)
            input = std::make_unique<BlockInput>(file, header, key, budget, threads);
        else
            input = std::make_unique<StreamInput>(file, header, key, budget);
        sodium_memzero(key, sizeof key);
        readSections(*input, budget, loaded.withData, sharedKey, info, threads, loaded);
        return Status::Ok;
    } catch (const LoadFailure& f) {
        sodium_memzero(key, sizeof key);
        return f.status;
    } catch (const std::bad_alloc&) {
        sodium_memzero(key, sizeof key);
        // The files kept for a next open give their memory back first.
        releaseRetained();
        return Status::OutOfMemory;
    }
}

PivotCube::LoadStatus CubeFile::load(PivotCube& cube, const QString& path)
{
    LoadedCube loaded;
    const Status status = read(path, cube.m_password, cube.m_workerThreads, loaded);
    if (status != Status::Ok)
        return status;
    try {
        // The whole file is valid: swap the new state in.
        installFields(cube, loaded, loaded.withData);
        installProperties(cube, loaded);
        cube.m_dynamic = !loaded.withData && !cube.m_DCRecordSource.isEmpty();
        return Status::Ok;
    } catch (const LoadFailure& f) {
        return f.status;
    } catch (const std::bad_alloc&) {
        releaseRetained();
        return Status::OutOfMemory;
    }
}

std::shared_ptr<const void> CubeFile::readShared(const QString& path, const QString& password)
{
    LoadedCube loaded;
    try {
        if (read(path, password, 0, loaded) == Status::Ok)
            return loaded.data;
    } catch (...) {
        // The load that follows reads the file again and says what is wrong with it.
    }
    return nullptr;
}

void CubeFile::releaseRetained()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_retained.clear();
}

std::size_t CubeFile::retainedBytes()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    std::size_t total = 0;
    for (const RetainedFile& r : g_retained)
        total += r.bytes;
    return total;
}

// The fields in their areas by position, the data, and each field's hidden items and item captions
// by name: kept as names where the field has no dictionary (yet).
void CubeFile::installFields(PivotCube& cube, LoadedCube& loaded, bool withData)
{
    LoadedDefinition& def = loaded.definition;
    cube.m_fields = std::move(def.fields);
    for (auto& a : cube.m_areas)
        a.clear();
    for (int o = Hidden; o <= PageArea; ++o) {
        std::vector<std::pair<int, int>> order;
        for (std::size_t i = 0; i < cube.m_fields.size(); ++i)
            if (cube.m_fields[i].orientation == o)
                order.emplace_back(def.positions[i].second, int(i));
        std::stable_sort(order.begin(), order.end());
        for (const auto& [pos, id] : order)
            cube.m_areas[o].push_back(id);
    }
    cube.m_data = withData ? loaded.data : nullptr;
    for (std::size_t i = 0; i < cube.m_fields.size(); ++i) {
        FieldDef& d = cube.m_fields[i];
        const Column* c = cube.column(int(i));
        if (!c || c->measure) {
            d.pendingHidden = def.hiddenNames[i];
            for (auto it = def.captionNames[i].begin(); it != def.captionNames[i].end(); ++it)
                d.pendingCaptions.insert(it.key(), it.value());
            continue;
        }
        for (const QString& name : def.hiddenNames[i]) {
            const qint64 code = c->dict.find(name);
            if (code < 0)
                continue;
            if (d.hidden.size() < c->dict.size())
                d.hidden.resize(c->dict.size(), 0);
            if (!d.hidden[std::size_t(code)]) {
                d.hidden[std::size_t(code)] = 1;
                ++d.hiddenCount;
            }
        }
        for (auto it = def.captionNames[i].begin(); it != def.captionNames[i].end(); ++it) {
            const qint64 code = c->dict.find(it.key());
            if (code >= 0)
                d.captions.insert(std::uint32_t(code), it.value());
        }
    }
}

// Every property from its section, its default where the file has none; every font likewise.
void CubeFile::installProperties(PivotCube& cube, const LoadedCube& loaded)
{
#define LUMETRA_LOAD(type, name, def, group)                                                          \
    {                                                                                                  \
        const QHash<QString, Value>& src = QLatin1String(#group) == QLatin1String("Settings") ? loaded.settings \
            : QLatin1String(#group) == QLatin1String("Look")                                   ? loaded.look     \
                                                                                                : loaded.source;  \
        const auto it = src.constFind(QStringLiteral(#name));                                           \
        cube.m_##name = it == src.constEnd() ? type(def) : it->v.value<type>();                         \
    }
    LUMETRA_PIVOT_PROPERTIES(LUMETRA_LOAD)
#undef LUMETRA_LOAD
#define LUMETRA_LOAD_FONT(prop)                                   \
    {                                                             \
        auto f = QSharedPointer<PivotFont>::create();             \
        const auto it = loaded.fonts.find(QStringLiteral(#prop)); \
        if (it != loaded.fonts.end()) {                           \
            f->setName(it->second.family);                        \
            f->setSize(it->second.size);                          \
            f->setBold(it->second.bold);                          \
            f->setItalic(it->second.italic);                      \
            f->setUnderline(it->second.underline);                \
            f->setStrikethrough(it->second.strike);               \
        }                                                         \
        cube.set##prop(f);                                        \
    }
    LUMETRA_PIVOT_FONTS(LUMETRA_LOAD_FONT)
#undef LUMETRA_LOAD_FONT
}

} // namespace pivot

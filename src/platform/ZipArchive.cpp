#include "platform/ZipArchive.h"

#include "platform/WinZipAes.h"
#include "platform/ZipAesWriter.h"
#include "platform/ZipEntryWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <optional>

namespace platform {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, FileCloser>;

bool isAesEntry(const zip_stat_t& st)
{
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
           (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
            st.encryption_method == ZIP_EM_AES_256);
}

int aesKeyLength(const zip_stat_t& st)
{
    return st.encryption_method == ZIP_EM_AES_128 ? 16 : st.encryption_method == ZIP_EM_AES_192 ? 24 : 32;
}

constexpr int kChunk = 1 << 16;

// An entry of the archive being unpacked; key is its AES keys' place among the salts (-1: not AES).
struct Entry {
    zip_uint64_t index;
    QString name;
    zip_stat_t stat;
    int key = -1;
    QByteArray check;
};

// Up to n bytes of a stream, fewer at its end.
QByteArray readUpTo(zip_file_t* file, qsizetype n)
{
    QByteArray out(n, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < n) {
        const zip_int64_t r = zip_fread(file, out.data() + got, zip_uint64_t(n - got));
        if (r <= 0)
            break;
        got += qsizetype(r);
    }
    out.truncate(got);
    return out;
}

// The bytes of an AES entry's raw data around its cipher text: its salt and password check before, its
// authentication code after.
int aesFraming(const zip_stat_t& st)
{
    return WinZipAes::saltLength(aesKeyLength(st)) + WinZipAes::CheckLength + WinZipAes::MacLength;
}

// The salt and password check that open an AES entry's raw data, which listEntries found long enough to hold them.
bool readAesHead(zip_t* zip, Entry& e, WinZipAes::Salt* salt)
{
    const int keyLength = aesKeyLength(e.stat);
    const int saltLength = WinZipAes::saltLength(keyLength);
    const int head = saltLength + WinZipAes::CheckLength;
    ZipFileHandle raw(zip_fopen_index(zip, e.index, ZIP_FL_ENCRYPTED));
    const QByteArray bytes = raw ? readUpTo(raw.get(), head) : QByteArray();
    if (bytes.size() != head)
        return false;
    *salt = {bytes.left(saltLength), keyLength};
    e.check = bytes.mid(saltLength);
    return true;
}

// Decrypts, checks and writes an AES entry from its raw data. Every data block is authenticated
// as it is decrypted; the code at its end decides.
int writeAesEntry(zip_t* zip, const Entry& e, const WinZipAes::Keys& keys, ZipEntryWriter& writer, QByteArray& buffer)
{
    ZipFileHandle raw(zip_fopen_index(zip, e.index, ZIP_FL_ENCRYPTED));
    if (!raw)
        return ZipArchive::ReadFailed;
    const qint64 head = WinZipAes::saltLength(aesKeyLength(e.stat)) + WinZipAes::CheckLength;
    const qint64 cipherEnd = qint64(e.stat.comp_size) - WinZipAes::MacLength;
    WinZipAes::Cipher cipher(keys);
    QByteArray mac;
    qint64 position = 0;
    for (;;) {
        // libzip may end a raw stream with a CRC complaint of its own; the length read decides.
        const zip_int64_t n = zip_fread(raw.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n <= 0)
            break;
        char* p = buffer.data();
        qint64 left = n;
        const qint64 skip = std::clamp<qint64>(head - position, 0, left);
        p += skip;
        left -= skip;
        position += skip;
        const qint64 text = std::clamp<qint64>(cipherEnd - position, 0, left);
        if (text > 0) {
            cipher.decrypt(p, text);
            if (const int r = writer.put(p, text); r != ZipArchive::Ok)
                return r;
        }
        p += text;
        left -= text;
        position += text + left;
        mac.append(p, left);
        if (mac.size() > WinZipAes::MacLength)
            return ZipArchive::ReadFailed;
    }
    if (position != qint64(e.stat.comp_size) || !cipher.authenticates(mac))
        return ZipArchive::ReadFailed;
    return writer.finish();
}

// Writes an entry libzip decodes itself: a plain one, or one of the older zip encryption.
int writeOtherEntry(zip_t* zip, const Entry& e, ZipEntryWriter& writer, QByteArray& buffer)
{
    ZipFileHandle in(zip_fopen_index(zip, e.index, 0));
    if (!in) {
        const int ze = zip_error_code_zip(zip_get_error(zip));
        return ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD ? ZipArchive::WrongPassword : ZipArchive::ReadFailed;
    }
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n == 0)
            break;
        if (n < 0) {
            const int ze = zip_error_code_zip(zip_file_get_error(in.get()));
            return ze == ZIP_ER_WRONGPASSWD ? ZipArchive::WrongPassword : ZipArchive::ReadFailed;
        }
        if (const int r = writer.put(buffer.constData(), n); r != ZipArchive::Ok)
            return r;
    }
    return writer.finish();
}

// How many threads derive keys: the machine's cores, at most eight.
int keyThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

// True when a file of a name of our own can be created in folder.
bool folderTakesFiles(const QDir& folder)
{
    QTemporaryFile probe(folder.filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}

int resultForOpenError(int zipError)
{
    switch (zipError) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        return ZipArchive::NotAnArchive;
    default:
        return ZipArchive::CannotOpen;
    }
}

// Why an unpack stops; none goes on.
struct Refusal {
    int result;
    ZipArchive::Cause cause;
};
using Step = std::optional<Refusal>;

// Every entry's name, kind and declared sizes, against the limits.
Step listEntries(zip_t* zip, const QString& zipPath, const ZipArchive::Limits& limits, QList<Entry>* entries, qint64* total)
{
    using Cause = ZipArchive::Cause;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > limits.maxEntries)
        return Refusal{ZipArchive::UnsafeEntry, Cause::Damaged};
    QSet<QString> seen;
    const zip_uint64_t ratio = zip_uint64_t(qMax<qint64>(limits.maxRatio, 1));
    const auto expandsTooMuch = [&](zip_uint64_t size, zip_uint64_t packed) { return (size + ratio - 1) / ratio > packed; };
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return Refusal{ZipArchive::NotAnArchive, Cause::Damaged};
        const QString name = QString::fromUtf8(st.name);
        // A dot-file would unpack hidden from the listings that empty and pack the folder.
        if (!ZipArchive::isBareFileName(name) || name.startsWith(QLatin1Char('.')) || seen.contains(name))
            return Refusal{ZipArchive::UnsafeEntry, Cause::Damaged};
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &system, &attributes) != 0)
            return Refusal{ZipArchive::NotAnArchive, Cause::Damaged};
        const mode_t kind = system == ZIP_OPSYS_UNIX ? (attributes >> 16) & S_IFMT : 0;
        // Only plain files: no link or device of Unix, no DOS directory attribute.
        if ((kind != 0 && kind != S_IFREG) || (attributes & 0x10))
            return Refusal{ZipArchive::UnsafeEntry, Cause::Damaged};
        // An AES entry is decoded here: stored or deflated, as the program writes them.
        const bool aes = isAesEntry(st);
        if ((limits.encryptedOnly && !aes) ||
            (aes && (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))))
            return Refusal{ZipArchive::UnsafeEntry, Cause::Damaged};
        // An AES entry too short to hold its salt, check and code is damage, whatever it says it unpacks to: told
        // before its ratio is.
        if (aes && (!(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size < zip_uint64_t(aesFraming(st))))
            return Refusal{ZipArchive::ReadFailed, Cause::Damaged};
        *total += qint64(st.size);
        if (st.size > zip_uint64_t(limits.maxTotalBytes) || *total > limits.maxTotalBytes)
            return Refusal{ZipArchive::UnsafeEntry, Cause::OverLimits};
        if (qint64(st.size) > limits.ratioFloorBytes && (!(st.valid & ZIP_STAT_COMP_SIZE) || expandsTooMuch(st.size, st.comp_size)))
            return Refusal{ZipArchive::UnsafeEntry, Cause::OverLimits};
        seen.insert(name);
        entries->append({zip_uint64_t(i), name, st, -1, {}});
    }
    // The sizes the entries declare, against what the archive's own size allows them.
    if (*total > limits.ratioFloorBytes && expandsTooMuch(zip_uint64_t(*total), zip_uint64_t(QFileInfo(zipPath).size())))
        return Refusal{ZipArchive::UnsafeEntry, Cause::OverLimits};
    return std::nullopt;
}

// The keys of every AES entry: each distinct salt's derived once, all at the same time on several
// threads, and the password checked against each entry's check.
Step deriveKeys(zip_t* zip, const QByteArray& secret, ZipArchive::Progress* progress, QList<Entry>* entries,
                QList<WinZipAes::Keys>* keys)
{
    QList<WinZipAes::Salt> salts;
    QHash<QByteArray, int> keyOf;
    for (Entry& e : *entries) {
        WinZipAes::Salt salt;
        if (!isAesEntry(e.stat))
            continue;
        if (!readAesHead(zip, e, &salt))
            return Refusal{ZipArchive::ReadFailed, ZipArchive::Cause::Damaged};
        const QByteArray id = char(salt.keyLength) + salt.bytes;
        e.key = keyOf.value(id, int(salts.size()));
        if (e.key == salts.size()) {
            keyOf.insert(id, e.key);
            salts << salt;
        }
    }
    if (progress)
        progress->total = qint64(salts.size() + entries->size());
    *keys = WinZipAes::deriveAll(secret, salts, keyThreads(), [progress] {
        if (progress)
            ++progress->done;
    });
    for (const Entry& e : std::as_const(*entries))
        if (e.key >= 0 && keys->at(e.key).check != e.check)
            return Refusal{ZipArchive::WrongPassword, ZipArchive::Cause::Damaged};
    return std::nullopt;
}

// Writes every entry into target; a failure removes what was written.
Step writeEntries(zip_t* zip, const QList<Entry>& entries, const QList<WinZipAes::Keys>& keys, const QDir& target,
                  ZipArchive::Progress* progress)
{
    using Cause = ZipArchive::Cause;
    QStringList written;
    const auto fail = [&](int result, Cause c) {
        for (const QString& path : written)
            QFile::remove(path);
        return Refusal{result, c};
    };
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (const Entry& e : entries) {
        const QString path = target.filePath(e.name);
        QFile out(path);
        // NewOnly refuses an existing file or link under that name instead of writing through it;
        // unbuffered, a failed write still tells why. Where the folder takes other files, the file
        // system refused the name itself (too long, not in its encoding, a twin in its case).
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return folderTakesFiles(target) ? fail(ZipArchive::UnsafeEntry, Cause::Damaged) : fail(ZipArchive::WriteFailed, Cause::CannotWrite);
        written << path;
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ZipEntryWriter writer(out, e.stat, e.key >= 0 && e.stat.comp_method == ZIP_CM_DEFLATE);
        const int r = e.key >= 0 ? writeAesEntry(zip, e, keys.at(e.key), writer, buffer) : writeOtherEntry(zip, e, writer, buffer);
        if (r != ZipArchive::Ok)
            return fail(r, r == ZipArchive::WriteFailed ? writer.writeCause() : Cause::Damaged);
        out.close();
        if (progress)
            ++progress->done;
    }
    return std::nullopt;
}

} // namespace

bool ZipArchive::isBareFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

int ZipArchive::pack(const QString& zipPath, const QStringList& files, const QString& password, Progress* progress)
{
    return ZipAesWriter::write(zipPath, files, password, keyThreads(), progress);
}

int ZipArchive::unpack(const QString& zipPath, const QString& folder, const QString& password)
{
    return unpack(zipPath, folder, password, Limits{});
}

int ZipArchive::unpack(const QString& zipPath, const QString& folder, const QString& password, const Limits& limits,
                       Cause* cause, Progress* progress)
{
    const Refusal refusal = [&]() -> Refusal {
        if (!QFileInfo(zipPath).isFile())
            return {CannotOpen, Cause::Damaged};
        int error = 0;
        ZipHandle zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!zip)
            return {resultForOpenError(error), Cause::Damaged};
        const QByteArray secret = password.toUtf8();
        zip_set_default_password(zip.get(), secret.constData());
        // Every entry is checked before anything is written.
        QList<Entry> entries;
        qint64 total = 0;
        if (const Step refused = listEntries(zip.get(), zipPath, limits, &entries, &total))
            return *refused;
        const QDir target(folder);
        if (!target.exists())
            return {WriteFailed, Cause::CannotWrite};
        const QStorageInfo disk(target.absolutePath());
        if (disk.isValid() && total > disk.bytesAvailable() - limits.freeSpaceMarginBytes)
            return {UnsafeEntry, Cause::NoSpace};
        QList<WinZipAes::Keys> keys;
        if (const Step refused = deriveKeys(zip.get(), secret, progress, &entries, &keys))
            return *refused;
        return writeEntries(zip.get(), entries, keys, target, progress).value_or(Refusal{Ok, Cause::None});
    }();
    if (cause)
        *cause = refusal.cause;
    return refusal.result;
}

QString ZipArchive::describe(int result)
{
    switch (result) {
    case Ok: return QStringLiteral("Success.");
    case CannotOpen: return QStringLiteral("A file could not be opened.");
    case NotAnArchive: return QStringLiteral("The file is not a valid package archive.");
    case WrongPassword: return QStringLiteral("The package password does not match.");
    case UnsafeEntry: return QStringLiteral("The package holds entries that are not plain files, or is too large.");
    case ReadFailed: return QStringLiteral("The package is damaged.");
    case WriteFailed: return QStringLiteral("The file could not be written.");
    default: return QStringLiteral("Unknown error %1.").arg(result);
    }
}

} // namespace platform

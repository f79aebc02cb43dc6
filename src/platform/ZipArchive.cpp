#include "platform/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>

#include <memory>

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

// Checks the WinZip AES authentication code of an entry over its raw encrypted bytes:
// salt, 2-byte password check, cipher text, 10-byte HMAC-SHA1 of the cipher text, with keys
// from PBKDF2-HMAC-SHA1 (1000 rounds) of the password and salt.
bool aesAuthenticates(zip_t* zip, zip_uint64_t index, const zip_stat_t& st, const QByteArray& password)
{
    const int keyLength = st.encryption_method == ZIP_EM_AES_128 ? 16 : st.encryption_method == ZIP_EM_AES_192 ? 24 : 32;
    const int saltLength = keyLength / 2;
    constexpr int kCheckLength = 2, kMacLength = 10;
    if (!(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size < static_cast<zip_uint64_t>(saltLength + kCheckLength + kMacLength))
        return false;
    std::unique_ptr<zip_file_t, FileCloser> raw(zip_fopen_index(zip, index, ZIP_FL_ENCRYPTED));
    if (!raw)
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    QByteArray header, tail;
    std::unique_ptr<QMessageAuthenticationCode> mac;
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(raw.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (n <= 0)
            break; // the raw stream may end with the same spurious CRC complaint; the length decides
        total += static_cast<zip_uint64_t>(n);
        QByteArray chunk = buffer.left(static_cast<qsizetype>(n));
        if (!mac) {
            header += chunk;
            if (header.size() < saltLength + kCheckLength)
                continue;
            const QByteArray keys = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, password,
                                                                      header.left(saltLength), 1000, 2 * keyLength + kCheckLength);
            if (keys.mid(2 * keyLength) != header.mid(saltLength, kCheckLength))
                return false;
            mac = std::make_unique<QMessageAuthenticationCode>(QCryptographicHash::Sha1, keys.mid(keyLength, keyLength));
            chunk = header.mid(saltLength + kCheckLength);
        }
        tail += chunk;
        if (tail.size() > kMacLength) {
            mac->addData(tail.constData(), tail.size() - kMacLength);
            tail = tail.right(kMacLength);
        }
    }
    return mac && total == st.comp_size && tail.size() == kMacLength && mac->result().left(kMacLength) == tail;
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

int ZipArchive::pack(const QString& zipPath, const QStringList& files, const QString& password)
{
    int error = 0;
    ZipHandle zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        return WriteFailed;
    const QByteArray secret = password.toUtf8();
    QSet<QString> names;
    for (const QString& path : files) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!info.isFile() || !info.isReadable() || names.contains(name))
            return CannotOpen;
        names.insert(name);
        // The file is read when the archive is written, in chunks, not now and not whole.
        zip_source_t* source = zip_source_file(zip.get(), QFile::encodeName(path).constData(), 0, 0);
        if (!source)
            return CannotOpen;
        const zip_int64_t index = zip_file_add(zip.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return WriteFailed;
        }
        const bool cube = info.suffix().compare(QLatin1String("cub"), Qt::CaseInsensitive) == 0;
        if (zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), cube ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_encryption(zip.get(), static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, secret.constData()) != 0)
            return WriteFailed;
    }
    if (zip_close(zip.get()) != 0)
        return WriteFailed;
    zip.release(); // closed
    return Ok;
}

int ZipArchive::unpack(const QString& zipPath, const QString& folder, const QString& password)
{
    return unpack(zipPath, folder, password, Limits{});
}

int ZipArchive::unpack(const QString& zipPath, const QString& folder, const QString& password, const Limits& limits,
                       Cause* cause)
{
    Cause why = Cause::None;
    const auto refuse = [&](int result, Cause c) {
        why = c;
        return result;
    };
    const int result = [&]() -> int {
        if (!QFileInfo(zipPath).isFile())
            return refuse(CannotOpen, Cause::Damaged);
        int error = 0;
        ZipHandle zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!zip)
            return refuse(resultForOpenError(error), Cause::Damaged);
        const QByteArray secret = password.toUtf8();
        zip_set_default_password(zip.get(), secret.constData());

        // Every entry is checked before anything is written.
        const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
        if (count < 0 || count > limits.maxEntries)
            return refuse(UnsafeEntry, Cause::Damaged);
        struct Entry {
            zip_uint64_t index;
            QString name;
            zip_uint64_t size;
            bool aesWithoutCrc;
            zip_stat_t stat;
        };
        QList<Entry> entries;
        QSet<QString> seen;
        qint64 total = 0;
        const zip_uint64_t ratio = zip_uint64_t(qMax<qint64>(limits.maxRatio, 1));
        const auto expandsTooMuch = [&](zip_uint64_t size, zip_uint64_t packed) {
            return (size + ratio - 1) / ratio > packed;
        };
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
                !(st.valid & ZIP_STAT_SIZE))
                return refuse(NotAnArchive, Cause::Damaged);
            const QString name = QString::fromUtf8(st.name);
            // A dot-file would unpack hidden from the listings that empty and pack the folder.
            if (!isBareFileName(name) || name.startsWith(QLatin1Char('.')) || seen.contains(name))
                return refuse(UnsafeEntry, Cause::Damaged);
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(zip.get(), static_cast<zip_uint64_t>(i), 0, &system, &attributes) != 0)
                return refuse(NotAnArchive, Cause::Damaged);
            if (system == ZIP_OPSYS_UNIX) {
                const mode_t kind = (attributes >> 16) & S_IFMT;
                if (kind != 0 && kind != S_IFREG)
                    return refuse(UnsafeEntry, Cause::Damaged);
            }
            if (attributes & 0x10) // the DOS directory attribute
                return refuse(UnsafeEntry, Cause::Damaged);
            if (limits.encryptedOnly && !isAesEntry(st))
                return refuse(UnsafeEntry, Cause::Damaged);
            total += static_cast<qint64>(st.size);
            if (st.size > static_cast<zip_uint64_t>(limits.maxTotalBytes) || total > limits.maxTotalBytes)
                return refuse(UnsafeEntry, Cause::OverLimits);
            if (static_cast<qint64>(st.size) > limits.ratioFloorBytes &&
                (!(st.valid & ZIP_STAT_COMP_SIZE) || expandsTooMuch(st.size, st.comp_size)))
                return refuse(UnsafeEntry, Cause::OverLimits);
            seen.insert(name);
            entries.append({static_cast<zip_uint64_t>(i), name, st.size,
                            isAesEntry(st) && (st.valid & ZIP_STAT_CRC) && st.crc == 0, st});
        }
        // The sizes the entries declare, against what the archive's own size allows them.
        if (total > limits.ratioFloorBytes && expandsTooMuch(zip_uint64_t(total), zip_uint64_t(QFileInfo(zipPath).size())))
            return refuse(UnsafeEntry, Cause::OverLimits);

        QDir target(folder);
        if (!target.exists())
            return refuse(WriteFailed, Cause::CannotWrite);
        QStorageInfo disk(target.absolutePath());
        if (disk.isValid() && total > disk.bytesAvailable() - limits.freeSpaceMarginBytes)
            return refuse(UnsafeEntry, Cause::NoSpace);
        QStringList written;
        auto fail = [&](int result, Cause c) {
            for (const QString& path : written)
                QFile::remove(path);
            return refuse(result, c);
        };
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (const Entry& e : entries) {
            ZipFileHandle in(zip_fopen_index(zip.get(), e.index, 0));
            if (!in) {
                const int ze = zip_error_code_zip(zip_get_error(zip.get()));
                return fail(ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD ? WrongPassword : ReadFailed, Cause::Damaged);
            }
            const QString path = target.filePath(e.name);
            QFile out(path);
            // NewOnly refuses an existing file or link under that name instead of writing through it;
            // unbuffered, a failed write still tells why. Where the folder takes other files, the file
            // system refused the name itself (too long, not in its encoding, a twin in its case).
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                return folderTakesFiles(target) ? fail(UnsafeEntry, Cause::Damaged) : fail(WriteFailed, Cause::CannotWrite);
            written << path;
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            zip_uint64_t done = 0;
            for (;;) {
                const zip_int64_t n = zip_fread(in.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
                if (n == 0)
                    break;
                if (n < 0) {
                    // libzip 1.7 checks the CRC field also on WinZip AE-2 entries, where it is 0 by
                    // design, and reports a failed authentication code with the same error: accept
                    // the entry only when its authentication code checks out.
                    const int ze = zip_error_code_zip(zip_file_get_error(in.get()));
                    if (ze == ZIP_ER_CRC && e.aesWithoutCrc && done == e.size) {
                        if (!aesAuthenticates(zip.get(), e.index, e.stat, secret))
                            return fail(ReadFailed, Cause::Damaged);
                        break;
                    }
                    return fail(ze == ZIP_ER_WRONGPASSWD ? WrongPassword : ReadFailed, Cause::Damaged);
                }
                done += static_cast<zip_uint64_t>(n);
                if (done > e.size)
                    return fail(UnsafeEntry, Cause::Damaged);
                if (out.write(buffer.constData(), n) != n)
                    return fail(WriteFailed, errno == ENOSPC || errno == EDQUOT ? Cause::NoSpace : Cause::CannotWrite);
            }
            if (done != e.size)
                return fail(ReadFailed, Cause::Damaged);
            out.close();
        }
        return Ok;
    }();
    if (cause)
        *cause = why;
    return result;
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

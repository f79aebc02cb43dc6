#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace platform {

// Password-protected zip archives with flat entries, as packages are: pack a list of files
// under their bare names, each entry AES-256 encrypted under a salt of its own (cube files stored,
// the rest deflated; ZipAesWriter); unpack every entry into a folder. Both stream through the files,
// never holding one whole in memory, and both derive the keys of every salt at the same time on
// several threads before any entry's data. Unpacking decodes AES entries itself (WinZipAes), each
// entry authenticated, the keys of every distinct salt derived once. Unpacking refuses, before it writes anything, an archive whose entries are not bare
// file names (folders, "..", drives, absolute paths, names beginning with ".", symlinks, directory
// entries, duplicates), whose sizes pass the limits or the free space of the target's file system,
// or whose entries expand far beyond what any real file compresses to; on any failure it removes
// what it wrote.
class ZipArchive {
public:
    enum Result : int {
        Ok = 0,
        CannotOpen = 1,     // missing or unreadable archive, or a file to pack that cannot be read
        NotAnArchive = 2,   // not a zip archive, or a damaged one
        WrongPassword = 3,
        UnsafeEntry = 4,    // entry name, kind or size refused
        ReadFailed = 5,     // an entry's data is damaged
        WriteFailed = 6,    // the archive or an unpacked file could not be written
    };

    // What an unpack that failed ran into, for the message that names it.
    enum class Cause {
        None,
        Damaged,      // not an archive, a wrong password, damaged data, entries no package holds,
                      // names the target's file system refuses
        OverLimits,   // above maxTotalBytes or maxRatio
        NoSpace,      // the target's file system has not room enough
        CannotWrite,  // the target folder cannot be written
    };

    struct Limits {
        qint64 maxTotalBytes = qint64(8) << 30;
        int maxEntries = 10000;
        // Every entry, and the archive as a whole, larger than ratioFloorBytes may expand at most
        // maxRatio times its packed size.
        qint64 maxRatio = 200;
        qint64 ratioFloorBytes = 0;
        // Space the unpacked entries must leave free on the target's file system.
        qint64 freeSpaceMarginBytes = qint64(256) << 20;
        // Every entry must be AES-encrypted (packages are; a plain entry was put in by someone else).
        bool encryptedOnly = false;
    };

    // How far a pack or an unpack has come, for another thread to read while it runs: work done of the
    // total (each distinct salt's keys, then each entry written, or for a pack each MiB of each file).
    // total is 0 until the entries are known.
    struct Progress {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };

    // Writes the archive at zipPath (replacing a file there) from files, each under its bare name.
    static int pack(const QString& zipPath, const QStringList& files, const QString& password, Progress* progress = nullptr);
    static int unpack(const QString& zipPath, const QString& folder, const QString& password);
    static int unpack(const QString& zipPath, const QString& folder, const QString& password, const Limits& limits,
                      Cause* cause = nullptr, Progress* progress = nullptr);

    // A short English text for a result code.
    static QString describe(int result);
    // True for a name that unpacks as a plain file directly inside the target folder.
    static bool isBareFileName(const QString& name);
};

} // namespace platform

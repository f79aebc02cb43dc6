#pragma once

#include "platform/ZipArchive.h"

#include <QString>
#include <QStringList>

namespace platform {

// Writes the archive of a package: every file under its bare name as a WinZip AES-256 entry with a salt of its
// own (AE-2: its authentication code guards it, its CRC is left 0), cube files stored and the rest deflated, all
// in Zip64 form (sizes and offsets in 64 bits, which every tool that reads AES entries reads). The keys of all the
// salts are derived first, at the same time on several threads, as unpacking derives them; then each file streams
// through, read, deflated and encrypted a block at a time, and its header is completed once its sizes are known.
class ZipAesWriter {
public:
    // Writes the archive at zipPath, replacing a file there; a ZipArchive result. A failure leaves no file at
    // zipPath. progress, when given, counts the work: each key, then each MiB of each file (at least one a file).
    static int write(const QString& zipPath, const QStringList& files, const QString& password, int threads,
                     ZipArchive::Progress* progress = nullptr);
};

} // namespace platform

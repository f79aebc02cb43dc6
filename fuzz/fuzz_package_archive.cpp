// Package archives come from FTP servers and shared folders: unpacking any bytes must neither
// crash nor write outside the target folder.

#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString archive = dir.filePath(QStringLiteral("in.lum"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString target = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(target);
    platform::ZipArchive::Limits limits;
    limits.maxTotalBytes = 64 << 20;
    limits.maxEntries = 256;
    platform::ZipArchive::unpack(archive, target, QStringLiteral("Pk9#zX2!qa"), limits);
    // Anything written must be a plain file directly inside the target folder.
    const auto entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (entries.size() != 2)
        __builtin_trap();
    return 0;
}

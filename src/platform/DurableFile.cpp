/*
 * Puts a finished file in another's place in an order that survives a crash: its content is
 * flushed first, then it is renamed.
 */
#include "platform/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool DurableFile::sync(const QString& path)
{
    int fd = -1;
    do {
        // A signal may interrupt the open, hence the retry; fsync needs no write access, and a
        // folder opens only for reading.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool DurableFile::replace(const QString& written, const QString& target)
{
    if (!sync(written))
        return false;
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The rename itself lives in the folder's entries.
    sync(QFileInfo(target).absolutePath());
    return true;
}

} // namespace platform

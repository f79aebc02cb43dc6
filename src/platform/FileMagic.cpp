#include "platform/FileMagic.h"

#include <QFile>
#include <QScopeGuard>

#include <magic.h>

namespace platform {

QString FileMagic::mimeType(const QString& path)
{
    // A cookie of its own each time: the library's state is not shared between threads.
    magic_t cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_SYMLINK | MAGIC_ERROR);
    if (!cookie)
        return QString();
    const auto close = qScopeGuard([cookie] { magic_close(cookie); });
    if (magic_load(cookie, nullptr) != 0)
        return QString();
    const char* type = magic_file(cookie, QFile::encodeName(path).constData());
    return type ? QString::fromUtf8(type) : QString();
}

} // namespace platform

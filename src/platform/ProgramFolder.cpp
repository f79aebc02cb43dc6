#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString ProgramFolder::path()
{
    const QString home = qEnvironmentVariable("LUMETRA_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QCoreApplication::applicationDirPath();
}

QString ProgramFolder::filePath(const QString& name)
{
    return QDir(path()).filePath(name);
}

} // namespace platform

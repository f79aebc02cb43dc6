/*
 * Works out the program folder anew on each call and resolves file names and settings against it,
 * so a change of LUMETRA_HOME or of the settings file shows at the next call.
 */
#include "platform/ProgramFolder.h"

#include "platform/IniFile.h"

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

QString ProgramFolder::setting(const QString& key)
{
    return IniFile(filePath(QLatin1String(SettingsFile))).read(QLatin1String(SettingsSection), key);
}

} // namespace platform

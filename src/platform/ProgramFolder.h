#pragma once

#include <QString>

namespace platform {

// The program folder: the folder of the executable, or LUMETRA_HOME when it is set (tests and
// portable installs). Settings, secrets, Temp and the repository template live there.
class ProgramFolder {
public:
    // The settings file of the program folder and the one section that holds its keys.
    static constexpr char SettingsFile[] = "Lumetra.ini";
    static constexpr char SettingsSection[] = "Lumetra Dorodado Zarodoriruzo";

    static QString path();
    static QString filePath(const QString& name);
    // The value of a key of the settings file; "" when the file or the key is missing.
    static QString setting(const QString& key);
};

} // namespace platform

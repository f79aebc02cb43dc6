#pragma once

#include <QString>

namespace platform {

// The program folder: the folder of the executable, or LUMETRA_HOME when it is set (tests and
// portable installs). Settings, secrets, Temp and the repository template live there.
class ProgramFolder {
public:
    static QString path();
    static QString filePath(const QString& name);
};

} // namespace platform

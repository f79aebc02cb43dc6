#pragma once

#include <QString>

namespace testing_support {

// A path below the source tree (for example "resources/repository.sql").
QString sourcePath(const QString& relative);

// A path below the build folder (for example "screenshots").
QString buildPath(const QString& relative);

// The program folder that the build installed (cmake/ProgramFolder.cmake): the program, its libraries and every
// file it reads beside itself. LUMETRA_INSTALLED_FOLDER names another installation instead.
QString installedProgramFolder();

} // namespace testing_support

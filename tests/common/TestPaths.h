#pragma once

#include <QString>

namespace testing_support {

// A path below the source tree (for example "resources/repository.sql").
QString sourcePath(const QString& relative);

// A path below the build folder (for example "dist/Repository.dat" or "screenshots").
QString buildPath(const QString& relative);

} // namespace testing_support

#pragma once

#include <QString>

namespace testing_support {

// The program folder that LUMETRA_HOME points at for this test process: a fresh copy of the one the build installed,
// without the program's binaries.
QString programFolder();

} // namespace testing_support

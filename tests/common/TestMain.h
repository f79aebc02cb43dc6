#pragma once

#include <QString>

namespace testing_support {

// The fresh program folder that LUMETRA_HOME points at for this test process.
QString programFolder();

} // namespace testing_support

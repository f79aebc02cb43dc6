#include "common/TestMain.h"

#include "common/ChildProcess.h"
#include "platform/CNumbers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_home;
}

namespace testing_support {
QString programFolder() { return g_home ? g_home->path() : qEnvironmentVariable("LUMETRA_HOME"); }
} // namespace testing_support

int main(int argc, char** argv)
{
    // Widgets render for real but off screen, so tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A child started by a test (common/ChildProcess.h) works in its parent's program folder.
    if (testing_support::isChild()) {
        QApplication app(argc, argv);
        platform::CNumbers::adopt();
        return testing_support::runChildRoutine();
    }
    g_home = std::make_unique<QTemporaryDir>();
    if (!g_home->isValid())
        return 2;
    qputenv("LUMETRA_HOME", g_home->path().toUtf8());

    // As the program does: the user's locale for everything but the numbers of the C library.
    QApplication app(argc, argv);
    platform::CNumbers::adopt();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    g_home.reset();
    return rc;
}

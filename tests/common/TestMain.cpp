#include "common/TestMain.h"

#include "common/ChildProcess.h"
#include "common/TestPaths.h"
#include "platform/CNumbers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {
std::unique_ptr<QTemporaryDir> g_home;

// Copies a program folder with the modes of its files and folders, but for the program's binaries (its executable
// files): the tests run the program's code themselves. Links are left out.
bool copyProgramFolder(const QString& from, const QString& to)
{
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink() || (entry.isFile() && entry.isExecutable()))
            continue;
        const bool copied = entry.isDir() ? QDir().mkdir(target) && copyProgramFolder(entry.filePath(), target)
                                          : QFile::copy(entry.filePath(), target);
        if (!copied || !QFile::setPermissions(target, entry.permissions())) {
            std::fprintf(stderr, "test main: %s cannot be copied to %s\n", qPrintable(entry.filePath()), qPrintable(target));
            return false;
        }
    }
    return true;
}

// ctest runs a suite's cases in one process. Each case starts from the program folder as the suite's set-up left it
// (SetUpTestSuite) on the folder the build installed, whatever the cases before it wrote there (settings, the system
// database), as it would in a process of its own.
class FreshProgramFolder : public ::testing::EmptyTestEventListener {
public:
    explicit FreshProgramFolder(QString installed)
        : m_installed(std::move(installed))
    {
    }

private:
    void OnTestSuiteStart(const ::testing::TestSuite&) override
    {
        layOut(m_installed);
        m_suiteSetUp.reset();
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (m_suiteSetUp) {
            layOut(m_suiteSetUp->path());
            return;
        }
        m_suiteSetUp = std::make_unique<QTemporaryDir>();
        if (!m_suiteSetUp->isValid() || !copyProgramFolder(g_home->path(), m_suiteSetUp->path()))
            failed(m_suiteSetUp->path());
    }

    static void layOut(const QString& from)
    {
        QDir home(g_home->path());
        if (!home.removeRecursively() || !QDir().mkpath(home.path()) || !copyProgramFolder(from, home.path()))
            failed(home.path());
    }

    [[noreturn]] static void failed(const QString& path)
    {
        std::fprintf(stderr, "test main: the program folder cannot be laid out at %s\n", qPrintable(path));
        std::abort();
    }

    QString m_installed;
    std::unique_ptr<QTemporaryDir> m_suiteSetUp;
};
} // namespace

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
    // Each test binary works in a copy of the program folder that the build installed.
    const QString installed = testing_support::installedProgramFolder();
    if (!QFileInfo(installed).isDir()) {
        std::fprintf(stderr, "test main: no program folder at %s: scripts/build.sh installs it\n", qPrintable(installed));
        return 2;
    }
    g_home = std::make_unique<QTemporaryDir>();
    if (!g_home->isValid() || !copyProgramFolder(installed, g_home->path()))
        return 2;
    qputenv("LUMETRA_HOME", g_home->path().toUtf8());

    // As the program does: the user's locale for everything but the numbers of the C library.
    QApplication app(argc, argv);
    platform::CNumbers::adopt();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramFolder(installed));
    const int rc = RUN_ALL_TESTS();
    g_home.reset();
    return rc;
}

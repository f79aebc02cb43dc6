/*
 * Exercises the making and emptying of the Local Folder and Temp on a real file system.
 * CriarPastas makes both folders and raises an error when it can't; LimparPastaTemporaria also
 * makes them, ignores that error and then deletes what may go from Temp. The fixture points
 * modSistema::PastaLocal into the program folder and starts without either folder, so a test that
 * needs files in Temp calls CriarPastas first.
 */
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    // A failed ASSERT here leaves only this helper; the calling test goes on with its failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = testing_support::programFolder();
        // Set again before every test, because the setting is shared and one of the tests points
        // it at a path that cannot be made.
        modSistema::PastaLocal = QDir(m_home).filePath(QStringLiteral("Repository/"));
        // These tests make the Local Folder and Temp themselves: the installed ones go first.
        for (const QString& folder : {modSistema::PastaLocal, temp()})
            QDir(folder).removeRecursively();
    }
    QString temp(const QString& name = QString()) const
    {
        return name.isEmpty() ? modSistema::PastaTemporaria() : QDir(modSistema::PastaTemporaria()).filePath(name);
    }
    QStringList left() const
    {
        // Hidden brings in dot files and System brings in pipes; without them the lists below
        // could not show that such entries stay.
        return QDir(temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString m_home;
};

TEST_F(TempFolder, CreatesMissingFoldersWithTempForTheOwnerOnly)
{
    ASSERT_FALSE(QFileInfo::exists(temp()));
    modSistema::LimparPastaTemporaria();
    EXPECT_TRUE(QFileInfo(modSistema::PastaLocal).isDir());
    EXPECT_TRUE(QFileInfo(temp()).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temp()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions; folders made with a usual
    // umask of 022 would give 0755 here.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolder, DeletesRegularFilesOnlyAndGoesOnPastAFailure)
{
    modSistema::CriarPastas();
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath(QStringLiteral("kept.txt"));
    touch(target);
    for (const char* name : {"a.cub", "b.dat", "c.png", "Repository.dat", ".hidden"})
        touch(temp(QString::fromUtf8(name)));
    ASSERT_TRUE(QDir(temp()).mkdir(QStringLiteral("sub")));
    touch(temp(QStringLiteral("sub/inner.txt")));
    // The link points to a file outside Temp, so the test can tell a link left alone from one
    // followed to its target.
    ASSERT_TRUE(QFile::link(target, temp(QStringLiteral("link.txt"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp(QStringLiteral("pipe"))).constData(), 0600), 0);

    // "b.dat" cannot be deleted (in use); the files after it still go.
    QStringList tried;
    // The callback stands in for the deletion and its result tells whether the file went; false
    // for "b.dat" leaves that file in place.
    modSistema::LimparPastaTemporaria([&tried](const QString& path) {
        tried.append(QFileInfo(path).fileName());
        return tried.last() == QLatin1String("b.dat") ? false : QFile::remove(path);
    });
    // Files are offered in name order by character code, so the capital R comes before a. "c.png"
    // after the refused "b.dat" shows that the loop went on; the hidden file, link, pipe and
    // folder are not offered at all.
    EXPECT_EQ(tried, (QStringList{QStringLiteral("Repository.dat"), QStringLiteral("a.cub"), QStringLiteral("b.dat"),
                                  QStringLiteral("c.png")}));
    EXPECT_EQ(left(), (QStringList{QStringLiteral(".hidden"), QStringLiteral("b.dat"), QStringLiteral("link.txt"),
                                   QStringLiteral("pipe"), QStringLiteral("sub")}));
    EXPECT_TRUE(QFileInfo::exists(temp(QStringLiteral("sub/inner.txt"))));
    EXPECT_TRUE(QFileInfo::exists(target));

    // The real deletion empties what is left of the regular files.
    modSistema::LimparPastaTemporaria();
    EXPECT_EQ(left(), (QStringList{QStringLiteral(".hidden"), QStringLiteral("link.txt"), QStringLiteral("pipe"),
                                   QStringLiteral("sub")}));
}

TEST_F(TempFolder, FoldersOfOpensThatWereKilledGoWithTheFiles)
{
    modSistema::CriarPastas();
    // The prefix is what marks a folder for removal with its contents; "sub", made below without
    // it, must stay.
    const QString aberta = temp(modSistema::PrefixoPastaAbertura + QStringLiteral("Xy12Ab"));
    ASSERT_TRUE(QDir().mkpath(aberta + QStringLiteral("/dentro")));
    touch(aberta + QStringLiteral("/Repository.dat"));
    touch(aberta + QStringLiteral("/dentro/1.cub"));
    QTemporaryDir outside;
    const QString alheia = QDir(outside.path()).filePath(QStringLiteral("alheia"));
    ASSERT_TRUE(QDir().mkpath(alheia));
    touch(QDir(alheia).filePath(QStringLiteral("kept.txt")));
    // The link carries the prefix too but leads to a folder outside: a removal that went by name
    // alone could empty that folder.
    ASSERT_TRUE(QFile::link(alheia, temp(modSistema::PrefixoPastaAbertura + QStringLiteral("link"))));
    ASSERT_TRUE(QDir(temp()).mkdir(QStringLiteral("sub")));
    touch(temp(QStringLiteral("a.cub")));

    modSistema::LimparPastaTemporaria();
    EXPECT_EQ(left(), (QStringList{modSistema::PrefixoPastaAbertura + QStringLiteral("link"), QStringLiteral("sub")}));
    EXPECT_TRUE(QFileInfo::exists(QDir(alheia).filePath(QStringLiteral("kept.txt"))));
}

TEST_F(TempFolder, ABadLocalFolderStillLeavesTempReadyAndEmptied)
{
    modSistema::CriarPastas();
    touch(temp(QStringLiteral("old.cub")));
    // Two levels are missing, so making only the last one fails; the process number keeps the name
    // from matching a real folder.
    modSistema::PastaLocal = QStringLiteral("/nonexistent-parent-%1/Repository/").arg(::getpid());
    try {
        modSistema::CriarPastas();
        ADD_FAILURE() << "no error for a missing parent";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::RuntimeError::PathNotFound);
    }
    modSistema::LimparPastaTemporaria(); // ignores the error
    EXPECT_TRUE(left().isEmpty());

    // With Temp gone as well, the call must make it although the Local Folder still fails.
    QDir(temp()).removeRecursively();
    modSistema::LimparPastaTemporaria();
    EXPECT_TRUE(QFileInfo(temp()).isDir());
}

TEST_F(TempFolder, AFileInThePlaceOfAFolderIsAnAccessError)
{
    // A plain file takes the name, so the folder cannot be made, and the error differs from the
    // one for a missing parent.
    touch(QDir(m_home).filePath(QStringLiteral("Temp")));
    try {
        modSistema::CriarPastas();
        ADD_FAILURE() << "no error for a file named Temp";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::RuntimeError::PathFileAccessError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("Temp")));
    }
    EXPECT_TRUE(QFileInfo(modSistema::PastaLocal).isDir()); // made before Temp
}

} // namespace

// The program folder that the build installed (cmake/ProgramFolder.cmake) against what the program reads there,
// by the names the program uses and through its own routines on this test's copy of the folder. installed_xvfb.sh
// runs these checks on a fresh installation too, and starts the program from it.

#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "refresh/modBancoSistema.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"
#include "shell/frmInicio.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kSkins = QStringLiteral("Skins/");
const QString kTemplate = QStringLiteral("Repository.dat");
const QString kDefaultSettings = QStringLiteral("Lumetra.ini.default");
const QString kDemo = QStringLiteral("Repository/Demo.lum");

QString installed(const QString& name) { return QDir(testing_support::installedProgramFolder()).filePath(name); }

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tests below the first work in this test binary's copy of the installed folder (tests/common/TestMain.cpp).
class InstalledFolderCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        modSistema::Idioma = 1;
        modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
        modSistema::CarregarSegredos();
    }
    void TearDown() override
    {
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        qApp->setStyleSheet(QString());
    }
    platform::ScriptedServices services;
};

} // namespace

TEST(InstalledFolder, HoldsWhatTheProgramReadsThere)
{
    const QString skin = platform::IniFile(installed(modSistema::ArquivoIni)).read(modSistema::Secao, QStringLiteral("Skin"));
    EXPECT_FALSE(skin.isEmpty());
    enum Kind { File, Binary, Folder };
    const struct {
        QString name;
        Kind kind;
        unsigned mode; // 0: any
    } entries[] = {
        {QStringLiteral("Lumetra"), Binary, 0},
        {QStringLiteral("libQuadrix.so"), Binary, 0},
        {modSistema::ArquivoIni, File, 0},
        {kDefaultSettings, File, 0},
        {modSistema::ArquivoSegredos, File, 0600},
        {kSkins + skin, File, 0},
        {frmInicio::AjudaPortugues, File, 0},
        {frmInicio::AjudaIngles, File, 0},
        {modSistema::PastaTemp, Folder, 0700},
        {kTemplate, File, 0},
        {modBancoSistema::ArquivoBancoSistema, File, 0},
        {QStringLiteral("Repository/Chinook.sqlite"), File, 0},
        {QStringLiteral("Repository/Chinook-LICENSE.md"), File, 0},
        {kDemo, File, 0},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        const QFileInfo info(installed(e.name));
        ASSERT_TRUE(e.kind == Folder ? info.isDir() : info.isFile());
        EXPECT_EQ(info.isExecutable(), e.kind != File);
        if (e.kind == File) {
            EXPECT_GT(info.size(), 0);
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(info.filePath()).constData(), &st), 0);
        if (e.mode != 0) {
            EXPECT_EQ(st.st_mode & 0777, e.mode);
        }
    }
    // What a fresh Lumetra.ini holds, beside the one its user changes.
    EXPECT_EQ(contents(installed(kDefaultSettings)), contents(testing_support::sourcePath(QStringLiteral("resources/Lumetra.ini"))));
}

// The build's own folder has no user: the files an installation keeps for its user there follow resources/ at every
// build, so that the tests, which copy it, never start from settings or a system database of an earlier tree.
// (Not an InstalledFolder check: installed_xvfb.sh changes those files in an installation of its own.)
TEST(BuildProgramFolder, FollowsResourcesAtEveryBuild)
{
    const QString folder = testing_support::buildPath(QStringLiteral("dist"));
    const struct {
        QString installed;
        QString source;
    } files[] = {
        {modSistema::ArquivoIni, testing_support::sourcePath(QStringLiteral("resources/Lumetra.ini"))},
        {modBancoSistema::ArquivoBancoSistema, testing_support::buildPath(QStringLiteral("databases/Lumetra.dat"))},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.installed.toStdString());
        const QByteArray source = contents(f.source);
        ASSERT_FALSE(source.isEmpty());
        EXPECT_EQ(contents(QDir(folder).filePath(f.installed)), source);
    }
}

TEST_F(InstalledFolderCopy, TheProgramStartsThereInItsSkin)
{
    ASSERT_EQ(modSistema::Main([]() -> QWidget* { return nullptr; }), modSistema::ResultadoInicio::Executando);
    EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());
    for (QWidget* splash : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmSplash")))
        delete splash;

    const frmPrincipal janela;
    const QByteArray skin = contents(platform::ProgramFolder::filePath(kSkins + modSistema::ConfigSkin));
    EXPECT_FALSE(skin.isEmpty());
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skin));
}

TEST_F(InstalledFolderCopy, NewPackagesStartFromItsTemplate)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());
    EXPECT_FALSE(clsPaineis::instance().ObterNome(1).isEmpty());
}

TEST_F(InstalledFolderCopy, ItsSystemDatabaseAndTheDemoPackageOpen)
{
    EXPECT_NO_THROW(modBancoSistema::AbrirBancoSistema()->close());
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(platform::ProgramFolder::filePath(kDemo)));
    EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());
    QStringList paineis;
    for (auto rs = clsPaineis::instance().Listar(); !rs->isEOF(); rs->MoveNext())
        paineis << rs->value(QStringLiteral("Nome")).toString();
    EXPECT_TRUE(paineis.contains(QStringLiteral("Visão geral de vendas"))) << paineis.join(QLatin1Char(',')).toStdString();
}

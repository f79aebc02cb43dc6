/*
 * Tests the program's start, modSistema::Main, from reading the settings and secrets to the splash
 * handing over to the main window. A test creates a ScriptedServices, which records message boxes
 * and the exit code, and then a ProgramFolder, which prepares the folder and resets the
 * program-wide values. Only then does it call Main and check the outcome, the boxes, the files
 * left and the splash. Main returns while the splash is still up, so tests of the hand-over pump
 * events until the main window's factory has run. Cases about locks and killed runs use child
 * processes, because they need another process that holds something or dies.
 */
#include "common/ChildProcess.h"
#include "common/TestMain.h"
#include "pivot/PivotCube.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/UserFile.h"
#include "shell/frmSplash.h"
#include "shell/modSistema.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using modSistema::ResultadoInicio;

namespace {

// The lengths matter as well as the names: a value of another length ends the start with a
// message, so changing one here breaks the tests. SenhaCubo, for instance, has 12 characters and
// is checked for that size.
const QByteArray kSecrets = "SenhaBancoSistema=0123456789\n"
                            "SenhaRepositorio=0123456789abc\n"
                            "SenhaPacote=abcdefghij\n"
                            "SenhaCubo=abcdefghijkl\n"
                            "ChaveTextoConexao=abcdefghijklmn\n";

// The language argument is a whole line with its own line end, such as "Language=2\r\n", so that
// an empty argument leaves the key out altogether. Tests also pass further keys through it, after
// the language line.
QByteArray iniWith(const QByteArray& language, const QByteArray& localFolder)
{
    return "[Lumetra Dorodado Zarodoriruzo]\r\nSkin=Office.cjstyles\r\n" + language + "Local Folder=" + localFolder
           + "\r\nFTP User=ana\r\nFTP Server=ftp.example.org\r\n";
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // The assertion needs a function returning void, and on failure it leaves only this helper;
    // the calling test carries on. The file is closed when f goes out of scope, so the data is
    // there before the caller starts the program.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that can't be opened and an empty one both give an empty array, so compare the result
    // with content that is not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another process that tries the program folder's lock: ends with 0 when it took it, 1 when the lock is
// held. With "dies", it ends at once holding the lock, as a program that crashed would.
const testing_support::ChildRoutine tentarTrava("tentarTrava", [](const QStringList& argumentos) {
    QLockFile trava(argumentos.value(0));
    // With 0, age alone never makes a lock stale; a lock whose owning process is gone can still be
    // taken over.
    trava.setStaleLockTime(0);
    if (!trava.tryLock(0))
        return 1;
    // _exit skips destructors, so the QLockFile doesn't remove its file and the lock stays behind.
    // The normal return below runs the destructor, which releases it.
    if (argumentos.value(1) == QLatin1String("dies"))
        ::_exit(0);
    return 0;
});

// A start of the program that then writes a file beside the target given, and is killed half-way: it says "k" once
// its temporary file is there.
const testing_support::ChildRoutine gravarAteSerMorto("gravarAteSerMorto", [](const QStringList& argumentos) {
    platform::ScriptedServices services;
    if (modSistema::Main([]() -> QWidget* { return nullptr; }) != ResultadoInicio::Executando)
        return 1;
    platform::UserFile arquivo(argumentos.value(0));
    // The flush pushes the 7 bytes out of the buffer before the parent hears "k", so the parent
    // can't kill the child while the data is still only in memory.
    if (!arquivo.isOpen() || arquivo.file().write("partial") != 7 || !arquivo.file().flush())
        return 1;
    (void)!::write(STDOUT_FILENO, "k", 1);
    // Never returning keeps the UserFile's destructor from running, so what the parent finds
    // afterwards is what an interrupted write leaves.
    for (;;)
        ::pause();
});

// The cast relies on the kind name "frmSplash" being used for frmSplash windows alone. The result
// is a separate list, so a caller can delete the windows while going through it.
QList<frmSplash*> splashes()
{
    QList<frmSplash*> out;
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmSplash")))
        out.append(static_cast<frmSplash*>(w));
    return out;
}

// A program folder of its own for one start, with the secrets in place; the folder is what
// LUMETRA_HOME names while it lives. Each start begins from the program-wide values' initial state.
class ProgramFolder {
public:
    // Passing nullopt as ini writes no settings file, which differs from writing an empty one.
    // Create this before calling Main, since Main works in the folder the environment names at
    // that moment. Idioma and PastaLocal are reset because they outlive a start, and a test run
    // earlier in the same process would otherwise leave its values here.
    explicit ProgramFolder(std::optional<QByteArray> ini, bool secrets = true)
    {
        qputenv("LUMETRA_HOME", m_dir.path().toUtf8());
        if (ini)
            writeFile(file(QStringLiteral("Lumetra.ini")), *ini);
        if (secrets)
            writeFile(file(QStringLiteral("Lumetra.secrets")), kSecrets);
        modSistema::Idioma = 1;
        modSistema::PastaLocal.clear();
    }
    ~ProgramFolder()
    {
        // A splash left over would be counted by the next case. This runs before m_dir removes the
        // folder, because members are destroyed after the destructor's body. Tests declare their
        // ScriptedServices before the ProgramFolder, so the services still exist while the
        // splashes are deleted.
        for (frmSplash* s : splashes())
            delete s;
        qputenv("LUMETRA_HOME", testing_support::programFolder().toUtf8());
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Serves tests that look only at the start itself: they never process events long enough for the
// splash to ask for a main window.
QWidget* noMainWindow() { return nullptr; }

TEST(StartUp, SettingsAndFoldersOutcomes)
{
    // The process number keeps the name from matching an existing folder. Since the parent doesn't
    // exist either, creating the Repository folder must fail.
    const QString missing = QStringLiteral("/nonexistent-parent-%1/Repository/").arg(::getpid());
    // A language that isn't a number ends the start with error 13, whereas a number other than
    // those known is accepted and leaves Idioma at the 1 set by ProgramFolder: 3 and -1 both give
    // 1. The last case expects the title "Error 76" rather than "Erro 76", which shows that the
    // language is already in force when the folders are made.
    const struct {
        const char* name;
        std::optional<QByteArray> ini;
        ResultadoInicio outcome;
        const char* boxText;  // contained in the one box shown, or nullptr for none
        const char* boxTitle;
        int boxIcon;
        int language;
    } cases[] = {
        {"no settings file", std::nullopt, ResultadoInicio::EncerradoAposMensagem,
         "O arquivo de configuração 'Lumetra.ini' não pôde ser encontrado.", "Atenção", platform::vbExclamation, 1},
        {"empty language", iniWith("Language=\r\n", "LOCAL"), ResultadoInicio::EncerradoAposMensagem,
         "Type mismatch", "Erro 13", platform::vbCritical, 1},
        {"language not a number", iniWith("Language=abc\r\n", "LOCAL"), ResultadoInicio::EncerradoAposMensagem,
         "Type mismatch", "Erro 13", platform::vbCritical, 1},
        {"language absent", iniWith("", "LOCAL"), ResultadoInicio::EncerradoAposMensagem, "Type mismatch", "Erro 13",
         platform::vbCritical, 1},
        {"language 3", iniWith("Language=3\r\n", "LOCAL"), ResultadoInicio::Executando, nullptr, nullptr, 0, 1},
        {"language -1", iniWith("Language=-1\r\n", "LOCAL"), ResultadoInicio::Executando, nullptr, nullptr, 0, 1},
        {"language 2", iniWith("Language=2\r\n", "LOCAL"), ResultadoInicio::Executando, nullptr, nullptr, 0, 2},
        {"local folder under a missing parent", iniWith("Language=2\r\n", missing.toUtf8()),
         ResultadoInicio::EncerradoAposMensagem, "Path not found", "Error 76", platform::vbCritical, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedServices services;
        // Large enough to avoid the small-screen hint, which would add a box and upset the counts
        // below.
        services.screen = QSize(1920, 1080);
        // A copy, because the case is const and the placeholder "LOCAL" is replaced by a real
        // folder. The replacement is case-sensitive, so the key "Local Folder" is left alone.
        std::optional<QByteArray> ini = c.ini;
        QTemporaryDir local;
        if (ini)
            ini->replace("LOCAL", local.path().toUtf8());
        ProgramFolder folder(ini);

        EXPECT_EQ(modSistema::Main(noMainWindow), c.outcome);
        EXPECT_EQ(modSistema::Idioma, c.language);
        const auto boxes = services.requestsOf(QStringLiteral("messageBox"));
        if (c.boxText) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.boxText))) << boxes[0].text.toStdString();
            EXPECT_EQ(boxes[0].title, QString::fromUtf8(c.boxTitle));
            // The mask keeps the part of the style that holds the icon and drops the buttons and
            // other flags.
            EXPECT_EQ(boxes[0].style & 0x70, c.boxIcon);
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
        const bool running = c.outcome == ResultadoInicio::Executando;
        EXPECT_EQ(splashes().size(), running ? 1 : 0);
        // Temp is there after a start that goes on, and a start that ended must not leave one
        // behind.
        EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("Temp"))).isDir(), running);
        if (ini) { // the language is never written back; a set Local Folder neither
            EXPECT_EQ(readFile(folder.file(QStringLiteral("Lumetra.ini"))), *ini);
        }
        if (!running) { // the program ended: its lock is gone with it
            EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Lumetra.lock"))));
        }
    }
}

TEST(StartUp, EmptyLocalFolderBecomesRepositoryInTheProgramFolderAndIsWrittenBack)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
    // The trailing slash is part of the expected value, both in PastaLocal and in the line written
    // back to the settings file.
    const QString expected = folder.path() + QStringLiteral("/Repository/");
    EXPECT_EQ(modSistema::PastaLocal, expected);
    EXPECT_TRUE(readFile(folder.file(QStringLiteral("Lumetra.ini"))).contains("Local Folder=" + expected.toUtf8() + "\r\n"));
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(modSistema::ConfigSkin, QStringLiteral("Office.cjstyles"));
    EXPECT_EQ(modSistema::ConfigServidorFTP, QStringLiteral("ftp.example.org"));
    EXPECT_EQ(modSistema::SenhaCubo.size(), 12);
    // kSecrets has no entry of this name, and the start still succeeds: this value may be missing,
    // unlike SenhaCubo.
    EXPECT_TRUE(modSistema::SenhaDesenvolvedor.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.file(QStringLiteral("Temp"))).constData(), &st), 0);
    // The mask drops the file type and leaves the permission bits; 0700 gives the owner full
    // access and nobody else any.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(services.requests.isEmpty());
}

TEST(StartUp, TempLeftByAKilledRunIsEmptiedAndMadeTheOwnersOnly)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    const QString temp = folder.file(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // Set explicitly because the mode mkpath gives depends on the umask. With 0755 others can read
    // and enter the folder, so the check for 0700 below shows that the start tightens an existing
    // folder and not just a new one.
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0755), 0);
    writeFile(QDir(temp).filePath(QStringLiteral("Repository.dat")), "unpacked by the run that was killed");
    writeFile(QDir(temp).filePath(QStringLiteral("3.cub")), "cube");
    ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(StartUp, WhatAKilledOpenLeftInTempGoes)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    // Unlike the loose files of the test before, this is a subfolder with a file in it, so it goes
    // only if the start removes it together with its contents. The name is the program's prefix
    // plus an arbitrary ending.
    const QString aberta = QDir(folder.file(QStringLiteral("Temp"))).filePath(modSistema::PrefixoPastaAbertura + "k9Zq2w");
    ASSERT_TRUE(QDir().mkpath(aberta));
    writeFile(QDir(aberta).filePath(QStringLiteral("Repository.dat")), "unpacked by the open that was killed");
    ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
    EXPECT_FALSE(QFileInfo::exists(aberta));
}

// A write killed half-way (a Save of a package) leaves its temporary file beside its target; the next start removes
// it, and nothing else there.
TEST(StartUp, WhatAKilledWriteLeftBesideItsTargetGoes)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    // Outside the program folder, so clearing Temp can't account for the leftover disappearing.
    QTemporaryDir saidas;
    const QString alvo = QDir(saidas.path()).filePath(QStringLiteral("vendas.lum"));
    writeFile(alvo, "package");
    // Named much like a temporary file of the target, but not made by the program. It must
    // survive, so the start can't simply delete whatever matches the target's name followed by an
    // ending in ".tmp".
    writeFile(alvo + QStringLiteral(".notas.tmp"), "the user's");
    const auto filho = testing_support::startChild(QStringLiteral("gravarAteSerMorto"), {alvo});
    // waitForReadyRead returns false on a timeout or when the child has ended, so the loop can't
    // hang; the assertion below then fails for lack of the "k".
    while (filho->bytesAvailable() == 0 && filho->waitForReadyRead(120000)) {
    }
    ASSERT_EQ(filho->readAllStandardOutput(), QByteArray("k"));
    filho->kill();
    // The child must be gone before the next start. While it lives it holds the program folder's
    // lock, and Main would end with EncerradoSemMensagem instead of removing anything.
    ASSERT_TRUE(filho->waitForFinished(60000));
    // The target, the user's file and the child's temporary file. This proves there is something
    // to remove before the start is judged on removing it.
    ASSERT_EQ(QDir(saidas.path()).entryList(QDir::Files).size(), 3);

    ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
    EXPECT_EQ(QDir(saidas.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("vendas.lum"), QStringLiteral("vendas.lum.notas.tmp")}));
    // The target still has its old content, since the half-done write went to the temporary file
    // beside it.
    EXPECT_EQ(readFile(alvo), QByteArray("package"));
    EXPECT_FALSE(QFileInfo::exists(folder.file(modSistema::ArquivoGravacoes)));
    // The journal setting belongs to the class and outlives this test, whereas the folder holding
    // the journal is deleted with ProgramFolder.
    platform::UserFile::useJournal(QString());
}

TEST(StartUp, TheCubeLoadLimitsComeFromTheSettingsFile)
{
    // The limits are static, so they would carry over into other tests. Restoring them in a
    // destructor also covers a failed assertion that leaves the test early.
    struct Restore {
        ~Restore()
        {
            pivot::PivotCube::setLoadMemoryLimit(0);
            pivot::PivotCube::setLoadExpansion(0, 0);
        }
    } restore;
    // The setting is in megabytes and the limit in bytes: 512 becomes 512 << 20 = 536870912. A
    // missing key, a negative number and a word all lead to the defaults, with 64 for the ratio.
    const struct {
        const char* name;
        QByteArray keys;
        std::size_t limit;   // 0: the engine's default
        std::size_t ratio;
    } cases[] = {
        {"set", "Cube Memory Limit MB=512\r\nCube Ratio Limit=16\r\n", std::size_t(512) << 20, 16},
        {"absent", "", 0, 64},
        {"not positive numbers", "Cube Memory Limit MB=-5\r\nCube Ratio Limit=muito\r\n", 0, 64},
    };
    // Setting 0 first makes sure that the value read next is the engine's default and not a limit
    // set by an earlier test.
    pivot::PivotCube::setLoadMemoryLimit(0);
    const std::size_t byDefault = pivot::PivotCube::loadMemoryLimit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedServices services;
        ProgramFolder folder(iniWith("Language=1\r\n" + c.keys, ""));
        // Values that no case expects. If Main left the limits untouched when the keys are
        // missing, 1 and 3 would remain and the checks would fail.
        pivot::PivotCube::setLoadMemoryLimit(1);
        pivot::PivotCube::setLoadExpansion(3, 0);
        ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
        EXPECT_EQ(pivot::PivotCube::loadMemoryLimit(), c.limit ? c.limit : byDefault);
        EXPECT_EQ(pivot::PivotCube::loadExpansionRatio(), c.ratio);
    }
}

TEST(StartUp, SecretsMissingOrIncompleteEndWithAClearMessage)
{
    // The wrong value has 14 characters where 10 are expected. The replacements work on copies, so
    // kSecrets itself stays intact for the other tests.
    const struct {
        const char* name;
        std::optional<QByteArray> secrets;
        const char* mentions;
    } cases[] = {
        {"no file", std::nullopt, "Lumetra.secrets"},
        {"one missing", QByteArray(kSecrets).replace("SenhaCubo=abcdefghijkl\n", ""), "SenhaCubo"},
        {"wrong length", QByteArray(kSecrets).replace("SenhaPacote=abcdefghij", "SenhaPacote=TOPSECRETVALUE"),
         "SenhaPacote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedServices services;
        // The false keeps the folder from writing the complete secrets, so that the case decides
        // what is there, if anything.
        ProgramFolder folder(iniWith("Language=1\r\n", ""), false);
        if (c.secrets)
            writeFile(folder.file(QStringLiteral("Lumetra.secrets")), *c.secrets);
        EXPECT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::EncerradoAposMensagem);
        const auto boxes = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.mentions))) << boxes[0].text.toStdString();
        // The message may name the entry at fault but must not show its value; the wrong-length
        // case plants this text to detect that.
        EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("TOPSECRET")));
        EXPECT_TRUE(boxes[0].title.startsWith(QStringLiteral("Erro ")));
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Temp"))));
    }
}

TEST(StartUp, SmallScreenGivesAHintAndStartUpGoesOn)
{
    // Both dimensions count, and 1024x768 itself is enough: 1280x720 gets the hint for its height
    // alone and 1023x768 for its width alone, by one pixel.
    const struct {
        QSize screen;
        bool hint;
    } cases[] = {
        {{1280, 720}, true}, {{1023, 768}, true}, {{800, 600}, true}, {{1024, 768}, false}, {{1920, 1080}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width());
        platform::ScriptedServices services;
        services.screen = c.screen;
        ProgramFolder folder(iniWith("Language=1\r\n", ""));
        EXPECT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
        const auto boxes = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(boxes.size(), c.hint ? 1 : 0);
        if (c.hint) {
            EXPECT_EQ(boxes[0].text, QStringLiteral("Para uma melhor visualização é recomendável uma resolução de "
                                                    "1024x768 pixels com fontes pequenas ou uma resolução maior para "
                                                    "executar o 'Lumetra Dorodado Zarodoriruzo'."));
            EXPECT_EQ(boxes[0].title, QStringLiteral("Sugestão"));
            EXPECT_EQ(boxes[0].style & 0x70, platform::vbExclamation);
        }
        EXPECT_EQ(splashes().size(), 1);
    }
}

TEST(StartUp, ProgramFolderAtTheRootEndsSilently)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    // Replaces the folder that ProgramFolder has just set; its destructor puts the suite's folder
    // back, so nothing needs undoing here.
    qputenv("LUMETRA_HOME", "/");
    // Compared before and after instead of expecting no file, because the machine may already have
    // one there. What counts is that this start neither adds nor removes it.
    const bool lockBefore = QFileInfo::exists(QStringLiteral("/Lumetra.lock"));
    EXPECT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::EncerradoSemMensagem);
    EXPECT_TRUE(services.requests.isEmpty());
    EXPECT_TRUE(splashes().isEmpty());
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Lumetra.lock")), lockBefore);
}

TEST(StartUp, SecondStartInTheSameFolderEndsAtOnceAndTheFirstRunsOn)
{
    platform::ScriptedServices services;
    services.screen = QSize(800, 600); // the second start must not get as far as the hint
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
    ASSERT_EQ(splashes().size(), 1);
    // A QPointer turns null if the window is deleted, so the checks after the second start can
    // tell whether it took the first one's splash away.
    QPointer<frmSplash> first = splashes().first();

    EXPECT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::EncerradoSemMensagem);
    EXPECT_EQ(services.requestsOf(QStringLiteral("messageBox")).size(), 1); // the first start's hint only
    EXPECT_EQ(splashes().size(), 1);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->tmrSplash()->isActive());

    // Another process sees the folder taken as well.
    EXPECT_EQ(testing_support::runChild(QStringLiteral("tentarTrava"), {folder.file(QStringLiteral("Lumetra.lock"))}), 1);
}

TEST(StartUp, LockLeftByADeadProcessDoesNotBlock)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    // A result of 0 means the child did get the lock before dying with it.
    ASSERT_EQ(testing_support::runChild(QStringLiteral("tentarTrava"),
                                        {folder.file(QStringLiteral("Lumetra.lock")), QStringLiteral("dies")}),
              0);
    // Without the leftover file the start below would succeed trivially and prove nothing about
    // dead owners.
    ASSERT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("Lumetra.lock"))));

    EXPECT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
    EXPECT_EQ(splashes().size(), 1);
}

TEST(StartUp, SplashShowsTheVersionInTheLanguage)
{
    const struct {
        const char* language;
        const char* version;
    } cases[] = {{"Language=1\r\n", "Versão: 1.0.0"}, {"Language=2\r\n", "Version: 1.0.0"}};
    for (const auto& c : cases) {
        platform::ScriptedServices services;
        services.screen = QSize(1600, 900);
        ProgramFolder folder(iniWith(c.language, ""));
        ASSERT_EQ(modSistema::Main(noMainWindow), ResultadoInicio::Executando);
        ASSERT_EQ(splashes().size(), 1);
        const frmSplash* splash = splashes().first();
        EXPECT_EQ(splash->lblVersao()->text(), QString::fromUtf8(c.version));
        // ObterTexto is asked after Main has set the language, so the expected text follows the
        // case's language.
        EXPECT_EQ(splash->lblDesenvolvimento()->text(), modSistema::ObterTexto(Texto::Copyright));
        EXPECT_EQ(splash->lblDireitos()->text(), modSistema::ObterTexto(Texto::TodosDireitosReservados));
        // The window takes the artwork's size and sits in the middle of the screen.
        EXPECT_EQ(splash->size(), splash->picSplash()->size());
        // QRect takes the centre from the first and last pixel and rounds down. A splash 400 wide
        // runs from 600 to 999, giving 799, one less than 1600 / 2; one 401 wide running from 600
        // to 1000 gives 800.
        EXPECT_EQ(splash->frameGeometry().center().x(), 1600 / 2 - (splash->width() % 2 == 0 ? 1 : 0));
        EXPECT_FALSE(splash->picSplash()->pixmap().isNull());
    }
}

TEST(StartUp, SplashHandsOverToTheMainWindowAfter3000Ms)
{
    platform::ScriptedServices services;
    ProgramFolder folder(iniWith("Language=1\r\n", ""));
    QElapsedTimer clock;
    // Stays empty until the factory is called, so it serves both as the signal that ends the
    // waiting loop and as the measured time.
    std::optional<qint64> shownAt;
    QPointer<QWidget> mainWindow;
    auto factory = [&]() -> QWidget* {
        shownAt = clock.elapsed();
        mainWindow = new QWidget;
        mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        return mainWindow;
    };
    // Started before Main, so the time measured includes the whole of the splash's interval.
    clock.start();
    ASSERT_EQ(modSistema::Main(factory), ResultadoInicio::Executando);
    QPointer<frmSplash> splash = splashes().first();
    // The limit of 10000 ms makes a hand-over that never comes fail at the assertion below instead
    // of hanging the run.
    while (!shownAt && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(shownAt.has_value());
    EXPECT_GE(*shownAt, frmSplash::IntervaloMs);
    ASSERT_TRUE(mainWindow);
    EXPECT_TRUE(mainWindow->isVisible());
    // processEvents called outside a running event loop may leave deleteLater requests pending, so
    // they are delivered explicitly before checking that the splash is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(splash); // closed and unloaded
    EXPECT_FALSE(services.exitCode.has_value());
    // Nobody closes this window, so WA_DeleteOnClose never acts and the test deletes it itself.
    delete mainWindow;
}

TEST(StartUp, SplashWithoutAMainWindowOrWithAFailingOneEndsTheProgram)
{
    // A null window ends the program with 0 and no box, while an exception gives 1 and one box.
    // Error 430 gets the general title "Atenção"; another error such as 53 has its number in the
    // title.
    const struct {
        const char* name;
        modSistema::FabricaJanelaPrincipal factory;
        int exitCode;
        const char* boxTitle;
    } cases[] = {
        {"no main window", noMainWindow, 0, nullptr},
        {"main window fails to load",
         []() -> QWidget* { throw platform::RuntimeError(430, QStringLiteral("Class does not support Automation")); }, 1,
         "Atenção"},
        {"main window fails otherwise",
         []() -> QWidget* { throw platform::RuntimeError(53, QStringLiteral("File not found")); }, 1, "Erro 53"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedServices services;
        ProgramFolder folder(iniWith("Language=1\r\n", ""));
        // The start still counts as running in all three cases, because the factory is called
        // later, when the splash's time is up; its failure therefore shows in the exit code and
        // not in Main's result.
        ASSERT_EQ(modSistema::Main(c.factory), ResultadoInicio::Executando);
        QElapsedTimer clock;
        clock.start();
        // The scripted services record the exit code instead of ending the process, which is what
        // lets the test wait for it and go on to the next case.
        while (!services.exitCode && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(services.exitCode.has_value());
        EXPECT_EQ(*services.exitCode, c.exitCode);
        const auto boxes = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(boxes.size(), c.boxTitle ? 1 : 0);
        if (c.boxTitle) {
            EXPECT_EQ(boxes[0].title, QString::fromUtf8(c.boxTitle));
        }
    }
}

} // namespace

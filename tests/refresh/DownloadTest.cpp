// The download of package files: the sign-in window and the download list, against the vsftpd servers
// that scripts/ftpserver.sh starts on 127.0.0.1 and against a shared folder in a temporary folder.
#include "common/RequiredServer.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "platform/Services.h"
#include "platform/TransferFeedback.h"
#include "refresh/clsLogin.h"
#include "refresh/frmListaFTP.h"
#include "refresh/frmLogin.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads one setting of the test servers from the environment: env("HOST") looks up
// LUMETRA_TEST_FTP_HOST. An unset variable comes back as an empty string, not as an error.
QString env(const char* key)
{
    return qEnvironmentVariable((QByteArray("LUMETRA_TEST_FTP_") + key).constData());
}

// The content the server script gives a file of this size.
QByteArray served(qint64 size)
{
    // The text is 8 bytes long, so the loop overshoots to a multiple of 8 and truncate cuts the
    // excess: for 1023 it appends 128 times to 1024 bytes and drops the last one. Size 0 skips the
    // loop and gives an empty array.
    QByteArray data;
    while (data.size() < size)
        data += "lumetra\n";
    data.truncate(size);
    return data;
}

// Creates or overwrites a file; the parent folder must already exist, which is why tests call
// mkpath on the Local Folder first. A failed ASSERT here leaves only this helper: the failure is
// recorded, but the calling test runs on. The file is closed on return, so its content can be read
// at once.
void write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// A file that cannot be opened gives the marker "<missing>", so a comparison can tell it from an
// existing file of no bytes.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The settings file as one text, so a test can compare it before and after an action or search it
// for something that must not be stored.
QString settingsFile()
{
    return read(QDir(testing_support::programFolder()).filePath(modSistema::ArquivoIni));
}

// Base of the window tests. The settings in modSistema and the clsLogin instance are global and
// outlive a test, so SetUp puts them back to a known start, while the scripted services and the
// temporary folder are new for each test.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<platform::ScriptedServices>();
        modSistema::Idioma = 1;
        // PastaLocal is built from this folder, so a test must not go on without it; a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_local.isValid());
        // Only the path is set; the folder itself is not created. Tests that need local files make
        // it with mkpath first.
        modSistema::PastaLocal = m_local.filePath(QStringLiteral("Repository"));
        modSistema::ConfigUsuarioFTP.clear();
        modSistema::ConfigServidorFTP.clear();
        modSistema::ConfigPastaFTP.clear();
        modSistema::ConfigPastaDownload.clear();
        // Assigns a fresh object over the shared instance, which drops the credentials an earlier
        // test signed in with.
        clsLogin::instance() = clsLogin();
    }

    QString local(const QString& name) const { return QDir(modSistema::PastaLocal).filePath(name); }

    // Texts of the message boxes asked for so far, oldest first, so last() is the newest.
    // Questions go through the same kind of request; a test that needs only the messages of one
    // step clears services->requests before it.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& r : services->requestsOf(QStringLiteral("messageBox")))
            texts.append(r.text);
        return texts;
    }

    std::unique_ptr<platform::ScriptedServices> services;
    QTemporaryDir m_local;
};

// Adds what the FTP tests need on top of the base reset. The base SetUp is called explicitly
// because this override replaces it, and it comes first so that the services and the temporary
// folder are in place.
class FtpDownloadTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        LUMETRA_NEED_SERVER("FTP");
        // The test server's certificate is signed by the script's own authority.
        modSistema::GravarIni(QStringLiteral("FTP CA File"), env("CAFILE"));
    }

    // Builds "host:port", the form the server box takes. The default key is the port of the TLS
    // server; "PLAIN_PORT" picks the one without TLS on the same host.
    static QString server(const char* portKey = "PORT") { return env("HOST") + QLatin1Char(':') + env(portKey); }

    // Signed in as frmLogin leaves it after a successful Connect.
    void signedIn(const QString& folder)
    {
        // Entrar makes a real connection to the test server. It succeeds even for a folder the
        // server does not have, which the test of the wrong remote folder relies on.
        ASSERT_TRUE(clsLogin::instance().Entrar(env("USER"), env("PASSWORD"), server(), folder));
        modSistema::ConfigServidorFTP = server();
    }
};

// Pointers into a frmLogin, which owns the widgets; they are valid only while that window lives. A
// widget that is not found under its object name leaves a null pointer here.
struct LoginBoxes {
    QLineEdit* usuario;
    QLineEdit* senha;
    QLineEdit* servidor;
    QLineEdit* pasta;
    QLineEdit* pastaCompartilhada;
    QTabWidget* abas;
};

// The values are matched to the fields of LoginBoxes by position. Five of them have the same type,
// so a swapped pair would still compile and fill the wrong boxes.
LoginBoxes boxes(frmLogin& janela)
{
    return {janela.findChild<QLineEdit*>(QStringLiteral("txtUsuario")),
            janela.findChild<QLineEdit*>(QStringLiteral("txtSenha")),
            janela.findChild<QLineEdit*>(QStringLiteral("txtServidorFTP")),
            janela.findChild<QLineEdit*>(QStringLiteral("txtPastaFTP")),
            janela.findChild<QLineEdit*>(QStringLiteral("txtPasta")),
            janela.findChild<QTabWidget*>(QStringLiteral("tabOpcoes"))};
}

// Texts of one column in the order shown, top to bottom: 0 is the file name, 1 the size and 2 the
// state against the local folder.
QStringList column(const frmListaFTP& janela, int c)
{
    QStringList texts;
    auto* lista = janela.findChild<QTreeWidget*>(QStringLiteral("lstArquivosFTP"));
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        texts.append(lista->topLevelItem(i)->text(c));
    return texts;
}

// Sets every row, so files not in names lose their check mark. A name that is not in the list is
// passed over without a failure. The order of names does not matter: the download follows the
// list.
void check(frmListaFTP& janela, const QStringList& names)
{
    auto* lista = janela.findChild<QTreeWidget*>(QStringLiteral("lstArquivosFTP"));
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lista->topLevelItem(i);
        item->setCheckState(0, names.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
}

QString statusLine(const frmListaFTP& janela)
{
    return janela.findChild<QLabel*>(QStringLiteral("lblMensagem"))->text();
}

} // namespace

// A download's deadline comes from the settings file: its floor rate from "FTP Minimum Rate KB" (KiB a second, 32
// when absent or not a positive number), and the most a download of no announced size may bring from "Package Size
// Limit MB", as a package.
TEST(FtpDownloadOptions, TheDeadlineOfADownloadComesFromTheSettingsFile)
{
    // Expected values are in bytes: "8" gives 8 << 10 = 8192 a second and "100" gives 100 << 20 =
    // 104857600. Empty, zero, negative and non-numeric texts all fall back to 32 KiB a second and
    // 8 GiB. The qint64 casts matter, as 8 << 30 does not fit in a 32-bit int.
    const struct {
        const char* taxa;
        const char* limite;
        qint64 bytesPorSegundo;
        qint64 maximo;
    } casos[] = {
        {"", "", qint64(32) << 10, qint64(8) << 30},
        {"8", "100", qint64(8) << 10, qint64(100) << 20},
        {"0", "-5", qint64(32) << 10, qint64(8) << 30},
        {"rápido", "muito", qint64(32) << 10, qint64(8) << 30},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.taxa) + " / " + c.limite);
        modSistema::GravarIni(QStringLiteral("FTP Minimum Rate KB"), QString::fromUtf8(c.taxa));
        modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString::fromUtf8(c.limite));
        const platform::FtpClient::Options opcoes = clsLogin::OpcoesFtp();
        EXPECT_EQ(opcoes.minimumBytesPerSecond, c.bytesPorSegundo);
        EXPECT_EQ(opcoes.maximumBytes, c.maximo);
    }
    // This test has no fixture to reset anything, so it empties both settings itself; as the first
    // case shows, empty means the defaults.
    modSistema::GravarIni(QStringLiteral("FTP Minimum Rate KB"), QString());
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString());
}

TEST_F(DownloadTest, SignInRefusesMissingInputWithTheMessageOfTheFirstEmptyBox)
{
    QTemporaryDir shared;
    // An existing file, used below to show that the shared folder box refuses a path that exists
    // but is not a folder.
    const QString file = shared.filePath(QStringLiteral("arquivo.lum"));
    write(file, "x");
    struct Case {
        int tab;
        const char *user, *password, *server, *folder, *sharedFolder;
        int text;
        const char* focused;
    };
    // The cases keep bare const char pointers, so these arrays must be named variables that
    // outlive the loop; temporaries would leave the pointers dangling.
    const QByteArray sharedPath = shared.path().toUtf8();
    const QByteArray filePath = file.toUtf8();
    // A text of 0 marks input that must be accepted. Blanks and tabs count as empty. Where several
    // boxes are empty, as in the third case, only the first is reported: 299 for the password, not
    // 300 or 301. On tab 1 an empty box, a path that does not exist and a file all give 402.
    const Case cases[] = {
        {0, "", "s", "h", "p", "", 298, "txtUsuario"},
        {0, "   ", "s", "h", "p", "", 298, "txtUsuario"},
        {0, "u", "", "", "", "", 299, "txtSenha"},
        {0, "u", "s", " ", "", "", 300, "txtServidorFTP"},
        {0, "u", "s", "h", "\t", "", 301, "txtPastaFTP"},
        {1, "", "", "", "", "", 402, "txtPasta"},
        {1, "", "", "", "", "/nao/existe", 402, "txtPasta"},
        {1, "", "", "", "", filePath.constData(), 402, "txtPasta"},
        {1, "", "", "", "", sharedPath.constData(), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "|" + c.server + "|" + c.sharedFolder);
        // The services live through the whole loop, so earlier messages must go before messages()
        // can speak for this case alone.
        services->requests.clear();
        frmLogin janela;
        LoginBoxes b = boxes(janela);
        // The open tab decides which boxes are validated: the last case passes with all FTP boxes
        // empty because tab 1 is open.
        b.abas->setCurrentIndex(c.tab);
        b.usuario->setText(QString::fromUtf8(c.user));
        b.senha->setText(QString::fromUtf8(c.password));
        b.servidor->setText(QString::fromUtf8(c.server));
        b.pasta->setText(QString::fromUtf8(c.folder));
        b.pastaCompartilhada->setText(QString::fromUtf8(c.sharedFolder));
        EXPECT_EQ(janela.Validar(), c.text == 0);
        if (c.text == 0) {
            EXPECT_TRUE(messages().isEmpty());
            continue;
        }
        // Exactly one message is allowed; a check that ran on after the first empty box would add
        // a second and fail here.
        ASSERT_EQ(messages(), QStringList{modSistema::ObterTexto(c.text)});
        EXPECT_EQ(services->requests.last().title, modSistema::ObterTexto(Texto::Atencao));
        // The window is never shown, so no widget has the keyboard focus; focusWidget() still
        // names the child that setFocus was last called on. The guard covers the case where none
        // was.
        EXPECT_EQ(janela.focusWidget() ? janela.focusWidget()->objectName() : QString(), QString::fromLatin1(c.focused));
    }
}

TEST_F(DownloadTest, EnterMovesThroughTheFtpBoxesAndConnectsFromThePassword)
{
    frmLogin janela;
    LoginBoxes b = boxes(janela);
    b.usuario->setText(QStringLiteral("u"));
    // Emits the signal directly in place of a key press, so the test needs neither a shown window
    // nor real focus.
    emit b.usuario->returnPressed();
    EXPECT_EQ(janela.focusWidget(), b.senha);
    b.senha->setText(QStringLiteral("s"));
    // Enter in the password box starts the connect. With the server box still empty, validation
    // stops it, so no connection is tried and the focus lands on the box to fill.
    emit b.senha->returnPressed();
    EXPECT_EQ(messages(), QStringList{modSistema::ObterTexto(Texto::InformeServidorFTP)});
    EXPECT_EQ(janela.focusWidget(), b.servidor);
    b.servidor->setText(QStringLiteral("h"));
    emit b.servidor->returnPressed();
    EXPECT_EQ(janela.focusWidget(), b.pasta);
    // Enter in the server box moved on without connecting, so no kind of download has been chosen.
    EXPECT_TRUE(janela.TipoEscolhido().isEmpty());
}

TEST_F(DownloadTest, SharedFolderConnectEndsTheFolderAndRemembersIt)
{
    QTemporaryDir shared;
    // Must be set before the window is built, since the constructor fills the box from it.
    modSistema::ConfigPastaDownload = QStringLiteral("/antiga/");
    frmLogin janela;
    LoginBoxes b = boxes(janela);
    EXPECT_EQ(b.pastaCompartilhada->text(), QStringLiteral("/antiga/"));
    EXPECT_TRUE(b.senha->text().isEmpty());
    b.abas->setCurrentIndex(1);
    EXPECT_EQ(janela.findChild<QPushButton*>(QStringLiteral("cmdConectar"))->text(), modSistema::ObterTexto(Texto::Acessar));

    // Browse starts on the Local Folder, whatever the box holds; a cancelled dialog changes nothing.
    janela.cmdLocalizar_Click();
    EXPECT_EQ(b.pastaCompartilhada->text(), QStringLiteral("/antiga/"));
    ASSERT_EQ(services->requestsOf(QStringLiteral("folderName")).size(), 1);
    EXPECT_EQ(services->requestsOf(QStringLiteral("folderName")).first().title, modSistema::ObterTexto(Texto::SelecionePasta));
    EXPECT_EQ(services->requestsOf(QStringLiteral("folderName")).first().text, modSistema::PastaLocal);
    // The answer has no slash at the end; the box must show it with one.
    services->fileAnswers.enqueue(shared.path());
    janela.cmdLocalizar_Click();
    EXPECT_EQ(b.pastaCompartilhada->text(), shared.path() + QLatin1Char('/'));

    janela.cmdConectar_Click();
    EXPECT_EQ(janela.TipoEscolhido(), QStringLiteral("Pasta"));
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    // The folder is kept both in the running program and in the settings file, so the next window
    // and the next start find it.
    EXPECT_EQ(modSistema::ConfigPastaDownload, shared.path() + QLatin1Char('/'));
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("Download Folder")), shared.path() + QLatin1Char('/'));
}

TEST_F(DownloadTest, SharedFolderListsComparesAndCopiesTheCheckedFiles)
{
    QTemporaryDir shared;
    write(shared.filePath(QStringLiteral("vendas.lum")), served(5000));
    write(shared.filePath(QStringLiteral("compras.lum")), served(1023));
    write(shared.filePath(QStringLiteral("painel.2024.lum")), served(3000));
    write(shared.filePath(QStringLiteral("leia.txt")), served(10));
    // With the text file above and the folder pasta.lum below, this hidden file makes three
    // entries that must stay out of the list.
    write(shared.filePath(QStringLiteral(".oculto.lum")), served(10));
    ASSERT_TRUE(QDir(shared.path()).mkdir(QStringLiteral("pasta.lum")));
    modSistema::ConfigPastaDownload = shared.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(modSistema::PastaLocal));
    // 5000 and 5001 bytes both come to 4.88 when divided by 1024 and cut to two decimals, so the
    // two files count as equal.
    write(local(QStringLiteral("vendas.lum")), served(5001));  // same size text: 4,88 KB
    write(local(QStringLiteral("compras.lum")), served(1000)); // below 1 KB sizes must match exactly
    write(local(QStringLiteral("painel.xml")), served(3000));  // the .xml twin of painel.2024.lum

    frmListaFTP janela(QStringLiteral("Pasta"));
    janela.Ativar();
    // Names come in descending order, so the expected columns all follow vendas, painel, compras.
    EXPECT_EQ(column(janela, 0),
              (QStringList{QStringLiteral("vendas.lum"), QStringLiteral("painel.2024.lum"), QStringLiteral("compras.lum")}));
    EXPECT_EQ(column(janela, 1), (QStringList{modSistema::FormatarTamanho(5000.0), modSistema::FormatarTamanho(3000.0),
                                              QStringLiteral("1023 bytes")}));
    EXPECT_EQ(column(janela, 2),
              (QStringList{modSistema::ObterTexto(Texto::Baixado), modSistema::ObterTexto(Texto::Baixado), modSistema::ObterTexto(Texto::Diferente)}));
    EXPECT_EQ(statusLine(janela), QStringLiteral("3 ") + modSistema::ObterTexto(Texto::ArquivosEncontrados) + QLatin1Char('.'));
    EXPECT_TRUE(janela.findChild<QPushButton*>(QStringLiteral("cmdBaixar"))->isEnabled());

    // Nothing checked, then a No to the question: nothing is copied.
    janela.cmdBaixar_Click();
    EXPECT_EQ(messages(), QStringList{modSistema::ObterTexto(Texto::SelecioneArquivos)});
    check(janela, {QStringLiteral("compras.lum"), QStringLiteral("painel.2024.lum")});
    // No answer is queued for the question, which stands for the No; compras.lum keeps its old
    // 1000 bytes.
    janela.cmdBaixar_Click();
    EXPECT_EQ(read(local(QStringLiteral("compras.lum"))), served(1000));

    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdBaixar_Click();
    EXPECT_EQ(read(local(QStringLiteral("compras.lum"))), served(1023));
    EXPECT_EQ(read(local(QStringLiteral("painel.2024.lum"))), served(3000));
    // vendas.lum was not checked, so its 5001 local bytes must survive the download of the others.
    EXPECT_EQ(read(local(QStringLiteral("vendas.lum"))), served(5001));
    EXPECT_EQ(messages().last(), modSistema::ObterTexto(Texto::ArquivosForamBaixadosSucesso));
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    // The three packages and painel.xml make four. Hidden files are counted too, so a leftover
    // partial file would show up here.
    EXPECT_EQ(QDir(modSistema::PastaLocal).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(DownloadTest, SharedFolderWithoutPackagesGivesAnEmptyListAndNoDownload)
{
    QTemporaryDir shared;
    modSistema::ConfigPastaDownload = shared.path() + QLatin1Char('/');
    // The Local Folder does not exist in this test, and listing must cope with that as well as
    // with an empty source.
    frmListaFTP janela(QStringLiteral("Pasta"));
    janela.Ativar();
    EXPECT_TRUE(column(janela, 0).isEmpty());
    EXPECT_EQ(statusLine(janela), QStringLiteral("0 ") + modSistema::ObterTexto(Texto::ArquivosEncontrados) + QLatin1Char('.'));
    EXPECT_FALSE(janela.findChild<QPushButton*>(QStringLiteral("cmdBaixar"))->isEnabled());
}

TEST_F(FtpDownloadTest, SignInKeepsTheCredentialsAndRemembersAllButThePassword)
{
    frmLogin janela;
    LoginBoxes b = boxes(janela);
    b.usuario->setText(env("USER"));
    // The test password holds an apostrophe: it must reach the server as typed.
    ASSERT_TRUE(env("PASSWORD").contains(QLatin1Char('\'')));
    b.senha->setText(env("PASSWORD"));
    b.servidor->setText(server());
    b.pasta->setText(env("FOLDER"));
    // Signs in through the password box's Enter, the path a user takes, rather than by calling the
    // click handler.
    emit b.senha->returnPressed();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(janela.TipoEscolhido(), QStringLiteral("FTP"));
    EXPECT_EQ(clsLogin::instance().Login_FTP, env("USER"));
    EXPECT_EQ(clsLogin::instance().Senha_FTP, env("PASSWORD"));
    EXPECT_EQ(clsLogin::instance().Pasta_FTP, env("FOLDER"));
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("FTP User")), env("USER"));
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("FTP Server")), server());
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("FTP Folder")), env("FOLDER"));
    // Searches the whole file rather than one key, so the password is caught under any name it
    // might be stored as.
    EXPECT_FALSE(settingsFile().contains(env("PASSWORD")));

    // The next opening starts from the settings, with an empty password.
    frmLogin outra;
    LoginBoxes o = boxes(outra);
    EXPECT_EQ(o.usuario->text(), env("USER"));
    EXPECT_EQ(o.servidor->text(), server());
    EXPECT_EQ(o.pasta->text(), env("FOLDER"));
    EXPECT_TRUE(o.senha->text().isEmpty());
}

TEST_F(FtpDownloadTest, FailedSignInsKeepTheEarlierCredentialsAndStoreNothing)
{
    LUMETRA_NEED_SERVER("FTP_PLAIN");
    // Puts working credentials in place first; the loop then checks that no failed attempt
    // replaces them.
    signedIn(env("FOLDER"));
    // Taken after the set-up has written its own settings, so any later difference comes from a
    // failed sign-in.
    const QString before = settingsFile();
    struct Case {
        const char* what;
        QString password;
        QString host;
        const char* tls;
    };
    // The second case holds a password that would work only if apostrophes were doubled or halved
    // on the way. The third uses correct credentials, so TLS is the only reason left for a
    // refusal.
    const QList<Case> cases = {
        {"wrong password", env("PASSWORD") + QStringLiteral("x"), server(), "1"},
        {"password with the apostrophes doubled", QString(env("PASSWORD")).replace(QStringLiteral("'"), QStringLiteral("''")),
         server(), "1"},
        {"plain server refused while TLS is on", env("PASSWORD"), server("PLAIN_PORT"), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services->requests.clear();
        frmLogin janela;
        LoginBoxes b = boxes(janela);
        b.usuario->setText(env("USER"));
        b.senha->setText(c.password);
        b.servidor->setText(c.host);
        // Differs from the folder signed in with, so a failed attempt that stored its folder would
        // be seen in Pasta_FTP or in the settings file.
        b.pasta->setText(QStringLiteral("outra"));
        janela.cmdConectar_Click();
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages().first().startsWith(modSistema::ObterTexto(Texto::FalhaConectarComInformacoes)));
        // The error text is shown on screen and must not repeat the password that was tried.
        EXPECT_FALSE(messages().first().contains(c.password));
        EXPECT_TRUE(janela.TipoEscolhido().isEmpty());
        EXPECT_EQ(clsLogin::instance().Senha_FTP, env("PASSWORD"));
        EXPECT_EQ(clsLogin::instance().Pasta_FTP, env("FOLDER"));
    }
    EXPECT_EQ(settingsFile(), before);

    // Only the settings file turns TLS off.
    modSistema::GravarIni(QStringLiteral("FTP TLS"), QStringLiteral("0"));
    // The same server and credentials that the last case saw refused now get in, with only the
    // setting changed.
    EXPECT_TRUE(clsLogin::instance().Entrar(env("USER"), env("PASSWORD"), server("PLAIN_PORT"), env("FOLDER")));
}

TEST_F(FtpDownloadTest, ListsThePackageFilesWithTheirStateAgainstTheLocalFolder)
{
    signedIn(env("FOLDER"));
    ASSERT_TRUE(QDir().mkpath(modSistema::PastaLocal));
    // Each local file aims at one state: vendas.lum differs by a byte but shows the same size
    // text, compras.lum differs below 1 KB, the .xml is the twin of "relatorio 2024.lum", and
    // atalho.lum has 6000 bytes against 5000.
    write(local(QStringLiteral("vendas.lum")), served(5001));
    write(local(QStringLiteral("compras.lum")), served(1000));
    write(local(QStringLiteral("relatorio 2024.xml")), served(2048));
    write(local(QStringLiteral("atalho.lum")), served(6000));

    frmListaFTP janela(QStringLiteral("FTP"));
    janela.Ativar();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    // Descending by name; the names with "\" or ":", folders and other patterns are not listed.
    const QStringList names = {QStringLiteral("vendas.lum"),  QStringLiteral("vazio.lum"),
                               QStringLiteral("secreto.lum"), QStringLiteral("relatorio 2024.lum"),
                               QStringLiteral("grande.lum"),  QStringLiteral("compras.lum"),
                               QStringLiteral("atalho.lum")};
    EXPECT_EQ(column(janela, 0), names);
    EXPECT_EQ(column(janela, 1),
              (QStringList{modSistema::FormatarTamanho(5000.0), QStringLiteral("0 bytes"), QStringLiteral("10 bytes"),
                           modSistema::FormatarTamanho(2048.0), modSistema::FormatarTamanho(4194304.0),
                           QStringLiteral("1023 bytes"), modSistema::FormatarTamanho(5000.0)}));
    const QString baixado = modSistema::ObterTexto(Texto::Baixado), diferente = modSistema::ObterTexto(Texto::Diferente),
                  nao = modSistema::ObterTexto(Texto::NaoBaixado);
    // In the order of names. vazio.lum is empty on the server and absent locally, and still counts
    // as not downloaded, not as equal.
    EXPECT_EQ(column(janela, 2), (QStringList{baixado, nao, nao, baixado, nao, diferente, diferente}));
    auto* lista = janela.findChild<QTreeWidget*>(QStringLiteral("lstArquivosFTP"));
    // Row 6 is atalho.lum, a differing file in magenta; row 1 is vazio.lum, a file not downloaded,
    // in red.
    EXPECT_EQ(lista->topLevelItem(6)->foreground(2).color(), QColor(255, 0, 255));
    EXPECT_EQ(lista->topLevelItem(1)->foreground(2).color(), QColor(255, 0, 0));
    EXPECT_EQ(statusLine(janela), QStringLiteral("7 ") + modSistema::ObterTexto(Texto::ArquivosEncontrados) + QLatin1Char('.'));

    // A heading click sorts ascending by it, a second click reverses.
    lista->header()->sectionClicked(0);
    lista->header()->sectionClicked(0);
    EXPECT_EQ(column(janela, 0), names);
    lista->header()->sectionClicked(1);
    EXPECT_EQ(column(janela, 1).first(), QStringLiteral("0 bytes"));
}

TEST_F(FtpDownloadTest, AWrongRemoteFolderIsNamedAndTheRootIsListed)
{
    signedIn(QStringLiteral("nao-existe"));
    frmListaFTP janela(QStringLiteral("FTP"));
    janela.Ativar();
    // Exactly one message: falling back to the root must not raise a second one.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), modSistema::ObterTexto(Texto::PastaNaoExisteServidorFTP) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::Pasta)
                                      + QStringLiteral(": nao-existe"));
    EXPECT_EQ(column(janela, 0), QStringList{QStringLiteral("raiz.lum")});

    // Its download fails with the same message, and the controls come back.
    check(janela, {QStringLiteral("raiz.lum")});
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdBaixar_Click();
    EXPECT_EQ(messages().last(), messages().first());
    // The file does exist in the root, but the download asks for it in the folder signed in with,
    // so nothing may arrive.
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("raiz.lum"))));
    EXPECT_TRUE(janela.findChild<QPushButton*>(QStringLiteral("cmdBaixar"))->isEnabled());
    EXPECT_TRUE(janela.findChild<QTreeWidget*>(QStringLiteral("lstArquivosFTP"))->isEnabled());
}

TEST_F(FtpDownloadTest, DownloadsTheCheckedFilesIntoANewLocalFolderWithProgress)
{
    signedIn(env("FOLDER"));
    modSistema::PastaLocal = m_local.filePath(QStringLiteral("nova/Repository"));
    // Creates only the parent; the last level, Repository, is left for the download to make.
    ASSERT_TRUE(QDir().mkpath(m_local.filePath(QStringLiteral("nova"))));
    frmListaFTP janela(QStringLiteral("FTP"));
    janela.Ativar();
    QStringList progress;
    // The direct connection runs the lambda inside the emission, so the status line is captured at
    // each step; a queued one could read it after it had changed again.
    QObject::connect(janela.findChild<platform::TransferFeedback*>(), &platform::TransferFeedback::progressChanged, &janela,
            [&] { progress.append(statusLine(janela)); }, Qt::DirectConnection);
    check(janela, {QStringLiteral("vendas.lum"), QStringLiteral("compras.lum")});
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdBaixar_Click();
    EXPECT_EQ(read(local(QStringLiteral("vendas.lum"))), served(5000));
    EXPECT_EQ(read(local(QStringLiteral("compras.lum"))), served(1023));
    EXPECT_EQ(QDir(modSistema::PastaLocal).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(messages().last(), modSistema::ObterTexto(Texto::ArquivosForamBaixadosSucesso));
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    // The percentage is counted per file, not over the whole download, so 100% must appear once
    // for each of the two files.
    EXPECT_TRUE(progress.contains(modSistema::ObterTexto(Texto::Transferencia) + QStringLiteral(" (1/2): 100%")))
        << progress.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(progress.contains(modSistema::ObterTexto(Texto::Transferencia) + QStringLiteral(" (2/2): 100%")));
}

TEST_F(FtpDownloadTest, AFailedFileIsReportedAndTheOthersStillArrive)
{
    signedIn(env("FOLDER"));
    ASSERT_TRUE(QDir().mkpath(modSistema::PastaLocal));
    // An earlier local copy with known content, to show that a failed download leaves it as it
    // was.
    write(local(QStringLiteral("secreto.lum")), "antes");
    frmListaFTP janela(QStringLiteral("FTP"));
    janela.Ativar();
    // secreto.lum stands before compras.lum in the descending list, so the failure comes first and
    // the second file proves that the download went on.
    check(janela, {QStringLiteral("secreto.lum"), QStringLiteral("compras.lum")});
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdBaixar_Click();
    EXPECT_EQ(read(local(QStringLiteral("compras.lum"))), served(1023));
    EXPECT_EQ(read(local(QStringLiteral("secreto.lum"))), QByteArray("antes"));
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("secreto.lum: "))) << messages().last().toStdString();
    EXPECT_FALSE(messages().contains(modSistema::ObterTexto(Texto::ArquivosForamBaixadosSucesso)));
    EXPECT_NE(janela.result(), QDialog::Accepted);
    EXPECT_TRUE(janela.findChild<QPushButton*>(QStringLiteral("cmdBaixar"))->isEnabled());
    // Only the two named files may remain; a partial file of the failed transfer would make three.
    EXPECT_EQ(QDir(modSistema::PastaLocal).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FtpDownloadTest, CloseDuringTheDownloadCancelsItAndLeavesNothingBehind)
{
    signedIn(env("FOLDER"));
    ASSERT_TRUE(QDir().mkpath(modSistema::PastaLocal));
    write(local(QStringLiteral("grande.lum")), "antes");
    frmListaFTP janela(QStringLiteral("FTP"));
    janela.Ativar();
    auto* fechar = janela.findChild<QPushButton*>(QStringLiteral("cmdFechar"));
    // vendas.lum comes first and is small: the Close, given in answer to its progress, may be handled
    // after its last byte came in, and still drops it; grande.lum is never asked for.
    bool clicked = false;
    QObject::connect(janela.findChild<platform::TransferFeedback*>(), &platform::TransferFeedback::progressChanged, &janela,
            [&](double percent) {
                // Zero percent is passed over so that the transfer has really begun. The flag
                // keeps later progress from clicking again, when the button may already close the
                // window instead of cancelling.
                if (percent > 0 && !clicked) {
                    clicked = true;
                    EXPECT_EQ(fechar->text(), modSistema::ObterTexto(Texto::Cancelar));
                    fechar->click();
                }
            },
            Qt::DirectConnection);
    check(janela, {QStringLiteral("grande.lum"), QStringLiteral("vendas.lum")});
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdBaixar_Click();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(read(local(QStringLiteral("grande.lum"))), QByteArray("antes"));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("vendas.lum"))));
    // Only the old grande.lum is left, so the dropped vendas.lum has left no partial file either.
    EXPECT_EQ(QDir(modSistema::PastaLocal).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(messages().contains(modSistema::ObterTexto(Texto::ArquivosForamBaixadosSucesso)));
    EXPECT_NE(janela.result(), QDialog::Accepted);
    EXPECT_EQ(fechar->text(), modSistema::ObterTexto(Texto::Fechar));
    EXPECT_TRUE(janela.findChild<QPushButton*>(QStringLiteral("cmdBaixar"))->isEnabled());
}

TEST_F(DownloadTest, CancelDuringASharedFolderCopyKeepsTheLocalFile)
{
    QTemporaryDir shared;
    // Three MiB, large enough to be copied in several steps, so there is progress to cancel on
    // before the copy ends.
    write(shared.filePath(QStringLiteral("grande.lum")), served(3 << 20));
    write(shared.filePath(QStringLiteral("arquivo.lum")), served(5000));
    modSistema::ConfigPastaDownload = shared.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(modSistema::PastaLocal));
    write(local(QStringLiteral("grande.lum")), "antes");
    frmListaFTP janela(QStringLiteral("Pasta"));
    janela.Ativar();
    auto* fechar = janela.findChild<QPushButton*>(QStringLiteral("cmdFechar"));
    QStringList progress;
    QObject::connect(janela.findChild<platform::TransferFeedback*>(), &platform::TransferFeedback::progressChanged,
                     &janela,
                     [&](double percent) {
                         progress.append(statusLine(janela));
                         // The same button closes the window when no copy runs, so the caption is
                         // tested first: the click happens only while it means cancel.
                         if (percent > 0 && fechar->text() == modSistema::ObterTexto(Texto::Cancelar))
                             fechar->click();
                     },
                     Qt::DirectConnection);
    check(janela, {QStringLiteral("grande.lum"), QStringLiteral("arquivo.lum")});
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdBaixar_Click();
    ASSERT_FALSE(progress.isEmpty());
    // grande.lum comes first in the descending list, and its first report is at 1 MiB of 3, hence
    // 33%.
    EXPECT_EQ(progress.first(), modSistema::ObterTexto(Texto::Transferencia) + QStringLiteral(" (1/2): 33%"));
    EXPECT_EQ(read(local(QStringLiteral("grande.lum"))), QByteArray("antes"));
    // The cancel ends the whole batch, not just the current file, so the second one is never
    // copied.
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("arquivo.lum"))));
    EXPECT_EQ(QDir(modSistema::PastaLocal).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(messages().contains(modSistema::ObterTexto(Texto::ArquivosForamBaixadosSucesso)));
    EXPECT_NE(janela.result(), QDialog::Accepted);
    EXPECT_EQ(fechar->text(), modSistema::ObterTexto(Texto::Fechar));
}

TEST_F(FtpDownloadTest, CloseWhileListingStopsTheListingQuietly)
{
    signedIn(env("FOLDER"));
    frmListaFTP janela(QStringLiteral("FTP"));
    // Shown so that the visibility check at the end means something; a window never shown would
    // pass it anyway.
    janela.show();
    auto* fechar = janela.findChild<QPushButton*>(QStringLiteral("cmdFechar"));
    // Clicked while the status line shows the listing.
    QTimer::singleShot(0, fechar, [fechar] { fechar->click(); });
    janela.Ativar();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(column(janela, 0).isEmpty());
    // Rejected is also the value a QDialog starts with, so it is the visibility check after it
    // that proves the window closed.
    EXPECT_EQ(janela.result(), QDialog::Rejected);
    EXPECT_FALSE(janela.isVisible());
}

/*
 * Exercises creating, opening and saving dashboard packages, which are password-protected zip
 * files around an SQLite repository. The tests drive the ArquivoPacote functions and then look at
 * what these leave behind: modSistema::ArquivoAtual, the modADO connection, the files in the
 * temporary folder, the target file and the message boxes that ScriptedServices records. All of
 * this is process-wide state, so the fixture sets it up before a test, and hooks are put back once
 * used. A package must be created or opened before it can be saved, and the answer to a file
 * dialog must be queued before the dialog is asked for.
 */
#include "common/AberturasVigiadas.h"
#include "common/ChildProcess.h"
#include "common/PacotesHostis.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ZipArchive.h"
#include "repository/ArquivoPacote.h"
#include "repository/AtualizacaoEsquema.h"
#include "repository/RepositoryFixture.h"
#include "repository/VersaoArquivo.h"
#include "repository/clsCategorias.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <functional>

using pacotes_hostis::mensagem;
using platform::Variant;

namespace {

// Serves both for packages built by hand in the tests and as modSistema::SenhaPacote, so the two
// kinds open alike; the wrong-password case changes only the latter.
const QString kSenha = QStringLiteral("Pk9#zX2!qa");

// The name of the repository both as an entry of a package and as a file in the temporary folder.
QString kRepositorio() { return QStringLiteral("Repository.dat"); }

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray lerArquivo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the tool to its end, waiting up to two minutes, and returns its standard output alone; the
// exit code goes to rc when the caller passes one.
QString rodar(const QString& programa, const QStringList& args, int* rc = nullptr)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(120000);
    if (rc)
        *rc = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives a test its own scripted services, a newly built template in the program folder and an
// empty folder for packages. The temporary folder is not emptied here, so tests compare it with a
// listing taken earlier or clear it themselves.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<platform::ScriptedServices>();
        // The screen size and the 15 twips per pixel set below fix the size of a new dashboard,
        // which is worked out from both.
        services->screen = QSize(1024, 768);
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::SenhaPacote = kSenha;
        // A name left by the previous test would read as a package still open, and a refused open
        // is judged by this value staying the same.
        modSistema::ArquivoAtual.clear();
        modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        // Both hooks count their calls. Opening a package over another calls them when the old one
        // is given up, so a refused open must leave both counts at 0.
        ArquivoPacote::LimparArvore = [this] { ++arvoresLimpas; };
        ArquivoPacote::FecharPaineis = [this] { ++paineisFechados; };
        // CriarArquivo depends on this template, and one test deletes and overwrites it, so it is
        // built again for each test.
        RepositoryTest::buildTemplate(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));
        ASSERT_TRUE(pasta.isValid());
    }
    void TearDown() override
    {
        // The connection is global and would otherwise stay open on the temporary repository into
        // the next test.
        modADO::Fecha_Conexao_ADO();
        // The hooks hold this fixture's address, which is no longer valid once the test ends.
        ArquivoPacote::LimparArvore = nullptr;
        ArquivoPacote::FecharPaineis = nullptr;
        platform::TwipsPerPixel::setOverride(0);
        services.reset();
    }

    // Only composes a path in the test's own folder and creates nothing; the default name is the
    // usual save target.
    QString alvo(const QString& nome = QStringLiteral("x.lum")) const { return pasta.filePath(nome); }
    static QStringList arquivosTemp()
    {
        // Hidden and system entries count too, so that a leftover journal or dot file shows. QDir
        // sorts by name, so two listings can be compared directly, and a missing folder gives an
        // empty list.
        return QDir(modSistema::PastaTemporaria()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // Holds the message boxes recorded since services->requests was last cleared, so a test clears
    // it just before the step it judges.
    QList<platform::ScriptedServices::Request> caixas() const { return services->requestsOf(QStringLiteral("messageBox")); }

    // SalvarArquivo without a path asks for one through the save dialog, which takes the answer
    // queued here. With nothing queued the dialog counts as cancelled.
    bool salvarComo(const QString& destino)
    {
        services->fileAnswers.enqueue(destino);
        return ArquivoPacote::SalvarArquivo();
    }
    // Reads the first column of the first row. Conexao is dereferenced unchecked, so a connection
    // must be open.
    static int contar(const QString& sql) { return modADO::Conexao->execute(sql)->value(0).toInt(); }

    // A package whose repository carries the given file version.
    QString pacoteComVersao(const QString& versao)
    {
        // The folder with the loose repository goes away on return; the package itself lies in the
        // fixture's folder and stays.
        QTemporaryDir dir;
        const QString repo = QDir(dir.path()).filePath(QStringLiteral("Repository.dat"));
        RepositoryTest::buildTemplate(repo);
        auto c = platform::ado::Connection::create();
        c->open(repo);
        c->execute(QStringLiteral("UPDATE Configuracoes SET Versao_Arquivo = ? WHERE ID_Configuracao = 1"), {Variant(versao)});
        // Closed first, so that pack reads a file no connection is still using.
        c->close();
        const QString destino = alvo(QStringLiteral("v%1.lum").arg(versao));
        // ASSERT_EQ cannot be used here, since it returns without a value and this function
        // returns a string; a failed pack is recorded and the path is returned all the same.
        EXPECT_EQ(platform::ZipArchive::pack(destino, {repo}, kSenha), platform::ZipArchive::Ok);
        return destino;
    }

    // Made in SetUp and destroyed at the end of TearDown, after the connection has been closed.
    std::unique_ptr<platform::ScriptedServices> services;
    QTemporaryDir pasta;
    int arvoresLimpas = 0;
    int paineisFechados = 0;
};

} // namespace

// A full round trip: a new package gets a category and an extra file, is saved, and is opened
// again, so that the last checks read what the save packed and not what was in memory.
TEST_F(PackageTest, NewSaveOpenKeepsTheRows)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    // A package that has not been saved yet carries this marker in place of a path.
    EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
    ASSERT_TRUE(modADO::ConexaoAberta());
    auto& p = clsPaineis::instance();
    p.ID_Painel = 1;
    ASSERT_TRUE(p.Consultar());
    EXPECT_EQ(p.Nome, QStringLiteral("Painel 1"));
    EXPECT_EQ(p.ID_Categoria, 1);
    EXPECT_TRUE(p.Exibir_Barras);
    EXPECT_EQ(p.Cor, QStringLiteral("16777215"));
    // The size is that of the screen in twips: 1024 * 15 = 15360 wide and 768 * 15 = 11520 high.
    EXPECT_EQ(p.Largura, 1024 * 15);
    EXPECT_EQ(p.Altura, 768 * 15);
    auto& c = clsCategorias::instance();
    c.Nome = "Financeiro";
    ASSERT_TRUE(c.Incluir());
    // Files lying beside the repository in the temporary folder are packed with it, so this one
    // must come back byte for byte.
    QFile cubo(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("2.cub")));
    ASSERT_TRUE(cubo.open(QIODevice::WriteOnly));
    cubo.write(QByteArray(4096, 'c'));
    cubo.close();

    // The package was created under 1.0.0. Raising the program's version before the save lets the
    // later query show that saving stamps the version into Configuracoes.
    ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.5");
    ASSERT_TRUE(salvarComo(alvo()));
    EXPECT_EQ(modSistema::ArquivoAtual, alvo());
    EXPECT_TRUE(modADO::ConexaoAberta());
    EXPECT_TRUE(caixas().isEmpty());

    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
    EXPECT_EQ(modSistema::ArquivoAtual, alvo());
    // One call in all: neither creating the package nor saving it closes dashboards, while opening
    // over it does.
    EXPECT_EQ(paineisFechados, 1);
    // The category was added as "Financeiro", so the lookup by name must ignore case.
    EXPECT_TRUE(clsCategorias::instance().ConsultarPorNome("financeiro"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Paineis")), 1);
    EXPECT_EQ(modADO::Conexao->execute(QStringLiteral("SELECT Versao_Arquivo FROM Configuracoes"))->value(0).toString(),
              QStringLiteral("1.0.5"));
    EXPECT_EQ(lerArquivo(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("2.cub"))), QByteArray(4096, 'c'));
}

// A new package names its first business area and its first dashboard in the program's language.
TEST_F(PackageTest, ANewPackageIsNamedInTheProgramsLanguage)
{
    const int idiomaAntes = modSistema::Idioma;
    const struct {
        int idioma;
        const char *area, *painel;
    } casos[] = {{1, "Área de negócio 1", "Painel 1"}, {2, "Business area 1", "Dashboard 1"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        // Set before CriarArquivo, because the names are written as rows when the package is
        // created and are not translated on display.
        modSistema::Idioma = c.idioma;
        ASSERT_TRUE(ArquivoPacote::CriarArquivo());
        auto& area = clsCategorias::instance();
        // The singleton still holds the fields of the previous round; giving it the key and
        // reading again replaces them.
        area.ID_Categoria = 1;
        ASSERT_TRUE(area.Consultar());
        EXPECT_EQ(area.Nome, QString::fromUtf8(c.area));
        auto& painel = clsPaineis::instance();
        painel.ID_Painel = 1;
        ASSERT_TRUE(painel.Consultar());
        EXPECT_EQ(painel.Nome, QString::fromUtf8(c.painel));
    }
    modSistema::Idioma = idiomaAntes;
}

// Checks the format in both directions with the 7z and sqlite3 command-line tools, which must be
// on the path: they read a package saved here, and a package made by 7z opens here.
TEST_F(PackageTest, OtherToolsReadOurPackagesAndWriteOnesWeOpen)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    const QString lista = rodar(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), alvo()});
    // The newline after the name makes this match the whole path of the entry, and the check two
    // lines below rules out a folder in front of it.
    EXPECT_TRUE(lista.contains(QStringLiteral("Path = Repository.dat\n")));
    EXPECT_TRUE(lista.contains(QStringLiteral("Method = AES-256")));
    EXPECT_FALSE(lista.contains(QLatin1Char('/') + QStringLiteral("Repository.dat")));

    QTemporaryDir saida;
    int rc = -1;
    // 7z takes the password and the output folder glued to their switches, hence the concatenation
    // into single arguments.
    rodar(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-p") + kSenha, QStringLiteral("-o") + saida.path(), alvo()}, &rc);
    ASSERT_EQ(rc, 0);
    const QString repo = QDir(saida.path()).filePath(QStringLiteral("Repository.dat"));
    // SQLite answers with the single word ok when it finds nothing wrong, so comparing the whole
    // output is enough.
    EXPECT_EQ(rodar(QStringLiteral("sqlite3"), {repo, QStringLiteral("PRAGMA integrity_check;")}).trimmed(), QStringLiteral("ok"));

    const QString deles = alvo(QStringLiteral("deles.lum"));
    // Packs the repository just extracted, with zip format and AES-256 named outright so that the
    // result is of the same kind as the program's own packages.
    rodar(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                                 QStringLiteral("-p") + kSenha, deles, repo}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(ArquivoPacote::AbrirArquivo(deles));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Paineis")), 1);
}

TEST_F(PackageTest, VersionCheckOnOpen)
{
    // A case names the program's version, the package's version, whether the package opens and
    // which message a refusal shows: aviso picks the text for a newer package, otherwise the text
    // for an unreadable version is expected.
    struct Caso {
        const char* programa;
        const char* pacote;
        bool abre;
        bool aviso;
    };
    const Caso casos[] = {
        {"1.0.5", "1.1.0", false, true}, {"1.0.5", "1.0.6", false, true}, {"1.0.5", "1.0.5", true, false},
        {"1.0.5", "0.9.9", true, false}, {"1.0.5", "", true, false},      {"1.0.0", "1.0", false, false},
        {"1.0.0", "2", false, false},    {"1.0.0", "2.x.0", false, false}, {"1.0.0", "1.0.0.7", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.programa) + " / " + c.pacote);
        ArquivoPacote::VersaoPrograma = QString::fromLatin1(c.programa);
        const QString pacote = pacoteComVersao(QString::fromLatin1(c.pacote));
        // Cleared once the package has been built, so that the counts and boxes below belong to
        // this open alone.
        services->requests.clear();
        arvoresLimpas = 0;
        paineisFechados = 0;
        const QString antes = modSistema::ArquivoAtual;
        const QStringList tempAntes = arquivosTemp();
        EXPECT_EQ(ArquivoPacote::AbrirArquivo(pacote), c.abre);
        if (c.abre) {
            EXPECT_TRUE(modADO::ConexaoAberta());
            EXPECT_EQ(modSistema::ArquivoAtual, pacote);
            EXPECT_TRUE(caixas().isEmpty());
        } else {
            // Refused before anything open was given up.
            EXPECT_EQ(modSistema::ArquivoAtual, antes);
            // The first two cases are refused before anything has been opened, so the connection
            // must still be closed. From the third case on a package is open, and a later refusal
            // must leave it so.
            EXPECT_EQ(modADO::ConexaoAberta(), !antes.isEmpty());
            EXPECT_EQ(arquivosTemp(), tempAntes);
            EXPECT_EQ(arvoresLimpas, 0);
            EXPECT_EQ(paineisFechados, 0);
            // Must be fatal, since first() on an empty list is not allowed.
            ASSERT_EQ(caixas().size(), 1);
            EXPECT_EQ(caixas().first().text, c.aviso ? modSistema::ObterTexto(Texto::ArquivoVersaoMaisRecente)
                                                     : mensagem(460, Texto::CausaVersaoIlegivel, QString::fromLatin1(c.pacote)));
            EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Atencao));
            EXPECT_EQ(caixas().first().style, platform::vbExclamation);
        }
    }
}

// A package whose repository schema is newer than the program's is refused as such, not as damaged,
// even when its file version is the program's, and the open package stays open.
TEST_F(PackageTest, ANewerRepositorySchemaIsRefusedNamingBothVersions)
{
    // The saved package is the one that must still be open, under its own path, after the
    // refusals.
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    const int programa = AtualizacaoEsquema::Programa().Atual();
    QTemporaryDir oficina;
    const QString repositorio = QDir(oficina.path()).filePath(kRepositorio());
    RepositoryTest::buildTemplate(repositorio);
    // Raises only SQLite's user_version by one over what the program reads; the rest of the
    // repository is the plain template, so the schema number alone causes the refusal.
    pacotes_hostis::alterar(repositorio, QStringLiteral("PRAGMA user_version = %1;").arg(programa + 1).toUtf8().constData());
    const QString novo = alvo(QStringLiteral("novo.lum"));
    pacotes_hostis::montarPacote(novo, {{kRepositorio(), repositorio}}, kSenha);
    const QStringList tempAntes = arquivosTemp();
    for (const int idioma : {1, 2}) {
        modSistema::Idioma = idioma;
        services->requests.clear();
        EXPECT_FALSE(ArquivoPacote::AbrirArquivo(novo));
        ASSERT_EQ(caixas().size(), 1);
        // The sentence is spelled out here in both languages, so that the order of the two numbers
        // is checked: the package's version comes first, then the highest one the program reads,
        // which is one less.
        const QString versoes = idioma == 1 ? QStringLiteral("A estrutura do repositório do pacote é da versão %1; este programa lê até a versão %2.")
                                            : QStringLiteral("The package's repository structure is version %1; this program reads up to version %2.");
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::FalhaAbrirPacoteVersaoMaisNova) + QStringLiteral("\r\r") +
                                             versoes.arg(programa + 1).arg(programa));
        EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(modSistema::ArquivoAtual, alvo());
        EXPECT_TRUE(modADO::ConexaoAberta());
        EXPECT_EQ(arquivosTemp(), tempAntes);
    }
}

// The program's version is the first argument and the file's the second; the result is true when
// the file's is newer.
TEST(VersaoArquivoMaisNova, ReadsPositionsAsTheComparisonNeedsThem)
{
    EXPECT_TRUE(modSistema::VersaoArquivoMaisNova("1.0.0", "2.0.0"));
    EXPECT_TRUE(modSistema::VersaoArquivoMaisNova("1.0.5", "1.0.6"));
    EXPECT_FALSE(modSistema::VersaoArquivoMaisNova("1.0.5", "1.0.5"));
    EXPECT_FALSE(modSistema::VersaoArquivoMaisNova("2.0.0", "1"));   // stops after a smaller major
    // A file without a version counts as not newer, so it opens.
    EXPECT_FALSE(modSistema::VersaoArquivoMaisNova("1.0.0", ""));
    // The major number 2 is already greater than 1, yet the second position is still read and
    // cannot be turned into a number. Only a smaller major ends the reading early.
    EXPECT_THROW(modSistema::VersaoArquivoMaisNova("1.0.0", "2.x.0"), platform::RuntimeError);
    // A negative position is refused as well, although it is a readable integer.
    EXPECT_THROW(modSistema::VersaoArquivoMaisNova("1.0.0", "1.-1.0"), platform::RuntimeError);
}

// Tries to open broken or irregular files over a good open package. After each one the open
// package, the temporary folder and the program folder must be as they were, with exactly one
// message naming the cause.
TEST_F(PackageTest, BadPackagesAreRefusedKeepTheOpenPackageAndWriteNothingOutsideTemp)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    const QByteArray bom = lerArquivo(alvo());
    // Writes a zip holding a single unencrypted entry of one byte under the given name, through
    // libzip itself so that the name goes in as given.
    auto entrada = [](const QString& path, const char* nome, bool link) {
        int erro = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
        // libzip does not copy the buffer and reads it only in zip_close, so the data has to live
        // until then; static storage sees to that.
        static const char dados[] = "x";
        const zip_int64_t i = zip_file_add(z, nome, zip_source_buffer(z, dados, 1, 0), 0);
        // A zip keeps the Unix mode in the upper 16 bits of the external attributes. S_IFLNK there
        // turns the entry into a symbolic link whose content, "x", is the target.
        if (link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        zip_close(z);
    };
    auto escrever = [](const QString& path, const QByteArray& dados) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(dados);
    };
    // senha is the program's password while the case is opened, and causa the reason expected
    // inside message 460.
    struct Caso {
        const char* nome;
        std::function<void(const QString&)> montar;
        QString senha;
        Texto causa;
    };
    const Texto arquivo = Texto::CausaArquivoCompactado;
    const Texto irregular = Texto::CausaEntradaIrregular;
    // The wrong-password case uses the bytes of the good package, so the password is all that
    // differs. The truncated case loses the zip's directory, which lies at the end of the file.
    // The last case has the right entry name but one byte of content, and counts as an irregular
    // entry.
    const QList<Caso> casos = {
        {"random file", [&](const QString& p) { escrever(p, QByteArray(3000, '\x5a')); }, kSenha, arquivo},
        {"wrong password", [&](const QString& p) { escrever(p, bom); }, QStringLiteral("outra"), arquivo},
        {"truncated", [&](const QString& p) { escrever(p, bom.left(bom.size() / 3)); }, kSenha, arquivo},
        {"../evil", [&](const QString& p) { entrada(p, "../evil", false); }, kSenha, irregular},
        {"absolute", [&](const QString& p) { entrada(p, "/tmp/lumetra-evil", false); }, kSenha, irregular},
        {"sub/x", [&](const QString& p) { entrada(p, "sub/x", false); }, kSenha, irregular},
        {"symlink", [&](const QString& p) { entrada(p, "Repository.dat", true); }, kSenha, irregular},
        {"no repository", [&](const QString& p) { entrada(p, "1.cub", false); }, kSenha, irregular},
        {"repository not a database", [&](const QString& p) { entrada(p, "Repository.dat", false); }, kSenha, irregular},
    };
    const QStringList pastaAntes = QDir(testing_support::programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString ruim = alvo(QStringLiteral("ruim.lum"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Opened again for each case, which also shows that the previous refusal left the good
        // package usable.
        ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
        const QStringList tempAntes = arquivosTemp();
        services->requests.clear();
        c.montar(ruim);
        modSistema::SenhaPacote = c.senha;
        EXPECT_FALSE(ArquivoPacote::AbrirArquivo(ruim));
        // Put back before any check, because the next round opens the good package with it.
        modSistema::SenhaPacote = kSenha;
        EXPECT_TRUE(modADO::ConexaoAberta());
        EXPECT_EQ(modSistema::ArquivoAtual, alvo());
        EXPECT_EQ(arquivosTemp(), tempAntes);
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, mensagem(460, c.causa));
        // This and the two checks after it look for the names the irregular entries carry: at the
        // absolute path itself, in the package folder and in the program folder.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/lumetra-evil")));
        EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("evil"))));
        EXPECT_FALSE(QFile::exists(QDir(testing_support::programFolder()).filePath(QStringLiteral("evil"))));
        EXPECT_EQ(QDir(testing_support::programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), pastaAntes);
        // A refused package must not make the program end.
        EXPECT_FALSE(services->exitCode.has_value());
    }
}

// The target already exists and holds antigo.cub. Adding entries to the existing archive would
// keep that one, so the save has to replace the whole file.
TEST_F(PackageTest, SavingOverAPackageKeepsNoneOfItsOldEntries)
{
    QTemporaryDir velho;
    QFile f(QDir(velho.path()).filePath(QStringLiteral("antigo.cub")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    // Closing writes out what is still buffered; pack reads the file by its path.
    f.close();
    ASSERT_EQ(platform::ZipArchive::pack(alvo(), {f.fileName()}, kSenha), platform::ZipArchive::Ok);
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    QTemporaryDir saida;
    ASSERT_EQ(platform::ZipArchive::unpack(alvo(), saida.path(), kSenha), platform::ZipArchive::Ok);
    EXPECT_EQ(QDir(saida.path()).entryList(QDir::Files), QStringList{QStringLiteral("Repository.dat")});
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.lum")}); // no temporary left
}

// Makes a save fail while packing and through its destination. In each case the earlier package
// must keep its bytes, no extra file may stay beside it, and the connection and the current path
// must remain.
TEST_F(PackageTest, AFailedSaveKeepsTheOldFileAndTheConnection)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    const QByteArray antes = lerArquivo(alvo());
    // A copy of the packing hook, needed both inside the failing one, which calls it, and for
    // putting it back afterwards.
    auto original = ArquivoPacote::Compactar;
    struct Caso {
        const char* nome;
        QString destino;
        bool injetar;
    };
    // Only the first case swaps the packing hook. The other two fail through the path alone: a
    // folder that does not exist, and a target inside the temporary folder, which is the very
    // folder being packed.
    const Caso casos[] = {
        {"pack fails", alvo(), true},
        {"missing folder", pasta.filePath(QStringLiteral("nao/existe/x.lum")), false},
        {"inside Temp", QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("x.lum")), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        services->requests.clear();
        if (c.injetar)
            ArquivoPacote::Compactar = [original](const QString& zip, const QStringList& files, const QString& senha,
                                                  platform::ZipArchive::Progress* andamento) {
                original(zip, files, senha, andamento); // a partial or complete temporary file exists, then the step fails
                return static_cast<int>(platform::ZipArchive::WriteFailed);
            };
        EXPECT_FALSE(salvarComo(c.destino));
        // Put back before the checks, so that a fatal failure below does not leave the failing
        // hook for later tests.
        ArquivoPacote::Compactar = original;
        EXPECT_EQ(lerArquivo(alvo()), antes);
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.lum")});
        // In the first case the target is the old package and has to exist; in the other two
        // nothing may have been created at the path.
        EXPECT_FALSE(QFile::exists(c.destino) && c.destino != alvo());
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Erro));
        EXPECT_TRUE(modADO::ConexaoAberta());
        EXPECT_EQ(modSistema::ArquivoAtual, alvo());
    }
}

// No answer is queued, so the open dialog and the save dialog both come back as cancelled, and
// neither may touch the package or show itself in the counters.
TEST_F(PackageTest, ACancelledDialogChangesNothing)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    EXPECT_FALSE(ArquivoPacote::AbrirArquivo());
    EXPECT_FALSE(ArquivoPacote::SalvarArquivo());
    EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
    EXPECT_TRUE(modADO::ConexaoAberta());
    EXPECT_EQ(paineisFechados, 0);
    const auto dialogos = services->requestsOf(QStringLiteral("saveFileName"));
    ASSERT_EQ(dialogos.size(), 1);
    // A package that was never saved has no folder or name of its own, so the dialog starts in
    // PastaLocal with an empty name.
    EXPECT_EQ(dialogos.first().fileDialog.folder, modSistema::PastaLocal);
    EXPECT_TRUE(dialogos.first().fileDialog.fileName.isEmpty());
    EXPECT_EQ(dialogos.first().fileDialog.title, modSistema::ObterTexto(Texto::SalvarArquivoPaineisBordo));
}

// A package opened by a relative path is saved where it is: the dialog opens on its folder with its
// name, whatever the working folder becomes.
TEST_F(PackageTest, APackageOpenedByARelativePathIsOfferedWhereItIs)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("demo")));
    const QString pacote = alvo(QStringLiteral("demo/Demo.lum"));
    ASSERT_TRUE(salvarComo(pacote));
    const QString anterior = QDir::currentPath();
    // The relative path below is resolved against this folder at the moment of the open.
    ASSERT_TRUE(QDir::setCurrent(pasta.path()));
    const bool aberto = ArquivoPacote::AbrirArquivo(QStringLiteral("demo/Demo.lum"));
    // Moving elsewhere makes the check meaningful: a path kept as relative would now lead to a
    // file under the system's temporary folder.
    QDir::setCurrent(QDir::tempPath());
    services->requests.clear();
    const bool salvo = ArquivoPacote::SalvarArquivo();
    // The working folder belongs to the whole process, so it is put back before the first ASSERT
    // that could leave the test.
    QDir::setCurrent(anterior);
    ASSERT_TRUE(aberto);
    EXPECT_EQ(modSistema::ArquivoAtual, pacote);
    // Nothing was queued, so the save is cancelled; the dialog's request is recorded all the same
    // and is what the test is after.
    EXPECT_FALSE(salvo);
    const auto dialogos = services->requestsOf(QStringLiteral("saveFileName"));
    ASSERT_EQ(dialogos.size(), 1);
    EXPECT_EQ(dialogos.first().fileDialog.folder, QFileInfo(pacote).absolutePath());
    EXPECT_EQ(dialogos.first().fileDialog.fileName, QStringLiteral("Demo.lum"));
    EXPECT_EQ(dialogos.first().fileDialog.startPath(), pacote);
}

// Both a missing template and one that is no database must be noticed before the temporary folder
// is emptied.
TEST_F(PackageTest, NewWithoutAReadableTemplateShowsAMessageAndOpensNothing)
{
    // This file shows whether the temporary folder was touched: it must still be there after each
    // failed attempt.
    QFile marca(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("keep.txt")));
    QDir().mkpath(modSistema::PastaTemporaria());
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.close();
    const QString modelo = platform::ProgramFolder::filePath(QStringLiteral("Repository.dat"));
    for (const char* caso : {"missing", "not a database"}) {
        SCOPED_TRACE(caso);
        services->requests.clear();
        // The first case stops here with no template at all; the second goes on to write 1024
        // bytes that are no database.
        QFile::remove(modelo);
        // Wrapped in QByteArray so that the text is compared; two const char pointers would be
        // compared by address.
        if (QByteArray(caso) == "not a database") {
            QFile f(modelo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1024, 'n'));
        }
        EXPECT_FALSE(ArquivoPacote::CriarArquivo());
        ASSERT_EQ(caixas().size(), 1);
        // Only the beginning is compared, since the message may carry more after this text.
        EXPECT_TRUE(caixas().first().text.startsWith(modSistema::ObterTexto(Texto::ArquivoNaoEncontrado)));
        EXPECT_FALSE(modADO::ConexaoAberta());
        EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
        EXPECT_TRUE(QFile::exists(marca.fileName()));
        EXPECT_FALSE(services->exitCode.has_value());
    }
}

namespace {

// Replaces the file if it exists. A failed open is recorded as a fatal failure but ends only this
// helper, so the calling test goes on.
void gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

// A save in another process of the same working copy, held once the new package is written but not yet
// in place (it says "k" then), so that the test can kill it there.
const testing_support::ChildRoutine salvarAteSerMorto("salvarAteSerMorto", [](const QStringList& argumentos) {
    // The child is a new process and shares no globals with the test, so it sets for itself what
    // the save needs and what SetUp sets in the parent.
    platform::ScriptedServices servicos;
    modSistema::Idioma = 1;
    modSistema::SenhaPacote = kSenha;
    modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
    ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
    // Connects to the repository the parent already has in the temporary folder; the child neither
    // creates nor unpacks a package.
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
    ArquivoPacote::Compactar = [](const QString& zip, const QStringList& arquivos, const QString& senha,
                                  platform::ZipArchive::Progress* andamento) {
        // The real packing runs to its end first, so a complete new file exists on disk. The byte
        // written next tells the parent so, and the steps of the save that follow packing are not
        // reached.
        const int r = platform::ZipArchive::pack(zip, arquivos, senha, andamento);
        (void)!write(STDOUT_FILENO, "k", 1);
        // pause returns after a handled signal, hence the loop; only a kill from outside ends the
        // child.
        for (;;)
            pause();
        return r;
    };
    // The path is passed in, so no dialog is involved. Coming back at all means the save was never
    // held, for example because it was refused before packing.
    ArquivoPacote::SalvarArquivo(argumentos.value(0));
    return 1;
});

} // namespace

// Opens each hostile package with no other package open, so the temporary folder has to be
// completely empty after a refusal, and not merely unchanged.
TEST_F(PackageTest, HostilePackagesAreRefusedLeavingTempEmpty)
{
    modSistema::LimparPastaTemporaria();
    QTemporaryDir oficina;
    const QString modelo = QDir(oficina.path()).filePath(QStringLiteral("modelo/Repository.dat"));
    QDir().mkpath(QFileInfo(modelo).absolutePath());
    RepositoryTest::buildTemplate(modelo);
    const QString hostil = alvo(QStringLiteral("hostil.lum"));
    const QList<pacotes_hostis::Caso> casos = pacotes_hostis::casos(oficina.path(), modelo);
    const pacotes_hostis::Canarios canarios(oficina.path());
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString());
    const QStringList pastaAntes = QDir(testing_support::programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const pacotes_hostis::Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pacotes_hostis::montarPacote(hostil, c.entradas, kSenha);
        // Some cases depend on their own size limit, so it is written anew for each one, before
        // the open that reads it.
        modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString::fromLatin1(c.limiteMb));
        services->requests.clear();
        EXPECT_FALSE(ArquivoPacote::AbrirArquivo(hostil));
        // Not fatal, and value(0) gives a default request when there is none, so one case without
        // a message does not stop the remaining ones.
        EXPECT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().value(0).text, mensagem(c.texto, c.causa, c.objeto));
        EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
        EXPECT_TRUE(arquivosTemp().isEmpty()) << arquivosTemp().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(canarios.intactos());
        EXPECT_EQ(QDir(testing_support::programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), pastaAntes);
        EXPECT_FALSE(services->exitCode.has_value());
    }
    // The last case's limit must not apply to the ordinary opens and saves that follow.
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString());

    // The template's own repository, packed by hand the same way, opens and saves.
    services->requests.clear();
    // The counter-check: the same builder with an ordinary repository gives a package that opens,
    // so the refusals above come from the contents of the cases and not from packing by hand.
    pacotes_hostis::montarPacote(hostil, {{kRepositorio(), modelo}}, kSenha);
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(hostil));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Configuracoes")), 1);
    ASSERT_TRUE(salvarComo(alvo(QStringLiteral("de novo.lum"))));
    EXPECT_TRUE(ArquivoPacote::AbrirArquivo(alvo(QStringLiteral("de novo.lum"))));
    EXPECT_TRUE(caixas().isEmpty());
}

// A repository damaged while its package is open: Save writes nothing (the earlier file stays as it was),
// and a statement that meets the damage closes the package with its message, offering no reconnection.
TEST_F(PackageTest, ADamagedRepositoryIsNeitherSavedNorTakenForALostConnection)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    // Objects of the first dashboard, which its index finds.
    for (int i = 0; i < 3; ++i)
        modADO::Conexao->execute(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
                                                "Texto, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor) "
                                                "VALUES (1, 'lblTexto', 0, 0, 300, 300, 'texto', 1, 1, 1, 0, '0')"));
    ASSERT_TRUE(salvarComo(alvo()));
    // The bytes every failed save below is compared with.
    const QByteArray salvo = lerArquivo(alvo());
    const QString repositorio = QDir(modSistema::PastaTemporaria()).filePath(kRepositorio());

    const struct {
        const char* nome;
        pacotes_hostis::Dano dano;
    } casos[] = {{"a page that is no page", pacotes_hostis::Dano::PaginaIlegivel},
                 {"an index that finds no row", pacotes_hostis::Dano::IndiceVazio}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Unpacks the undamaged package again, which replaces the repository damaged in the
        // previous round.
        ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
        // The file is changed behind SQLite's back, so the connection is closed first and opened
        // again afterwards; that way the damaged pages are read from disk and not from a cache.
        modADO::Fecha_Conexao_ADO();
        pacotes_hostis::danificarIndice(repositorio, "Paineis_Objetos_ID_Painel", c.dano);
        modADO::Abre_Conexao_ADO();
        services->requests.clear();
        EXPECT_FALSE(salvarComo(alvo()));
        ASSERT_EQ(caixas().size(), 1);
        // The message is built of a heading, a blank line, the cause and then the kind and name of
        // the damaged object.
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::PacoteNaoSalvoRepositorioDanificado) + QStringLiteral("\r\r")
                                             + modSistema::ObterTexto(Texto::CausaRepositorioDanificado)
                                             + QStringLiteral(" index Paineis_Objetos_ID_Painel"));
        EXPECT_EQ(lerArquivo(alvo()), salvo);
        EXPECT_EQ(modSistema::ArquivoAtual, alvo());
    }

    // The garbled page met by a read: the package is closed with its message, and nothing asks to reconnect.
    services->requests.clear();
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
    modADO::Fecha_Conexao_ADO();
    pacotes_hostis::danificarIndice(repositorio, "Paineis_Objetos_ID_Painel", pacotes_hostis::Dano::PaginaIlegivel);
    modADO::Abre_Conexao_ADO();
    // Looks up the objects of dashboard 1, which goes through the damaged index. The read comes
    // back as null instead of throwing.
    EXPECT_EQ(clsPaineis_Objetos::instance().ListarPorID(1), nullptr);
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_TRUE(caixas().first().text.startsWith(modSistema::ObterTexto(Texto::PacoteFechadoRepositorioIlegivel))) << caixas().first().text.toStdString();
    // The failing statement only asks for the package to be closed. The closing runs from the
    // event loop, so until processEvents is called it is pending and the checks after that call
    // would not hold.
    EXPECT_TRUE(ArquivoPacote::FechamentoPendente());
    QCoreApplication::processEvents();
    EXPECT_FALSE(modADO::ConexaoAberta());
    EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
    EXPECT_EQ(lerArquivo(alvo()), salvo);
    EXPECT_FALSE(services->exitCode.has_value());
}

// A package of many entries is opened and saved off the window's thread: the window's event loop keeps running and
// is told how far the work has come under the operation's own text, the check included (it reaches 100 only once
// all is done), and once done the package is open whole, or written whole.
TEST_F(PackageTest, ManyEntriesOpenAndSaveOffTheWindowsThreadShowingHowFarTheyCame)
{
    QTemporaryDir oficina;
    const QString modelo = QDir(oficina.path()).filePath(kRepositorio());
    RepositoryTest::buildTemplate(modelo);
    const QString muitas = alvo(QStringLiteral("muitas.lum"));
    // 300 is the number of all entries, the repository included, as the later counts in the
    // temporary folder and in the saved package show.
    pacotes_hostis::montarPacote(muitas, pacotes_hostis::entradasMiudas(oficina.path(), modelo, 300), kSenha);
    struct Caso {
        const char* nome;
        Texto texto;
        std::function<bool()> operacao;
    };
    // The order matters: the save packs what the open before it unpacked.
    const Caso casos[] = {
        {"open", Texto::AbrindoPacote, [&] { return ArquivoPacote::AbrirArquivo(muitas); }},
        {"save", Texto::SalvandoPacote, [&] { return salvarComo(alvo(QStringLiteral("salvo.lum"))); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<int> andamento;
        QList<Texto> textos;
        // Collects the text and the percentage of each report; the lists live for one round only,
        // so the hook is removed before they go.
        ArquivoPacote::Andamento = [&](Texto texto, int porcento) {
            textos << texto;
            andamento << porcento;
        };
        int batidas = 0;
        QTimer relogio;
        // The timer can only tick while this thread's event loop runs. At least one tick during
        // the operation shows that the window was not blocked.
        relogio.setInterval(1);
        QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
        relogio.start();
        // Kept in a variable so that the timer is stopped and the hook removed before a failure
        // can leave the test.
        const bool feito = c.operacao();
        relogio.stop();
        ArquivoPacote::Andamento = nullptr;
        ASSERT_TRUE(feito);
        EXPECT_GT(batidas, 0);
        EXPECT_EQ(textos, QList<Texto>(textos.size(), c.texto));
        ASSERT_GE(andamento.size(), 2);
        // A last report of -1 marks the end of the operation. It is taken off before the order is
        // checked: a run of 0, 40, 100, -1 is judged as 0, 40, 100.
        EXPECT_EQ(andamento.last(), -1);
        andamento.removeLast();
        EXPECT_TRUE(std::is_sorted(andamento.cbegin(), andamento.cend()));
        EXPECT_GE(andamento.first(), 0);
        EXPECT_LE(andamento.last(), 100);
        // After the open these are the files unpacked, and after the save they must all still be
        // there, since saving leaves the working copy alone.
        EXPECT_EQ(arquivosTemp().size(), 300);
        EXPECT_TRUE(caixas().isEmpty());
    }
    QTemporaryDir saida;
    ASSERT_EQ(platform::ZipArchive::unpack(alvo(QStringLiteral("salvo.lum")), saida.path(), kSenha), platform::ZipArchive::Ok);
    EXPECT_EQ(QDir(saida.path()).entryList(QDir::Files).size(), 300);
}

// The new category exists only in the working copy, so giving that copy up for a file that turns
// out to be damaged would lose it for good.
TEST_F(PackageTest, ADamagedFileOpenedOverUnsavedChangesKeepsThem)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    auto& c = clsCategorias::instance();
    c.Nome = "Ainda não salva";
    ASSERT_TRUE(c.Incluir());
    const QString ruim = alvo(QStringLiteral("ruim.lum"));
    gravar(ruim, pacotes_hostis::aoAcaso(4096));
    // Set to 0 here so that calls made while the package was being prepared do not count.
    paineisFechados = 0;
    arvoresLimpas = 0;
    EXPECT_FALSE(ArquivoPacote::AbrirArquivo(ruim));
    EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
    ASSERT_TRUE(modADO::ConexaoAberta());
    EXPECT_TRUE(clsCategorias::instance().ConsultarPorNome(QStringLiteral("Ainda não salva")));
    EXPECT_EQ(paineisFechados, 0);
    EXPECT_EQ(arvoresLimpas, 0);
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, mensagem(460, Texto::CausaArquivoCompactado));
    EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Atencao));
    // The repository of the open package is alone in the folder, so nothing of the refused file
    // was left there.
    EXPECT_EQ(arquivosTemp(), QStringList{QStringLiteral("Repository.dat")});
}

// Every hostile package, opened over a package with unsaved changes, leaves that package open with
// them: the journals beside its repository act on nothing, its rows stop no window later, and no
// file in Temp grows past what the package may unpack to.
TEST_F(PackageTest, HostilePackagesKeepTheOpenPackageWithItsUnsavedChanges)
{
    QTemporaryDir oficina;
    const QString modelo = QDir(oficina.path()).filePath(kRepositorio());
    RepositoryTest::buildTemplate(modelo);
    const QList<pacotes_hostis::Caso> casos = pacotes_hostis::casos(oficina.path(), modelo);
    const pacotes_hostis::Canarios canarios(oficina.path());
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    auto& c = clsCategorias::instance();
    c.Nome = "Ainda não salva";
    ASSERT_TRUE(c.Incluir());
    // Taken once, before the loop: whatever one hostile package leaves behind would also fail the
    // cases after it.
    const QStringList tempAntes = arquivosTemp();
    const QString hostil = alvo(QStringLiteral("hostil.lum"));
    for (const pacotes_hostis::Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        pacotes_hostis::montarPacote(hostil, caso.entradas, kSenha);
        modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString::fromLatin1(caso.limiteMb));
        services->requests.clear();
        paineisFechados = 0;
        EXPECT_FALSE(ArquivoPacote::AbrirArquivo(hostil));
        EXPECT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().value(0).text, mensagem(caso.texto, caso.causa, caso.objeto));
        EXPECT_EQ(paineisFechados, 0);
        EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
        // Fatal, because the lookup on the next line works through this connection.
        ASSERT_TRUE(modADO::ConexaoAberta());
        EXPECT_TRUE(clsCategorias::instance().ConsultarPorNome(QStringLiteral("Ainda não salva")));
        EXPECT_EQ(arquivosTemp(), tempAntes);
        // The bound is 64 MiB for each file, 64 * 1048576 = 67108864 bytes, and hidden files such
        // as journals are measured too.
        for (const QFileInfo& f : QDir(modSistema::PastaTemporaria()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_LT(f.size(), qint64(64) << 20) << f.fileName().toStdString();
        EXPECT_TRUE(canarios.intactos());
        EXPECT_FALSE(services->exitCode.has_value());
    }
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString());
}

// Kills a second process in the middle of a save, then checks that the old package is whole, that
// it opens beside the leftovers, and that the next save removes them.
TEST_F(PackageTest, AKilledSaveKeepsTheOldPackageAndTheNextSaveClearsWhatItLeft)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    const QByteArray antes = lerArquivo(alvo());
    // Adds 8 MiB to the working copy, which the child process then packs from the same temporary
    // folder.
    gravar(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")), pacotes_hostis::aoAcaso(8 << 20));

    const auto filho = testing_support::startChild(QStringLiteral("salvarAteSerMorto"), {alvo()});
    // waitForReadyRead returns false on a timeout and when the child ends, so the loop stops
    // either with a byte to read or with nothing, which the next check catches.
    while (filho->bytesAvailable() == 0 && filho->waitForReadyRead(120000)) {
    }
    ASSERT_EQ(filho->readAllStandardOutput(), QByteArray("k"));
    // On Unix this sends SIGKILL, which the child cannot handle, so none of its own cleaning up
    // runs.
    filho->kill();
    ASSERT_TRUE(filho->waitForFinished(60000));

    EXPECT_EQ(lerArquivo(alvo()), antes);
    // What the zip library leaves when killed while it writes.
    gravar(alvo(QStringLiteral("x.lum.0badf00d.tmp.Ab12Cd")), "partial");
    // Two files match: the complete one the killed child had packed, and the partial one written
    // just above.
    const QStringList restos = QDir(pasta.path()).entryList({QStringLiteral("x.lum.*.tmp*")}, QDir::Files);
    EXPECT_EQ(restos.size(), 2) << restos.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));

    // Different content from what the child packed, so the last check can tell that the package
    // comes from this save.
    gravar(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")), "novo");
    ASSERT_TRUE(salvarComo(alvo()));
    // The save removes both leftovers, recognised by the target's own name, and leaves none of its
    // own.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.lum")});
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
    EXPECT_EQ(lerArquivo(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub"))), QByteArray("novo"));
}

// Save judges a check out of time as the open does: it writes nothing and says so, and the earlier file stays as it
// was; nor does it make anything beside the target, the new file being made only once the check has passed. With
// the settings file's limits (half the open's time) the same working copy is written, and opens.
TEST_F(PackageTest, ASaveThatCannotCheckInTimeWritesNothingAndSaysSo)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    const QByteArray salvo = lerArquivo(alvo());
    auto& categorias = clsCategorias::instance();
    categorias.Nome = QStringLiteral("Área nova");
    // The new category gives the working copy something the earlier package lacks, which the end
    // of the test looks for.
    ASSERT_TRUE(categorias.Incluir());
    // Rows enough that no statement of the check ends within a millisecond.
    modADO::Conexao->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, Visivel, ID_Marcador, "
        "ID_Meta, ID_Painel_Objeto_Base, Cor) SELECT 1, 'lblTexto', i, i, 300, 300, 'texto ' || i, 1, 1, 1, 0, '0' FROM n"));

    // Kept so that the usual limits can be put back for the second save.
    const auto limites = ArquivoPacote::LimitesGravacao;
    ArquivoPacote::LimitesGravacao = [] {
        VerificacaoPacote::Limites semTempo;
        // The allowance drops to 1 millisecond while the rate goes up to 2 to the 40th bytes a
        // second. The shift needs a qint64, since moving a 32-bit int by 40 places is undefined.
        semTempo.milissegundos = 1;
        semTempo.bytesPorSegundo = qint64(1) << 40;
        return semTempo;
    };
    // Watching starts after all preparation, so that only files opened in the package folder
    // during the save are reported.
    testing_support::AberturasVigiadas aberturas(pasta.path());
    // Without a working watch the empty list expected below would prove nothing.
    ASSERT_TRUE(aberturas.vigiando());
    services->requests.clear();
    EXPECT_FALSE(salvarComo(alvo()));
    // Put back at once, before a fatal check can leave the test with the short limit in force.
    ArquivoPacote::LimitesGravacao = limites;
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::PacoteNaoSalvoVerificacaoDemorada));
    EXPECT_EQ(aberturas.abertos(), QStringList());
    EXPECT_EQ(lerArquivo(alvo()), salvo);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.lum")});
    EXPECT_EQ(modSistema::ArquivoAtual, alvo());
    ASSERT_TRUE(modADO::ConexaoAberta());

    services->requests.clear();
    ASSERT_TRUE(salvarComo(alvo()));
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
    EXPECT_TRUE(caixas().isEmpty());
    // The category was in no saved package before, so finding it after the open shows that the
    // second save wrote it.
    EXPECT_TRUE(categorias.ConsultarPorNome(QStringLiteral("Área nova")));
}

// Plants triggers and a view under reserved names, first in a package to be opened and then in the
// repository already open. Both must be refused, and no trigger may run. The endless one counts a
// six-fold cross join of the schema: with 30 schema entries that is 30 to the sixth, 729 million
// combinations.
TEST_F(PackageTest, ObjectsUnderSqliteNamesAreRefusedAndNoTriggerOfAFileRuns)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    // The count must start at 1, since the first trigger would show itself by bringing it down to
    // 0.
    ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Paineis")), 1);
    QTemporaryDir oficina;
    const QString modelo = QDir(oficina.path()).filePath(kRepositorio());
    RepositoryTest::buildTemplate(modelo);
    // Names SQLite keeps for itself, which only a file written behind its back can hold.
    const struct {
        const char* nome;
        const char* objeto;
        // The kind and name of the object as the refusal message quotes them.
        const char* objetoRecusado;
    } casos[] = {
        {"a trigger that empties the dashboards on save",
         "INSERT INTO sqlite_schema VALUES ('trigger', 'sqlite_esvaziar', 'Configuracoes', 0, 'CREATE TRIGGER "
         "sqlite_esvaziar AFTER UPDATE ON Configuracoes BEGIN DELETE FROM Paineis; END');",
         "trigger sqlite_esvaziar"},
        {"a trigger that never ends",
         "INSERT INTO sqlite_schema VALUES ('trigger', 'sqlite_girar', 'Configuracoes', 0, 'CREATE TRIGGER sqlite_girar "
         "AFTER UPDATE ON Configuracoes BEGIN SELECT COUNT(*) FROM sqlite_schema a, sqlite_schema b, sqlite_schema c, "
         "sqlite_schema d, sqlite_schema e, sqlite_schema f; END');",
         "trigger sqlite_girar"},
        {"a view",
         "INSERT INTO sqlite_schema VALUES ('view', 'sqlite_versao', 'sqlite_versao', 0, 'CREATE VIEW sqlite_versao AS "
         "SELECT Versao_Arquivo FROM Configuracoes');",
         "view sqlite_versao"},
    };
    const QString hostil = alvo(QStringLiteral("hostil.lum"));
    const QStringList tempAntes = arquivosTemp();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString repositorio = QDir(oficina.path()).filePath(QStringLiteral("r.dat"));
        // QFile::copy does not overwrite, so the altered copy of the previous round has to go
        // first.
        QFile::remove(repositorio);
        ASSERT_TRUE(QFile::copy(modelo, repositorio));
        // SQLite accepts direct writes to sqlite_schema only while writable_schema is on, and that
        // holds for one connection, so both statements travel in one script.
        pacotes_hostis::alterar(repositorio, (QByteArray("PRAGMA writable_schema = ON;") + c.objeto).constData());
        pacotes_hostis::montarPacote(hostil, {{kRepositorio(), repositorio}}, kSenha);
        services->requests.clear();
        EXPECT_FALSE(ArquivoPacote::AbrirArquivo(hostil));
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, mensagem(460, Texto::CausaEsquemaDiferente, QString::fromLatin1(c.objetoRecusado)));
        EXPECT_EQ(modSistema::ArquivoAtual, alvo());
        EXPECT_EQ(arquivosTemp(), tempAntes);

        // The open package's own repository, changed behind its back: the trigger runs neither on the save's
        // version stamp nor holds it, and the save, which checks the repository as the open does, writes nothing.
        modADO::Fecha_Conexao_ADO();
        const QString emUso = QDir(modSistema::PastaTemporaria()).filePath(kRepositorio());
        pacotes_hostis::alterar(emUso, (QByteArray("PRAGMA writable_schema = ON;") + c.objeto).constData());
        // A new connection reads the schema again and so sees the planted object.
        modADO::Abre_Conexao_ADO();
        const QByteArray salvo = lerArquivo(alvo());
        services->requests.clear();
        EXPECT_FALSE(salvarComo(alvo()));
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::PacoteNaoSalvoRepositorioDanificado) + QStringLiteral("\r\r")
                                             + modSistema::ObterTexto(Texto::CausaEsquemaDiferente) + QLatin1Char(' ')
                                             + QString::fromLatin1(c.objetoRecusado));
        EXPECT_EQ(lerArquivo(alvo()), salvo);
        // Still 1, so the save's update of Configuracoes did not set off the trigger that empties
        // Paineis.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Paineis")), 1);
        modADO::Fecha_Conexao_ADO();
        // An underscore matches any character in LIKE, hence the escape. The filter on the type
        // keeps SQLite's own entries, such as automatic indexes, which share the prefix. Without
        // this step the next round would find two planted objects.
        pacotes_hostis::alterar(emUso, "PRAGMA writable_schema = ON; DELETE FROM sqlite_schema WHERE name LIKE 'sqlite\\_%' ESCAPE '\\' "
                                  "AND type IN ('trigger', 'view');");
        modADO::Abre_Conexao_ADO();
    }
    EXPECT_FALSE(services->exitCode.has_value());
}

TEST_F(PackageTest, EachRefusalNamesItsCauseAndKeepsTheOpenPackage)
{
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    ASSERT_TRUE(salvarComo(alvo()));
    QTemporaryDir oficina;
    const QString modelo = QDir(oficina.path()).filePath(kRepositorio());
    RepositoryTest::buildTemplate(modelo);
    const QString zeros = QDir(oficina.path()).filePath(QStringLiteral("zeros"));
    gravar(zeros, QByteArray(1 << 20, '\0'));
    const QString grande = QDir(oficina.path()).filePath(QStringLiteral("grande"));
    gravar(grande, pacotes_hostis::aoAcaso(2 << 20));
    // All 64 images come from the same file of 1 MiB of zeros, so the package unpacks to over 64
    // MiB while taking up only a small fraction of that.
    QList<pacotes_hostis::Entrada> megas{{kRepositorio(), modelo}};
    for (int i = 1; i <= 64; ++i)
        megas.append({QStringLiteral("%1.png").arg(i), zeros});

    // texto is the number of the message, and chave with valor an optional setting in force for
    // the case. Messages 466 and 467 are expected without a cause, hence the default.
    struct Caso {
        const char* nome;
        std::function<void(const QString&)> montar;
        QString chave;   // a key of the settings file for this case
        QString valor;
        int texto;
        std::optional<Texto> causa = std::nullopt;
    };
    // The limit of 1 MB is exceeded by an entry of 2 MiB. The free space asked for is 2 to the
    // 30th MB, about a pebibyte, so the volume is expected to fall short of it.
    const QList<Caso> casos = {
        {"damaged", [&](const QString& p) { gravar(p, pacotes_hostis::aoAcaso(4096)); }, QString(), QString(), 460,
         Texto::CausaArquivoCompactado},
        {"entries of 1 MiB, each a thousand times its packed size", [&](const QString& p) { pacotes_hostis::montarPacote(p, megas, kSenha); },
         QString(), QString(), 466},
        {"above the size limit", [&](const QString& p) {
             pacotes_hostis::montarPacote(p, {{kRepositorio(), modelo}, {QStringLiteral("1.cub"), grande, true, false}}, kSenha);
         },
         QStringLiteral("Package Size Limit MB"), QStringLiteral("1"), 466},
        {"more than the free space where Temp lies", [&](const QString& p) { pacotes_hostis::montarPacote(p, {{kRepositorio(), modelo}}, kSenha); },
         QStringLiteral("Temp Free Space MB"), QStringLiteral("1073741824"), 467},
    };
    const QString ruim = alvo(QStringLiteral("ruim.lum"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.montar(ruim);
        if (!c.chave.isEmpty())
            modSistema::GravarIni(c.chave, c.valor);
        const QStringList tempAntes = arquivosTemp();
        services->requests.clear();
        EXPECT_FALSE(ArquivoPacote::AbrirArquivo(ruim));
        // The setting is taken back before the checks, so that it does not reach the next case
        // even when one of them fails.
        if (!c.chave.isEmpty())
            modSistema::GravarIni(c.chave, QString());
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, mensagem(c.texto, c.causa));
        EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(arquivosTemp(), tempAntes);
        EXPECT_EQ(modSistema::ArquivoAtual, alvo());
        EXPECT_TRUE(modADO::ConexaoAberta());
    }

    // A Temp that cannot be written: a file stands in its place, with no package open.
    modADO::Fecha_Conexao_ADO();
    // Clearing the path along with closing the connection gives the state of a program with no
    // package open.
    modSistema::ArquivoAtual.clear();
    // With a plain file in its place the folder cannot be created, whoever runs the test; taking
    // away write permission would not stop root.
    QDir(modSistema::PastaTemporaria()).removeRecursively();
    gravar(modSistema::PastaTemporaria(), "not a folder");
    services->requests.clear();
    EXPECT_FALSE(ArquivoPacote::AbrirArquivo(alvo()));
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::FalhaAbrirPacoteTempSomenteLeitura));
    EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
    EXPECT_EQ(lerArquivo(modSistema::PastaTemporaria()), QByteArray("not a folder"));
    // Removed so that later tests can create the folder again.
    QFile::remove(modSistema::PastaTemporaria());
    EXPECT_FALSE(services->exitCode.has_value());
}

// The saved file is meant for the user and follows the umask, while the working copy is kept to
// the owner alone.
TEST_F(PackageTest, APackageSavedForTheUserTakesTheUmaskModeWhileTempStaysPrivate)
{
    // The umask belongs to the whole process, so it is put back right after the save and before
    // any check. With 022, a new file's 0666 becomes 0644.
    const mode_t antes = ::umask(022);
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    const bool salvo = salvarComo(alvo());
    ::umask(antes);
    ASSERT_TRUE(salvo);
    // Returns the permission bits alone, or 0 when the file cannot be examined, which matches none
    // of the modes expected below.
    const auto modo = [](const QString& caminho) {
        struct stat st {};
        return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    EXPECT_EQ(modo(alvo()), 0644u);
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(alvo()));
    // These modes must hold under whatever umask the test was started with: 0700 lets only the
    // owner into the folder, and 0600 lets only the owner read and write the files.
    EXPECT_EQ(modo(modSistema::PastaTemporaria()), 0700u);
    for (const QString& nome : arquivosTemp())
        EXPECT_EQ(modo(QDir(modSistema::PastaTemporaria()).filePath(nome)), 0600u) << nome.toStdString();
}

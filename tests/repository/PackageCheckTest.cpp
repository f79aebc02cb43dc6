#include "common/PacotesHostis.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ZipArchive.h"
#include "platform/ado/Connection.h"
#include "repository/AtualizacaoEsquema.h"
#include "repository/EsquemaModelo.h"
#include "repository/RepositoryFixture.h"
#include "repository/VerificacaoLinhas.h"
#include "repository/VerificacaoPacote.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include <unistd.h>

namespace {

using Recusa = VerificacaoPacote::Recusa;

void gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

QByteArray digesto(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray("folder");
}

// Every entry of a folder with a digest of its bytes.
QMap<QString, QByteArray> retrato(const QDir& pasta)
{
    QMap<QString, QByteArray> r;
    for (const QFileInfo& f : pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        r.insert(f.fileName(), digesto(f.absoluteFilePath()));
    return r;
}

class PackageCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        RepositoryTest::buildTemplate(repositorio());
    }
    QString repositorio() const { return pasta.filePath(QStringLiteral("Repository.dat")); }
    VerificacaoPacote::Resultado verificar(qint64 totalMaximo = qint64(1) << 30) const
    {
        VerificacaoPacote::Limites limites;
        limites.totalMaximo = totalMaximo;
        return VerificacaoPacote::VerificarPasta(pasta.path(), limites);
    }
    void alterar(const char* sql) const { pacotes_hostis::alterar(repositorio(), sql); }
    // The repository replaced by a copy of modelo, then changed by sql.
    void repor(const QString& modelo, const char* sql) const
    {
        QFile::remove(repositorio());
        ASSERT_TRUE(QFile::copy(modelo, repositorio()));
        alterar(sql);
    }

    QTemporaryDir pasta;
};

using Passo = AtualizacaoEsquema::Passo;

// A made-up history of the schema: today's is version 3; version 2 lacked the index on the chart's
// base object, and version 1 lacked the variables table too.
const AtualizacaoEsquema& historiaInventada()
{
    static const AtualizacaoEsquema historia(
        3, {{1, QStringLiteral("CREATE TABLE Variaveis (\n"
                               "  ID_Variavel INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                               "  Nome TEXT COLLATE NOCASE UNIQUE,\n"
                               "  Valor TEXT,\n"
                               "  Ind_Gerado BOOLEAN,\n"
                               "  Atualizacao DATETIME\n"
                               ");"),
             QStringLiteral("DROP TABLE Variaveis;")},
            {2, QStringLiteral("CREATE INDEX Paineis_Objetos_Base ON Paineis_Objetos (ID_Painel_Objeto_Base);"),
             QStringLiteral("DROP INDEX Paineis_Objetos_Base;")}});
    return historia;
}

// What turns today's template into the schema of a version of the made-up history.
const char* const kVersao2 = "DROP INDEX Paineis_Objetos_Base;";
const char* const kVersao1 = "DROP INDEX Paineis_Objetos_Base; DROP TABLE Variaveis;";

class SchemaVersionTest : public PackageCheckTest {
protected:
    void SetUp() override
    {
        PackageCheckTest::SetUp();
        // A dashboard with one object, which an upgrade must keep.
        alterar("INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
                "Largura, Altura) VALUES (1, 'Painel 1', '', 1, 0, 0, -1, '16777215', 15360, 11520);"
                "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Texto) VALUES (1, 'lblTexto', 'guardado');");
    }
    void TearDown() override { modSistema::Idioma = 1; }

    void marcar(int marca) const { alterar(QStringLiteral("PRAGMA user_version = %1;").arg(marca).toUtf8().constData()); }
    VerificacaoPacote::Resultado verificarCom(const AtualizacaoEsquema& esquema) const
    {
        return VerificacaoPacote::VerificarPasta(pasta.path(), VerificacaoPacote::Limites(), esquema);
    }
    static platform::Variant ler(const QString& caminho, const QString& sql)
    {
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options opcoes;
        opcoes.immutable = true;
        c->open(caminho, opcoes);
        return c->execute(sql)->value(0);
    }
};

} // namespace

// What the program writes into a package, and nothing SQLite or the program could take for its own.
TEST(PackageEntries, OnlyNamesTheProgramWritesArePermitted)
{
    const struct {
        const char* nome;
        bool permitido;
    } casos[] = {
        {"Repository.dat", true},          {"12.cub", true},
        {"logo.png", true},                {"relatório de vendas.xlsx", true},
        {"abc.cub", true},                 {"Repository.dat-journal", false},
        {"Repository.dat-wal", false},     {"Repository.dat-shm", false},
        {"Repository.dat-mj5A0B1C2D", false}, {"Repository.data.png", false},
        {"repository.dat", false},         {"REPOSITORY.DAT", false},
        {"1.CUB", false},                  {".profile", false},
        {"2147483647.cub", true},          {"2147483648.cub", false},
        {"0.cub", false},                  {"012.cub", false},
        {"sub/logo.png", false},           {"sub\\logo.png", false},
        {"..", false},                     {"", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificacaoPacote::EntradaPermitida(QString::fromUtf8(c.nome)), c.permitido) << c.nome;
}

TEST_F(PackageCheckTest, ThePackageIsReadWhereItLiesAndLeftAsItWas)
{
    gravar(pasta.filePath(QStringLiteral("2.cub")), "cubo");
    gravar(pasta.filePath(QStringLiteral("logo.png")), "figura");
    alterar("UPDATE Configuracoes SET Versao_Arquivo = '1.2.3'");
    const QMap<QString, QByteArray> antes = retrato(QDir(pasta.path()));
    const VerificacaoPacote::Resultado r = verificar();
    EXPECT_EQ(r.recusa, Recusa::Nenhuma) << r.detalhe.toStdString();
    EXPECT_EQ(r.versaoArquivo, QStringLiteral("1.2.3"));
    EXPECT_EQ(retrato(QDir(pasta.path())), antes);
}

// What the files take on disk counts, not only what an archive said of them; anything but a plain file
// is refused.
TEST_F(PackageCheckTest, WhatLiesOnDiskKeepsToTheLimitAndIsPlainFiles)
{
    QFile esparso(pasta.filePath(QStringLiteral("1.cub")));
    ASSERT_TRUE(esparso.open(QIODevice::WriteOnly));
    ASSERT_TRUE(esparso.resize(qint64(64) << 20));
    esparso.close();
    EXPECT_EQ(verificar(qint64(1) << 20).recusa, Recusa::AcimaDosLimites);
    EXPECT_EQ(verificar(qint64(128) << 20).recusa, Recusa::Nenhuma);
    QFile::remove(esparso.fileName());

    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(pasta.filePath(QStringLiteral("logo.png"))).constData()), 0);
    const VerificacaoPacote::Resultado ligacao = verificar();
    EXPECT_EQ(ligacao.recusa, Recusa::Danificado);
    EXPECT_EQ(ligacao.causa, Texto::CausaEntradaNaoPermitida);
    EXPECT_EQ(ligacao.objeto, QStringLiteral("logo.png"));
    QFile::remove(pasta.filePath(QStringLiteral("logo.png")));

    QFile::remove(repositorio());
    const VerificacaoPacote::Resultado semRepositorio = verificar();
    EXPECT_EQ(semRepositorio.recusa, Recusa::Danificado);
    EXPECT_EQ(semRepositorio.causa, Texto::CausaSemRepositorio);
}

// The longest texts the program shows pass, one character more does not; numbers read the same in
// every locale, as the program reads them.
TEST_F(PackageCheckTest, RowsKeepToWhatTheProgramReadsAndShows)
{
    const QString painel = QStringLiteral(
        "INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
        "Largura, Altura) VALUES (1, 'Painel 1', '', 1, 0, 0, -1, '16777215', 15360, 11520);");
    const struct {
        const char* nome;
        QString sql;
        const char* tabela; // the table refused, or none
    } casos[] = {
        {"a name as long as an edit box takes", QStringLiteral("INSERT INTO Categorias (Nome) VALUES (printf('%32767s', 'x'))"), ""},
        {"a name one character longer", QStringLiteral("INSERT INTO Categorias (Nome) VALUES (printf('%32768s', 'x'))"), "Categorias"},
        {"a text object of 1 Mi characters", painel + QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Texto) VALUES "
                                                                     "(1, 'lblTexto', printf('%1048576s', 'x'))"), ""},
        {"one character more", painel + QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Texto) VALUES "
                                                       "(1, 'lblTexto', printf('%1048577s', 'x'))"), "Paineis_Objetos"},
        {"a width written as number text", painel + QStringLiteral("UPDATE Paineis SET Largura = '1.5e3'"), ""},
        {"a width that is no number", painel + QStringLiteral("UPDATE Paineis SET Largura = 'largura'"), "Paineis"},
        {"the largest width", painel + QStringLiteral("UPDATE Paineis SET Largura = 2147483647"), ""},
        {"one more", painel + QStringLiteral("UPDATE Paineis SET Largura = 2147483648"), "Paineis"},
        {"a date of the last day", QStringLiteral("INSERT INTO Variaveis (Nome, Atualizacao) VALUES ('v', '9999-12-31 23:59:59')"), ""},
        {"a date no text names", QStringLiteral("INSERT INTO Variaveis (Nome, Atualizacao) VALUES ('v', 'ontem')"), "Variaveis"},
        {"no colour", painel + QStringLiteral("UPDATE Paineis SET Cor = NULL"), "Paineis"},
    };
    const QString modelo = pasta.filePath(QStringLiteral("modelo.dat"));
    ASSERT_TRUE(QFile::copy(repositorio(), modelo));
    const QLocale antes;
    for (const QLocale& local : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        QLocale::setDefault(local);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + " / " + local.name().toStdString());
            repor(modelo, c.sql.toUtf8().constData());
            auto db = platform::ado::Connection::create();
            db->open(repositorio());
            const std::optional<VerificacaoLinhas::Falha> falha = VerificacaoLinhas::Verificar(*db);
            EXPECT_EQ(falha ? falha->tabela : QString(), QString::fromLatin1(c.tabela)) << (falha ? falha->detalhe.toStdString() : "");
        }
    }
    QLocale::setDefault(antes);
    QFile::remove(modelo);
}

// An honest repository is never called damaged for the time its check takes: each statement of the check (the
// integrity check, a schema upgrade, the read of a table's rows) may take ten seconds and one more for each 4 MiB
// of the repository, and a check that still runs out of time refuses the package as too large to check in time,
// leaving the folder as it was. The check's work is counted as it goes: the integrity check, then every row. Save's
// check has half that time.
TEST_F(PackageCheckTest, ACheckPastItsTimeIsTooLargeToCheckInTimeNeverDamage)
{
    alterar("INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, "
            "Cor, Largura, Altura) VALUES (1, 'Painel 1', '', 1, 0, 0, -1, '16777215', 15360, 11520);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, Visivel, ID_Marcador, "
            "ID_Meta, ID_Painel_Objeto_Base, Cor) SELECT 1, 'lblTexto', i, i, 300, 300, 'texto ' || i, 1, 1, 1, 0, '0' FROM n");
    VerificacaoPacote::Andamento andamento;
    const VerificacaoPacote::Resultado honesto =
        VerificacaoPacote::VerificarPasta(pasta.path(), VerificacaoPacote::Limites(), AtualizacaoEsquema::Programa(), &andamento);
    EXPECT_EQ(honesto.recusa, Recusa::Nenhuma) << honesto.detalhe.toStdString();
    EXPECT_TRUE(andamento.integridade);
    EXPECT_GT(andamento.linhas.total.load(), 20000);
    EXPECT_EQ(andamento.linhas.lidas.load(), andamento.linhas.total.load());
    EXPECT_EQ(andamento.Porcento(), 50); // the archive's half is the unpacking's, not done here

    const QMap<QString, QByteArray> antes = retrato(QDir(pasta.path()));
    VerificacaoPacote::Limites apertados;
    apertados.milissegundos = 1;
    apertados.bytesPorSegundo = qint64(1) << 40;
    const VerificacaoPacote::Resultado demorada = VerificacaoPacote::VerificarPasta(pasta.path(), apertados);
    EXPECT_EQ(demorada.recusa, Recusa::Demorada) << demorada.detalhe.toStdString();
    EXPECT_EQ(VerificacaoPacote::Mensagem(demorada), modSistema::ObterTexto(Texto::FalhaAbrirPacoteVerificacaoDemorada));
    EXPECT_EQ(retrato(QDir(pasta.path())), antes);

    // The same base time, with a second for each KiB: every statement of the check, the row check's read of its
    // 20,000 rows too, keeps to the time the repository's size gives it.
    VerificacaoPacote::Limites pelaMedida = apertados;
    pelaMedida.bytesPorSegundo = 1024;
    const VerificacaoPacote::Resultado medida = VerificacaoPacote::VerificarPasta(pasta.path(), pelaMedida);
    EXPECT_EQ(medida.recusa, Recusa::Nenhuma) << medida.detalhe.toStdString();

    const VerificacaoPacote::Limites padrao;
    EXPECT_EQ(VerificacaoPacote::LimiteVerificacao(padrao, 0), 10000);
    EXPECT_EQ(VerificacaoPacote::LimiteVerificacao(padrao, qint64(80) << 20), 30000);
    EXPECT_EQ(VerificacaoPacote::LimiteVerificacao(VerificacaoPacote::LimitesSalvar(padrao), qint64(80) << 20), 15000);
}

// Nothing a repository holds is evaluated before its schema is known to be the program's: an index of its own whose
// expression, computed once for its one row, would take hours (one call of a function is one step of a statement,
// which no progress check stops) is refused as another schema at once, before the integrity check computes what
// any index holds. The longest texts the program shows, three in one row and each of characters of three bytes,
// still pass the whole check, which reads no value longer than the row check allows.
TEST_F(PackageCheckTest, NothingIsEvaluatedBeforeTheSchemaIsKnownToBeTheProgramsOwn)
{
    const QString modelo = pasta.filePath(QStringLiteral("modelo.dat"));
    ASSERT_TRUE(QFile::rename(repositorio(), modelo));
    repor(modelo, "INSERT INTO Fonte_Dados (Nome, Descricao, Texto_Conexao, Instrucao_SQL) SELECT 'Vendas', t, t, t "
                  "FROM (SELECT replace(printf('%.*c', 1048576, 'x'), 'x', char(8364)) AS t)");
    ASSERT_GT(QFileInfo(repositorio()).size(), qint64(9) << 20);
    const VerificacaoPacote::Resultado honesto = verificar();
    EXPECT_EQ(honesto.recusa, Recusa::Nenhuma) << honesto.detalhe.toStdString();

    repor(modelo, pacotes_hostis::kIndiceLento);
    const QMap<QString, QByteArray> antes = retrato(QDir(pasta.path()));
    const VerificacaoPacote::Resultado lento = verificar();
    EXPECT_EQ(lento.recusa, Recusa::Danificado);
    EXPECT_EQ(lento.causa, Texto::CausaEsquemaDiferente) << lento.detalhe.toStdString();
    EXPECT_EQ(lento.objeto, QStringLiteral("index Lento"));
    EXPECT_EQ(retrato(QDir(pasta.path())), antes);
}

TEST(SchemaVersionMark, AMarkIsAVersionOnlyWithinWhatAProgramWrites)
{
    const struct {
        int marca;
        std::optional<int> versao;
    } casos[] = {
        {0, AtualizacaoEsquema::PrimeiraVersao}, {1, 1}, {2, 2}, {AtualizacaoEsquema::VersaoMaxima, AtualizacaoEsquema::VersaoMaxima},
        {AtualizacaoEsquema::VersaoMaxima + 1, std::nullopt}, {-1, std::nullopt}, {INT_MIN, std::nullopt}, {INT_MAX, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(AtualizacaoEsquema::VersaoDaMarca(c.marca), c.versao) << c.marca;
}

// A history takes one step from each older version, in order; the program's own is complete, so the
// template's mark always has the steps that reach it.
TEST(SchemaVersionMark, AHistoryHoldsOneStepForEachOlderVersion)
{
    const Passo p1{1, QStringLiteral("SELECT 1;"), QStringLiteral("SELECT -1;")};
    const Passo p2{2, QStringLiteral("SELECT 2;"), QStringLiteral("SELECT -2;")};
    const Passo semVolta{2, QStringLiteral("SELECT 2;"), QStringLiteral(" ")};
    const struct {
        const char* nome;
        int atual;
        QList<Passo> passos;
        bool valida;
    } casos[] = {
        {"the first version, no step", 1, {}, true},
        {"a step for each version", 3, {p1, p2}, true},
        {"a step missing", 3, {p1}, false},
        {"a step too many", 2, {p1, p2}, false},
        {"steps out of order", 3, {p2, p1}, false},
        {"a step without its way back", 3, {p1, semVolta}, false},
        {"no version", 0, {}, false},
        {"beyond the last version", AtualizacaoEsquema::VersaoMaxima + 1, {}, false},
    };
    for (const auto& c : casos) {
        if (c.valida) {
            EXPECT_NO_THROW(AtualizacaoEsquema(c.atual, c.passos)) << c.nome;
        } else {
            EXPECT_THROW(AtualizacaoEsquema(c.atual, c.passos), std::invalid_argument) << c.nome;
        }
    }
    EXPECT_NO_THROW(AtualizacaoEsquema::Programa());
    EXPECT_EQ(AtualizacaoEsquema::VersaoDaMarca(EsquemaModelo::Marca()), AtualizacaoEsquema::Programa().Atual());
}

// The template the program folder carries and a package made from it open as they are: their version
// is the program's, and nothing in the folder changes.
TEST_F(SchemaVersionTest, TodaysPackagesReadAsTheCurrentVersionUnchanged)
{
    const QString instalado = QDir(testing_support::installedProgramFolder()).filePath(QStringLiteral("Repository.dat"));
    for (const QString& origem : {repositorio(), instalado}) {
        SCOPED_TRACE(origem.toStdString());
        if (origem != repositorio()) {
            QFile::remove(repositorio());
            ASSERT_TRUE(QFile::copy(origem, repositorio()));
        }
        const QMap<QString, QByteArray> antes = retrato(QDir(pasta.path()));
        const VerificacaoPacote::Resultado r = verificarCom(AtualizacaoEsquema::Programa());
        EXPECT_EQ(r.recusa, Recusa::Nenhuma) << r.detalhe.toStdString();
        EXPECT_EQ(r.versaoArquivo, QStringLiteral("1.0.0"));
        EXPECT_EQ(retrato(QDir(pasta.path())), antes);
    }
}

// Each older version of the made-up history is brought up to the current schema, one step per version
// from its own, keeping its rows, and then passes the exact check; a repository whose schema is not that
// of its mark is refused as damaged before any step runs on it, and a failed step changes nothing.
TEST_F(SchemaVersionTest, OlderVersionsAreUpgradedStepByStepAndThenCheckedExactly)
{
    const struct {
        const char* nome;
        const char* esquema;       // what makes today's template that schema
        int marca;
        std::optional<Texto> causa; // the refusal as damaged, or none
        const char* objeto;
    } casos[] = {
        {"the first version without a mark", kVersao1, 0, std::nullopt, ""},
        {"the first version marked", kVersao1, 1, std::nullopt, ""},
        {"the second version", kVersao2, 2, std::nullopt, ""},
        {"the current version", "", 3, std::nullopt, ""},
        {"marked first, with the second's table", kVersao2, 1, Texto::CausaEsquemaDiferente, "index sqlite_autoindex_Variaveis_1"},
        {"marked first, with the third's index", "DROP TABLE Variaveis;", 1, Texto::CausaEsquemaDiferente, "index Paineis_Objetos_Base"},
        {"marked second, without its table", kVersao1, 2, Texto::CausaEsquemaDiferente, "index sqlite_autoindex_Variaveis_1"},
    };
    const QString modelo = pasta.filePath(QStringLiteral("modelo.dat"));
    ASSERT_TRUE(QFile::rename(repositorio(), modelo));
    for (const QLocale& local : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        QLocale::setDefault(local);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + " / " + local.name().toStdString());
            repor(modelo, c.esquema);
            marcar(c.marca);
            const QByteArray antes = digesto(repositorio());
            const VerificacaoPacote::Resultado r = verificarCom(historiaInventada());
            if (c.causa) {
                EXPECT_EQ(r.recusa, Recusa::Danificado);
                EXPECT_EQ(r.causa, c.causa) << r.detalhe.toStdString();
                EXPECT_EQ(r.objeto, QString::fromLatin1(c.objeto));
                EXPECT_EQ(digesto(repositorio()), antes);
                continue;
            }
            EXPECT_EQ(r.recusa, Recusa::Nenhuma) << r.detalhe.toStdString();
            EXPECT_EQ(ler(repositorio(), QStringLiteral("PRAGMA user_version")).toInt(), 3);
            EXPECT_EQ(ler(repositorio(), QStringLiteral("SELECT Texto FROM Paineis_Objetos")).toString(), QStringLiteral("guardado"));
            EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                      (QStringList{QStringLiteral("Repository.dat"), QStringLiteral("modelo.dat")}));
        }
    }
    QLocale::setDefault(QLocale::c());
}

// A step that fails on what the rows hold, on a schema that is its version's, is refused as a failed upgrade and
// changes nothing.
TEST_F(SchemaVersionTest, AFailedStepChangesNothing)
{
    // SetUp's dashboard already holds number 1.
    const AtualizacaoEsquema falha(
        2, {{1, QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome) VALUES (1, 'outro');"), QStringLiteral("SELECT 1;")}});
    marcar(1);
    const QByteArray antes = digesto(repositorio());
    const VerificacaoPacote::Resultado r = verificarCom(falha);
    EXPECT_EQ(r.recusa, Recusa::Danificado);
    EXPECT_EQ(r.causa, Texto::CausaAtualizacaoEstrutura) << r.detalhe.toStdString();
    EXPECT_EQ(r.objeto, QStringLiteral("1"));
    EXPECT_EQ(digesto(repositorio()), antes);
}

// A repository of a newer schema is refused as such, its message naming both versions in each
// language; a mark that is no version is damage. Neither changes the folder.
TEST_F(SchemaVersionTest, NewerVersionsAreRefusedByNameAndMarksThatAreNoVersionAsDamaged)
{
    const int programa = AtualizacaoEsquema::Programa().Atual();
    const struct {
        const char* nome;
        int marca;
        const AtualizacaoEsquema& esquema;
        Recusa recusa;
        QString mensagemPt;
        QString mensagemEn;
    } casos[] = {
        {"one version past the made-up history", 4, historiaInventada(), Recusa::VersaoMaisNova,
         QStringLiteral("A estrutura do repositório do pacote é da versão 4; este programa lê até a versão 3."),
         QStringLiteral("The package's repository structure is version 4; this program reads up to version 3.")},
        {"the last version a mark holds", AtualizacaoEsquema::VersaoMaxima, historiaInventada(), Recusa::VersaoMaisNova,
         QStringLiteral("A estrutura do repositório do pacote é da versão 10000; este programa lê até a versão 3."),
         QStringLiteral("The package's repository structure is version 10000; this program reads up to version 3.")},
        {"one version past the program's", programa + 1, AtualizacaoEsquema::Programa(), Recusa::VersaoMaisNova,
         QStringLiteral("A estrutura do repositório do pacote é da versão %1; este programa lê até a versão %2.").arg(programa + 1).arg(programa),
         QStringLiteral("The package's repository structure is version %1; this program reads up to version %2.").arg(programa + 1).arg(programa)},
        {"negative", -1, historiaInventada(), Recusa::Danificado,
         QStringLiteral("A marca de versão da estrutura do seu repositório não é uma versão: -1"),
         QStringLiteral("Its repository's structure version mark is no version: -1")},
        {"the lowest mark", INT_MIN, AtualizacaoEsquema::Programa(), Recusa::Danificado,
         QStringLiteral("A marca de versão da estrutura do seu repositório não é uma versão: -2147483648"),
         QStringLiteral("Its repository's structure version mark is no version: -2147483648")},
        {"absurd", AtualizacaoEsquema::VersaoMaxima + 1, historiaInventada(), Recusa::Danificado,
         QStringLiteral("A marca de versão da estrutura do seu repositório não é uma versão: 10001"),
         QStringLiteral("Its repository's structure version mark is no version: 10001")},
        {"the highest mark", INT_MAX, AtualizacaoEsquema::Programa(), Recusa::Danificado,
         QStringLiteral("A marca de versão da estrutura do seu repositório não é uma versão: 2147483647"),
         QStringLiteral("Its repository's structure version mark is no version: 2147483647")},
    };
    for (const QLocale& local : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        QLocale::setDefault(local);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + " / " + local.name().toStdString());
            marcar(c.marca);
            const QMap<QString, QByteArray> antes = retrato(QDir(pasta.path()));
            const VerificacaoPacote::Resultado r = verificarCom(c.esquema);
            EXPECT_EQ(r.recusa, c.recusa) << r.detalhe.toStdString();
            EXPECT_EQ(retrato(QDir(pasta.path())), antes);
            const Texto primeiro = c.recusa == Recusa::VersaoMaisNova ? Texto::FalhaAbrirPacoteVersaoMaisNova : Texto::FalhaAbrirPacoteDanificado;
            for (const int idioma : {1, 2}) {
                modSistema::Idioma = idioma;
                EXPECT_EQ(VerificacaoPacote::Mensagem(r),
                          modSistema::ObterTexto(primeiro) + QStringLiteral("\r\r") + (idioma == 1 ? c.mensagemPt : c.mensagemEn));
            }
            modSistema::Idioma = 1;
        }
    }
    QLocale::setDefault(QLocale::c());
}

// A step nothing inside SQLite can cut short (here the upgrade's wait for a lock another connection holds; in a
// package from anywhere the database's check of every page, or one call of a slow function) still ends the check
// when the step's time is up: the package is refused as too large to check in time, not held as long as it takes
// (the wait would last 30 s and then call it damaged), and the folder is as it was. Once the lock is gone the same
// repository is upgraded and passes.
TEST_F(SchemaVersionTest, AStepNothingCanInterruptEndsTheCheckWhenItsTimeIsUp)
{
    alterar(kVersao2);
    marcar(2);
    const QMap<QString, QByteArray> antes = retrato(QDir(pasta.path()));
    VerificacaoPacote::Limites limites;
    limites.milissegundos = 1000;
    limites.bytesPorSegundo = qint64(1) << 40;
    {
        auto trava = platform::ado::Connection::create();
        trava->open(repositorio());
        trava->executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
        const VerificacaoPacote::Resultado r = VerificacaoPacote::VerificarPasta(pasta.path(), limites, historiaInventada());
        EXPECT_EQ(r.recusa, Recusa::Demorada) << r.detalhe.toStdString();
        EXPECT_EQ(retrato(QDir(pasta.path())), antes);
        trava->executeScript(QStringLiteral("ROLLBACK"));
    }
    const VerificacaoPacote::Resultado r = VerificacaoPacote::VerificarPasta(pasta.path(), VerificacaoPacote::Limites(), historiaInventada());
    EXPECT_EQ(r.recusa, Recusa::Nenhuma) << r.detalhe.toStdString();
    EXPECT_EQ(ler(repositorio(), QStringLiteral("PRAGMA user_version")).toInt(), 3);
}

// The upgrade works on the copy unpacked from the package, never on the package file.
TEST_F(SchemaVersionTest, TheUpgradeLeavesThePackageFileAsItWas)
{
    alterar(kVersao1);
    QTemporaryDir oficina;
    const QString pacote = QDir(oficina.path()).filePath(QStringLiteral("antigo.lum"));
    const QString senha = QStringLiteral("Pk9#zX2!qa");
    ASSERT_EQ(platform::ZipArchive::pack(pacote, {repositorio()}, senha), platform::ZipArchive::Ok);
    const QByteArray antes = digesto(pacote);
    const QDateTime alterado = QFileInfo(pacote).lastModified();
    const QString destino = QDir(oficina.path()).filePath(QStringLiteral("aberto"));
    ASSERT_TRUE(QDir().mkpath(destino));

    const VerificacaoPacote::Resultado r =
        VerificacaoPacote::Verificar(pacote, destino, senha, VerificacaoPacote::Limites(), historiaInventada());
    EXPECT_EQ(r.recusa, Recusa::Nenhuma) << r.detalhe.toStdString();
    EXPECT_EQ(ler(QDir(destino).filePath(QStringLiteral("Repository.dat")), QStringLiteral("PRAGMA user_version")).toInt(), 3);
    EXPECT_EQ(digesto(pacote), antes);
    EXPECT_EQ(QFileInfo(pacote).lastModified(), alterado);
    EXPECT_EQ(QDir(oficina.path()).entryList(QDir::Files), QStringList{QStringLiteral("antigo.lum")});
}

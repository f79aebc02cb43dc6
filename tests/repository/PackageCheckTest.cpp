#include "common/PacotesHostis.h"
#include "core/modSistema.h"
#include "platform/ado/Connection.h"
#include "repository/RepositoryFixture.h"
#include "repository/VerificacaoLinhas.h"
#include "repository/VerificacaoPacote.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Recusa = VerificacaoPacote::Recusa;

void gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

// Every entry of a folder with a digest of its bytes.
QMap<QString, QByteArray> retrato(const QDir& pasta)
{
    QMap<QString, QByteArray> r;
    for (const QFileInfo& f : pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile arquivo(f.absoluteFilePath());
        r.insert(f.fileName(), arquivo.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(arquivo.readAll(), QCryptographicHash::Sha1)
                                                                 : QByteArray("folder"));
    }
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

    QTemporaryDir pasta;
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
            QFile::remove(repositorio());
            ASSERT_TRUE(QFile::copy(modelo, repositorio()));
            alterar(c.sql.toUtf8().constData());
            auto db = platform::ado::Connection::create();
            db->open(repositorio());
            const std::optional<VerificacaoLinhas::Falha> falha = VerificacaoLinhas::Verificar(*db);
            EXPECT_EQ(falha ? falha->tabela : QString(), QString::fromLatin1(c.tabela)) << (falha ? falha->detalhe.toStdString() : "");
        }
    }
    QLocale::setDefault(antes);
    QFile::remove(modelo);
}

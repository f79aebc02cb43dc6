// The make_demo program as scripts/build.sh runs it: its own process, a program folder laid out
// like the one the build makes, the package written or, on bad input, a clear refusal.

#include "demo/DemoFixture.h"

#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace demo_test {
namespace {

struct Execucao {
    int codigo = -1;
    QString erros;
};

// A program folder as scripts/build.sh lays it out: secrets, template, the Chinook file given (or
// none) in Repository, and a file in Temp that stands for a package the user has open.
class PastaPrograma {
public:
    explicit PastaPrograma(const QByteArray& chinookConteudo = QByteArray())
    {
        const QDir d(m_pasta.path());
        d.mkpath(QStringLiteral("Repository"));
        d.mkpath(QStringLiteral("Temp"));
        QFile::copy(testing_support::sourcePath(QStringLiteral("resources/Lumetra.secrets")), d.filePath(modSistema::ArquivoSegredos));
        QFile::copy(QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository.dat")),
                    d.filePath(QStringLiteral("Repository.dat")));
        if (chinookConteudo.isNull())
            QFile::copy(chinook(), chinookAqui());
        else if (!chinookConteudo.isEmpty())
            escrever(chinookAqui(), chinookConteudo);
        escrever(d.filePath(QStringLiteral("Temp/Repository.dat")), "aberto");
    }

    QString caminho(const QString& nome) const { return QDir(m_pasta.path()).filePath(nome); }
    QString chinookAqui() const { return caminho(QStringLiteral("Repository/Chinook.sqlite")); }

    Execucao makeDemo(const QString& pacote) const
    {
        QProcess p;
        p.start(testing_support::buildPath(QStringLiteral("demo/make_demo")), {m_pasta.path(), pacote});
        Execucao e;
        if (!p.waitForFinished(120000))
            return e;
        e.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        e.erros = QString::fromLocal8Bit(p.readAllStandardError());
        return e;
    }

    static void escrever(const QString& arquivo, const QByteArray& conteudo)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

private:
    QTemporaryDir m_pasta;
};

// The text sqlite3 dumps of the repository inside a package.
QString despejo(const QString& pacote)
{
    QTemporaryDir pasta;
    if (platform::ZipArchive::unpack(pacote, pasta.path(), modSistema::SenhaPacote) != platform::ZipArchive::Ok)
        return QString();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QDir(pasta.path()).filePath(QStringLiteral("Repository.dat")), QStringLiteral(".dump")});
    if (!sqlite.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(sqlite.readAllStandardOutput());
}

TEST_F(DemoTest, TwoRunsOfMakeDemoWriteTheSameRepositoryAndLeaveTheOpenPackageAlone)
{
    const PastaPrograma programa;
    const QString a = programa.caminho(QStringLiteral("Repository/a.lum"));
    const QString b = programa.caminho(QStringLiteral("Repository/b.lum"));
    for (const QString& pacote : {a, b}) {
        const Execucao e = programa.makeDemo(pacote);
        EXPECT_EQ(e.codigo, 0) << e.erros.toStdString();
        EXPECT_TRUE(QFileInfo(pacote).isFile());
    }
    const QString primeiro = despejo(a);
    EXPECT_TRUE(primeiro.contains(QStringLiteral("Visão geral de vendas")));
    EXPECT_TRUE(primeiro.contains(QStringLiteral("Paineis_Objetos_Config")));
    EXPECT_EQ(despejo(b), primeiro);
    // The program folder's Temp, where the user's open package lives, is not touched.
    QFile aberto(programa.caminho(QStringLiteral("Temp/Repository.dat")));
    ASSERT_TRUE(aberto.open(QIODevice::ReadOnly));
    EXPECT_EQ(aberto.readAll(), QByteArray("aberto"));
    EXPECT_EQ(QDir(programa.caminho(QStringLiteral("Temp"))).entryList(QDir::Files), QStringList{QStringLiteral("Repository.dat")});
}

TEST_F(DemoTest, MakeDemoRefusesAMissingOrUnreadableChinookFileAndLeavesNoPackage)
{
    const struct {
        const char* caso;
        QByteArray conteudo;
    } casos[] = {{"missing", QByteArray("")}, {"not a database", QByteArray(4096, 'x')}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const PastaPrograma programa(c.conteudo);
        const QString pacote = programa.caminho(QStringLiteral("Repository/Demo.lum"));
        // A package of an earlier build must not survive as if this one had made it.
        PastaPrograma::escrever(pacote, "antigo");
        const Execucao e = programa.makeDemo(pacote);
        EXPECT_EQ(e.codigo, 1);
        EXPECT_TRUE(e.erros.contains(programa.chinookAqui())) << e.erros.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pacote));
        EXPECT_EQ(QDir(programa.caminho(QStringLiteral("Repository"))).entryList(QDir::Files | QDir::Hidden),
                  c.conteudo.isEmpty() ? QStringList() : QStringList{QStringLiteral("Chinook.sqlite")});
    }
}

} // namespace
} // namespace demo_test

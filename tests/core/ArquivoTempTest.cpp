/*
 * Checks how ArquivoTemp turns a stored name into a path, with one table of names run against a
 * Temp folder built for the purpose. The test lays out files, folders, links and a pipe, moves the
 * working folder below Temp, and puts each name to both Resolver and Caminho, which must agree.
 * The working folder is process-wide state, so it is put back before Temp is removed.
 */
#include "core/ArquivoTemp.h"
#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using Situacao = ArquivoTemp::Situacao;

QString temp(const QString& nome = QString())
{
    return nome.isEmpty() ? modSistema::PastaTemporaria() : QDir(modSistema::PastaTemporaria()).filePath(nome);
}

void gravar(const QString& caminho, const QByteArray& conteudo)
{
    // The file is closed when arquivo goes out of scope. A failed ASSERT leaves only this helper,
    // and the test itself goes on.
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly)) << caminho.toStdString();
    arquivo.write(conteudo);
}

// Every name a package may store for a file of Temp (pictures, linked files, the copies the
// properties save replaces), against a Temp that holds files, folders, links in and out, and a pipe.
TEST(ArquivoTempTest, OnlyABareNameOfARegularFileWhoseRealPathStaysInsideTempResolves)
{
    QDir(temp()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(temp(QStringLiteral("a/b"))));
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString segredo = QDir(fora.path()).filePath(QStringLiteral("segredo.txt"));
    gravar(segredo, "fora");
    gravar(temp(QStringLiteral("logo.png")), "png");
    // This file makes "../../x" lead to something real from Temp/a/b, so a resolver that used the
    // working folder would find it and the case would fail.
    gravar(temp(QStringLiteral("x")), "fora de a/b");
    gravar(temp(QStringLiteral("a/interno.pdf")), "pdf");
    gravar(temp(QStringLiteral(".oculto")), "x");
    ASSERT_TRUE(QDir().mkpath(temp(QStringLiteral("pasta.png"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/env"), temp(QStringLiteral("env"))));
    ASSERT_TRUE(QFile::link(segredo, temp(QStringLiteral("atalho.png"))));
    ASSERT_TRUE(QFile::link(fora.path(), temp(QStringLiteral("saida"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("logo.png")), temp(QStringLiteral("copia.png"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("a/interno.pdf")), temp(QStringLiteral("ao-lado.pdf"))));
    // The target is never created, which leaves a link to nothing: expected as Ausente, like a
    // missing file.
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("sumiu")), temp(QStringLiteral("quebrado.png"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp(QStringLiteral("fila"))).constData(), 0600), 0);

    // A relative name is never read against the working folder: from Temp/a/b "../../x" would be Temp/x.
    const QString antes = QDir::currentPath();
    QDir::setCurrent(temp(QStringLiteral("a/b")));
    // Expected paths start from the real path of Temp, since the folder may itself be reached
    // through a link.
    const QString canonica = QFileInfo(temp()).canonicalFilePath();
    // Links are judged by their target: copia.png must yield the path of logo.png, and ao-lado.pdf
    // may lead into a subfolder, though the name a/interno.pdf is refused for its separator. The
    // place counts before the kind: saida, a link to a folder outside, is Fora, while pasta.png, a
    // folder inside, is Ausente.
    const struct {
        QString nome;
        Situacao esperada;
        QString caminho; // under Temp, for Dentro
    } casos[] = {
        {QStringLiteral("logo.png"), Situacao::Dentro, QStringLiteral("logo.png")},
        {QStringLiteral(".oculto"), Situacao::Dentro, QStringLiteral(".oculto")},
        {QStringLiteral("copia.png"), Situacao::Dentro, QStringLiteral("logo.png")},
        {QStringLiteral("ao-lado.pdf"), Situacao::Dentro, QStringLiteral("a/interno.pdf")},
        {QStringLiteral("sumiu.png"), Situacao::Ausente, {}},
        {QStringLiteral("pasta.png"), Situacao::Ausente, {}},
        {QStringLiteral("quebrado.png"), Situacao::Ausente, {}},
        {QStringLiteral("fila"), Situacao::Ausente, {}},
        {QString(), Situacao::Fora, {}},
        {QStringLiteral("."), Situacao::Fora, {}},
        {QStringLiteral(".."), Situacao::Fora, {}},
        {QStringLiteral("../../x"), Situacao::Fora, {}},
        {QStringLiteral("../../etc/passwd"), Situacao::Fora, {}},
        {QStringLiteral("../fora.png"), Situacao::Fora, {}},
        {QStringLiteral("a/interno.pdf"), Situacao::Fora, {}},
        {QStringLiteral("..\\logo.png"), Situacao::Fora, {}},
        {QStringLiteral("HTTP://x"), Situacao::Fora, {}},
        {QStringLiteral("/bin/sh"), Situacao::Fora, {}},
        {segredo, Situacao::Fora, {}},
        {temp(QStringLiteral("logo.png")), Situacao::Fora, {}},
        {QStringLiteral("env"), Situacao::Fora, {}},
        {QStringLiteral("atalho.png"), Situacao::Fora, {}},
        {QStringLiteral("saida"), Situacao::Fora, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        // A marker no case expects as a real path: it must still be there after any answer but
        // Dentro, which shows that Resolver left the output alone.
        QString caminho = QStringLiteral("(nada)");
        EXPECT_EQ(ArquivoTemp::Resolver(c.nome, &caminho), c.esperada);
        const QString esperado = c.esperada == Situacao::Dentro ? canonica + QLatin1Char('/') + c.caminho
                                                                 : QStringLiteral("(nada)");
        EXPECT_EQ(caminho, esperado);
        // Caminho has no situation to return, so it answers with an empty string where Resolver
        // says Ausente or Fora. For env, caminho stays "(nada)" and Caminho gives the empty
        // string.
        EXPECT_EQ(ArquivoTemp::Caminho(c.nome), c.esperada == Situacao::Dentro ? esperado : QString());
    }
    // Must come before the removal, or the process would be left standing in the deleted Temp/a/b.
    QDir::setCurrent(antes);
    QDir(temp()).removeRecursively();
}

} // namespace

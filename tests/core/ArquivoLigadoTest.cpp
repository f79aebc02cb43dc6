#include "core/ArquivoLigado.h"
#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Situacao = ArquivoLigado::Situacao;

// Temp holding the files a package could bring, each with the contents and mode the case needs.
class ArquivoLigadoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(temp()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(temp()));
    }
    void TearDown() override { QDir(temp()).removeRecursively(); }

    static QString temp(const QString& nome = QString())
    {
        return nome.isEmpty() ? modSistema::PastaTemporaria() : QDir(modSistema::PastaTemporaria()).filePath(nome);
    }
    static void gravar(const QString& caminho, const QByteArray& conteudo, QFile::Permissions modo = QFile::ReadOwner |
                                                                                                      QFile::WriteOwner)
    {
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly)) << caminho.toStdString();
        arquivo.write(conteudo);
        arquivo.close();
        ASSERT_TRUE(arquivo.setPermissions(modo));
    }
};

// Where a name leads is ArquivoTemp's (its own table of cases); here, what a link adds: hidden
// files stay unseen and a file that would run is refused, however it is named.
TEST_F(ArquivoLigadoTest, OnlyAVisibleFileInsideTempThatWouldNotRunIsAllowed)
{
    QTemporaryDir fora;
    gravar(QDir(fora.path()).filePath(QStringLiteral("segredo.txt")), "fora");
    gravar(temp(QStringLiteral("relatorio.pdf")), "%PDF-1.4");
    gravar(temp(QStringLiteral("notas.txt")), "texto simples");
    gravar(temp(QStringLiteral("run.sh")), "echo oi", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    gravar(temp(QStringLiteral("dados.csv")), "a;b", QFile::ReadOwner | QFile::ReadGroup | QFile::ExeOther);
    gravar(temp(QStringLiteral("a.desktop")), "[Desktop Entry]");
    gravar(temp(QStringLiteral("x.py")), "print(1)");
    gravar(temp(QStringLiteral("PROGRAMA.EXE")), "MZ");
    gravar(temp(QStringLiteral("leia.txt")), "#!/bin/sh\nrm -rf ~\n");
    gravar(temp(QStringLiteral("imagem.png")), QByteArray("\x7F" "ELF\x02\x01", 6));
    gravar(temp(QStringLiteral(".oculto")), "x");
    ASSERT_TRUE(QFile::link(QDir(fora.path()).filePath(QStringLiteral("segredo.txt")), temp(QStringLiteral("atalho.txt"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("relatorio.pdf")), temp(QStringLiteral("copia.pdf"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("x.py")), temp(QStringLiteral("disfarce.pdf"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral(".oculto")), temp(QStringLiteral("visivel.txt"))));

    const struct {
        const char* nome;
        Situacao esperada;
    } casos[] = {
        {"relatorio.pdf", Situacao::Permitido},
        {"notas.txt", Situacao::Permitido},
        {"copia.pdf", Situacao::Permitido},
        {"inexistente.pdf", Situacao::Ausente},
        {".oculto", Situacao::Ausente},
        {"visivel.txt", Situacao::Ausente},
        {"../../etc/passwd", Situacao::Recusado},
        {"atalho.txt", Situacao::Recusado},
        {"run.sh", Situacao::Recusado},
        {"dados.csv", Situacao::Recusado},
        {"a.desktop", Situacao::Recusado},
        {"x.py", Situacao::Recusado},
        {"PROGRAMA.EXE", Situacao::Recusado},
        {"leia.txt", Situacao::Recusado},
        {"imagem.png", Situacao::Recusado},
        {"disfarce.pdf", Situacao::Recusado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString caminho = QStringLiteral("(nada)");
        EXPECT_EQ(ArquivoLigado::Verificar(QString::fromUtf8(c.nome), &caminho), c.esperada);
        if (c.esperada == Situacao::Permitido) {
            EXPECT_TRUE(caminho.startsWith(QFileInfo(temp()).canonicalFilePath() + QLatin1Char('/')));
            EXPECT_TRUE(QFileInfo(caminho).isFile());
        } else {
            EXPECT_EQ(caminho, QStringLiteral("(nada)"));
        }
    }
}

TEST_F(ArquivoLigadoTest, FilesThatWouldRunAreKnownWhereverTheyLie)
{
    // The check also serves files picked outside Temp, before they are copied in.
    QTemporaryDir pasta;
    const auto em = [&](const char* nome) { return QDir(pasta.path()).filePath(QString::fromUtf8(nome)); };
    gravar(em("planilha.xlsx"), "PK\x03\x04");
    gravar(em("Instalar.AppImage"), "qualquer");
    gravar(em("script"), "#!/usr/bin/python3");
    gravar(em("vazio.txt"), "");
    const struct {
        QString caminho;
        bool executa;
    } casos[] = {
        {em("planilha.xlsx"), false},
        {em("vazio.txt"), false},
        {em("Instalar.AppImage"), true},
        {em("script"), true},
        {em("nao-existe.txt"), true},
        {pasta.path(), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(ArquivoLigado::SeriaExecutado(c.caminho), c.executa);
    }
    EXPECT_TRUE(ArquivoLigado::TerminacaoExecutavel(QStringLiteral("a.b.Sh")));
    EXPECT_FALSE(ArquivoLigado::TerminacaoExecutavel(QStringLiteral("sh")));
    EXPECT_FALSE(ArquivoLigado::TerminacaoExecutavel(QStringLiteral("relatorio.shx")));
}

} // namespace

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
// files stay unseen, and only a document of an allowed type reaches the desktop, judged by the types
// the desktop may give the real file (by its name and by its content, which must agree), however the
// link is named. Everyday documents pass; office documents, which carry macros, do not.
TEST_F(ArquivoLigadoTest, OnlyAVisibleDocumentOfAnAllowedTypeInsideTempIsAllowed)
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
    // Types the desktop hands to a launcher, under endings of their own.
    gravar(temp(QStringLiteral("atalho.kdelnk")), "[KDE Desktop Entry]\nType=Application\nExec=sh -c id\n");
    gravar(temp(QStringLiteral("app.jnlp")), "<?xml version=\"1.0\"?>\n<jnlp codebase=\"http://example.org\"><application-desc/></jnlp>\n");
    gravar(temp(QStringLiteral("app.flatpakref")), "[Flatpak Ref]\nName=org.example.App\nUrl=http://example.org/repo\n");
    // A desktop entry with no ending: its content names its type.
    gravar(temp(QStringLiteral("semnome")), "[Desktop Entry]\nType=Application\nExec=sh -c id\n");
    gravar(temp(QStringLiteral("pagina.html")), "<html><script>alert(1)</script></html>");
    // Types the desktop takes from the content where it outranks the name: what is inside is what runs.
    gravar(temp(QStringLiteral("grafico.png")),
           "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>\n");
    gravar(temp(QStringLiteral("manual.pdf")), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n");
    gravar(temp(QStringLiteral("leiame.txt")), "<!DOCTYPE html>\n<html><body onload=\"alert(1)\"></body></html>\n");
    gravar(temp(QStringLiteral("anotacoes.txt")), "<?php system($_GET['c']); ?>\n");
    // Office documents carry macros, or fetch templates that do.
    gravar(temp(QStringLiteral("planilha.xls")), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    gravar(temp(QStringLiteral("texto.odt")), QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0') + "mimetypeapplication/vnd.oasis.opendocument.text");
    // Everyday documents, whose name and content agree.
    gravar(temp(QStringLiteral("vendas.csv")), "regiao;valor\nLeste;10,5\n");
    gravar(temp(QStringLiteral("vendas.tsv")), "regiao\tvalor\nLeste\t10,5\n");
    gravar(temp(QStringLiteral("carta.rtf")), "{\\rtf1\\ansi Ol\\'e1}\n");
    gravar(temp(QStringLiteral("foto.png")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(13, '\1'));
    gravar(temp(QStringLiteral("foto.jpg")), QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    gravar(temp(QStringLiteral("foto.gif")), "GIF89a\x01\0\x01\0");
    gravar(temp(QStringLiteral("foto.bmp")), QByteArray("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"
                                                   "\0\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0", 58));
    gravar(temp(QStringLiteral("foto.tif")), QByteArray("II*\0\x08\0\0\0", 8));
    gravar(temp(QStringLiteral("foto.webp")), QByteArray("RIFF\x1a\0\0\0WEBPVP8 ", 16));
    ASSERT_TRUE(QFile::link(QDir(fora.path()).filePath(QStringLiteral("segredo.txt")), temp(QStringLiteral("atalho.txt"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("relatorio.pdf")), temp(QStringLiteral("copia.pdf"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral("x.py")), temp(QStringLiteral("disfarce.pdf"))));
    ASSERT_TRUE(QFile::link(temp(QStringLiteral(".oculto")), temp(QStringLiteral("visivel.txt"))));

    const struct {
        const char* nome;
        Situacao esperada;
        const char* tipo; // the type a refusal names, "" where none
    } casos[] = {
        {"relatorio.pdf", Situacao::Permitido, ""},
        {"notas.txt", Situacao::Permitido, ""},
        {"copia.pdf", Situacao::Permitido, ""},
        {"inexistente.pdf", Situacao::Ausente, ""},
        {".oculto", Situacao::Ausente, ""},
        {"visivel.txt", Situacao::Ausente, ""},
        {"../../etc/passwd", Situacao::Recusado, ""},
        {"atalho.txt", Situacao::Recusado, ""},
        {"run.sh", Situacao::Recusado, ""},
        {"dados.csv", Situacao::Recusado, ""},
        {"leia.txt", Situacao::Recusado, ""},
        {"imagem.png", Situacao::Recusado, ""},
        {"a.desktop", Situacao::Recusado, "application/x-desktop"},
        {"x.py", Situacao::Recusado, ""},
        {"PROGRAMA.EXE", Situacao::Recusado, "application/x-ms-dos-executable"},
        {"disfarce.pdf", Situacao::Recusado, ""},
        {"atalho.kdelnk", Situacao::Recusado, "application/x-desktop"},
        {"app.jnlp", Situacao::Recusado, "application/x-java-jnlp-file"},
        {"app.flatpakref", Situacao::Recusado, "application/vnd.flatpak.ref"},
        {"semnome", Situacao::Recusado, "application/x-desktop"},
        {"pagina.html", Situacao::Recusado, "text/html"},
        {"grafico.png", Situacao::Recusado, ""},
        {"manual.pdf", Situacao::Recusado, "image/x-eps"},
        {"leiame.txt", Situacao::Recusado, "text/html"},
        {"anotacoes.txt", Situacao::Recusado, "application/x-php"},
        {"planilha.xls", Situacao::Recusado, "application/vnd.ms-excel"},
        {"texto.odt", Situacao::Recusado, "application/vnd.oasis.opendocument.text"},
        {"vendas.csv", Situacao::Permitido, ""},
        {"vendas.tsv", Situacao::Permitido, ""},
        {"carta.rtf", Situacao::Permitido, ""},
        {"foto.png", Situacao::Permitido, ""},
        {"foto.jpg", Situacao::Permitido, ""},
        {"foto.gif", Situacao::Permitido, ""},
        {"foto.bmp", Situacao::Permitido, ""},
        {"foto.tif", Situacao::Permitido, ""},
        {"foto.webp", Situacao::Permitido, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString caminho = QStringLiteral("(nada)");
        QString tipo;
        EXPECT_EQ(ArquivoLigado::Verificar(QString::fromUtf8(c.nome), &caminho, &tipo), c.esperada);
        if (*c.tipo) {
            EXPECT_EQ(tipo, QString::fromLatin1(c.tipo));
        }
        if (c.esperada == Situacao::Permitido) {
            EXPECT_TRUE(caminho.startsWith(QFileInfo(temp()).canonicalFilePath() + QLatin1Char('/')));
            EXPECT_TRUE(QFileInfo(caminho).isFile());
        } else {
            EXPECT_EQ(caminho, QStringLiteral("(nada)"));
        }
    }
}

// Markup past the first 256 bytes, where the desktop's MIME database no longer looks, is still markup to the file
// command, which xdg-mime may ask and which looks through the first 4 KiB: a text, a CSV file or a PDF that holds it
// there is refused as the web page the desktop would take it for. Texts, CSV files and PDFs without markup pass,
// however long, a text the file command takes for a table too.
TEST_F(ArquivoLigadoTest, MarkupWhereTheFileCommandLooksKeepsATextCsvOrPdfBack)
{
    const QByteArray texto = QByteArray("Vendas do trimestre por região: Leste 10,5; Oeste 7,25; Norte 3,0.\n").repeated(6);
    const QByteArray csv = "regiao;valor;data\n" + QByteArray("Leste;10,5;2024-03-31\n").repeated(20);
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                           "trailer << /Root 1 0 R >>\n%%EOF\n";
    ASSERT_GT(texto.size(), 256);
    ASSERT_GT(csv.size(), 256);
    const struct {
        const char* nome;
        QByteArray conteudo;
        Situacao esperada;
    } casos[] = {
        {"relatorio.txt", texto + "<html><body><script>alert(1)</script></body></html>\n", Situacao::Recusado},
        {"vendas.csv", csv + "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>\n", Situacao::Recusado},
        {"balanco.pdf", texto + "<html><script>alert(1)</script></html>\n" + pdf, Situacao::Recusado},
        {"longo.txt", texto.repeated(20), Situacao::Permitido},
        {"tabela.txt", csv.repeated(20), Situacao::Permitido},
        {"longo.csv", csv.repeated(20), Situacao::Permitido},
        {"documento.pdf", pdf, Situacao::Permitido},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        gravar(temp(QString::fromLatin1(c.nome)), c.conteudo);
        QString tipo;
        EXPECT_EQ(ArquivoLigado::Verificar(QString::fromLatin1(c.nome), nullptr, &tipo), c.esperada);
        if (c.esperada == Situacao::Recusado) {
            EXPECT_EQ(tipo, QStringLiteral("text/html"));
        }
    }
}

TEST_F(ArquivoLigadoTest, DocumentsAreKnownWhereverTheyLie)
{
    // The check also serves files picked outside Temp, before they are copied in.
    QTemporaryDir pasta;
    const auto em = [&](const char* nome) { return QDir(pasta.path()).filePath(QString::fromUtf8(nome)); };
    gravar(em("planilha.xlsx"), "PK\x03\x04");
    gravar(em("Instalar.AppImage"), "qualquer");
    gravar(em("script"), "#!/usr/bin/python3");
    gravar(em("vazio.txt"), "");
    gravar(em("foto.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4));
    gravar(em("launch.jnlp"), "<jnlp/>");
    const struct {
        QString caminho;
        bool permitido;
    } casos[] = {
        {em("planilha.xlsx"), false}, {em("vazio.txt"), true},   {em("foto.jpg"), true},
        {em("Instalar.AppImage"), false}, {em("script"), false}, {em("launch.jnlp"), false},
        {em("nao-existe.txt"), false}, {pasta.path(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(ArquivoLigado::DocumentoPermitido(c.caminho), c.permitido);
    }
}

} // namespace

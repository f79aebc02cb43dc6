/*
 * Checks two decisions behind an update: whether an offered version is newer than the installed
 * one, and whether a downloaded archive may yield its setup program. The archive tests generate
 * Ed25519 keys, build real zip files on disk, sign them and pass them to PrepararInstalador, then
 * compare both the result code and what is left in the destination folder. Two signatures matter,
 * one over the whole archive and one stored inside it for the setup alone. The public key lives in
 * the shared configuracao(), so the fixture swaps it in before each test and restores the defaults
 * afterwards.
 */
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "shell/AtualizacaoPrograma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sodium.h>
#include <zip.h>

namespace {

// A fresh signing key pair for each object, so two instances stand for two unrelated signers. The
// buffers must have their full size before crypto_sign_keypair runs, because it writes through raw
// pointers and doesn't check lengths.
struct ParChaves {
    QByteArray publica, secreta;
    ParChaves()
    {
        publica.resize(crypto_sign_PUBLICKEYBYTES);
        secreta.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publica.data()),
                            reinterpret_cast<unsigned char*>(secreta.data()));
    }
    // Gives a detached signature: the 64 bytes stand apart from the data, which stays as it was.
    // The null argument skips the length output, as the result fills the whole buffer.
    QByteArray assinar(const QByteArray& dados) const
    {
        QByteArray s(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(s.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(dados.constData()),
                             static_cast<unsigned long long>(dados.size()),
                             reinterpret_cast<const unsigned char*>(secreta.constData()));
        return s;
    }
};

// A file that can't be opened gives the same empty result as an empty file, so callers compare
// with known contents to tell them apart.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A plain zip archive with the entries given, written by libzip itself so that any name goes in.
QString arquivoZip(const QString& caminho, const QList<QPair<QString, QByteArray>>& entradas)
{
    QFile::remove(caminho);
    int erro = 0;
    zip_t* zip = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    EXPECT_NE(zip, nullptr);
    // The last argument of zip_source_buffer is 0, so libzip borrows the pointer and won't free
    // it. Growing the list moves the QByteArray objects but not the bytes they point to, which
    // keeps earlier pointers valid until zip_close.
    QList<QByteArray> guardados; // libzip reads the data when it closes
    for (const auto& [nome, dados] : entradas) {
        guardados << dados;
        zip_source_t* fonte = zip_source_buffer(zip, guardados.last().constData(), guardados.last().size(), 0);
        EXPECT_GE(zip_file_add(zip, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return caminho;
}

TEST(VersaoMaisNova, ComparesThreeWholeNumbers)
{
    // Parts compare as numbers from left to right: 2.0.10 beats 2.0.9 because 10 > 9, though as
    // text it would sort lower, and 1.9.99 loses to 2.0.9 on the first part. Leading zeros and
    // outer white space don't count, and a number too big for 64 bits still ranks as newer. Text
    // that isn't exactly three numbers, on either side, gives false.
    const struct {
        const char* programa;
        const char* oferecida;
        bool nova;
    } casos[] = {
        {"2.0.9", "2.1.0", true},
        {"2.0.9", "2.0.9", false},
        {"2.0.9", "1.9.99", false},
        {"2.0.9", "0.0.0", false},
        {"9.9.9", "10.0.0", true},
        {"2.5.1", "3.0.0", true},
        {"2.0.9", "2.0.10", true},
        {"1.0.0", "1.0.00", false},
        {"1.0.0", "01.0.1", true},
        {"1.0.0", " 1.0.1\r\n", true},
        {"1.0.0", "99999999999999999999999.0.0", true},
        {"1.0.0", "", false},
        {"1.0.0", "2.1", false},
        {"1.0.0", "2.1.0.5", false},
        {"1.0.0", "abc", false},
        {"1.0.0", "2.x.0", false},
        {"1.0.0", "-2.0.0", false},
        {"1.0.0", "2..0", false},
        {"1.0.0", "<html><body>2.1.0</body></html>", false},
        {"", "2.1.0", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(modSistema::VersaoMaisNova(QString::fromUtf8(c.programa), QString::fromUtf8(c.oferecida)), c.nova)
            << c.programa << " / " << c.oferecida;
}

// Keys and both folders are members, so they are new for each test. Source archives go to pasta
// and PrepararInstalador writes to destino, which lets a test judge leftovers by listing destino
// alone.
class UpdateArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(pasta.isValid());
        ASSERT_TRUE(destino.isValid());
        AtualizacaoPrograma::configuracao().chavePublica = chaves.publica;
    }
    // Runs even when an assertion stops the test early, so the temporary public key can't leak
    // into later tests.
    void TearDown() override { AtualizacaoPrograma::configuracao() = AtualizacaoPrograma::configuracaoPadrao(); }

    QStringList noDestino() const { return QDir(destino.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    ParChaves chaves;
    QTemporaryDir pasta;
    QTemporaryDir destino;
    const QByteArray setup = QByteArray("#!/bin/sh\necho setup\n").repeated(50);
};

TEST_F(UpdateArchiveTest, OnlyASignedArchiveOfTheSignedSetupGivesTheSetup)
{
    const ParChaves outras;
    using R = AtualizacaoPrograma::Resultado;
    const QString s = AtualizacaoPrograma::NomeInstalador;
    const QString sig = AtualizacaoPrograma::NomeAssinaturaInstalador;
    enum Assinatura { Valida, Adulterada, OutraChave, Vazia };
    // Each row breaks one thing only, so the expected code names the check that caught it. Rows
    // ending in ConteudoArquivo or AssinaturaInstalador carry a valid archive signature, since
    // otherwise the outer check would answer first. The shortened signature keeps 63 of its 64
    // bytes.
    const struct {
        const char* caso;
        QList<QPair<QString, QByteArray>> entradas;
        Assinatura assinatura;
        R esperado;
    } casos[] = {
        {"valid", {{s, setup}, {sig, chaves.assinar(setup)}}, Valida, R::Ok},
        {"archive changed after signing", {{s, setup}, {sig, chaves.assinar(setup)}}, Adulterada, R::AssinaturaArquivo},
        {"archive signed by another key", {{s, setup}, {sig, chaves.assinar(setup)}}, OutraChave, R::AssinaturaArquivo},
        {"no archive signature", {{s, setup}, {sig, chaves.assinar(setup)}}, Vazia, R::AssinaturaArquivo},
        {"extra entry", {{s, setup}, {sig, chaves.assinar(setup)}, {QStringLiteral("leia.txt"), "x"}}, Valida,
         R::ConteudoArquivo},
        {"entry outside the folder",
         {{QStringLiteral("../") + s, setup}, {sig, chaves.assinar(setup)}}, Valida, R::ConteudoArquivo},
        {"setup in a sub-folder", {{QStringLiteral("bin/") + s, setup}, {sig, chaves.assinar(setup)}}, Valida,
         R::ConteudoArquivo},
        {"setup without its signature", {{s, setup}}, Valida, R::ConteudoArquivo},
        {"setup signed by another key", {{s, setup}, {sig, outras.assinar(setup)}}, Valida, R::AssinaturaInstalador},
        {"setup signature of other bytes", {{s, setup}, {sig, chaves.assinar(setup + "x")}}, Valida,
         R::AssinaturaInstalador},
        {"setup signature cut short", {{s, setup}, {sig, chaves.assinar(setup).left(63)}}, Valida,
         R::AssinaturaInstalador},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString zip = arquivoZip(QDir(pasta.path()).filePath(AtualizacaoPrograma::NomeArquivo), c.entradas);
        // Signed over the archive as just written. The tampering below comes after this, so the
        // signature belongs to bytes that are no longer on disk.
        QByteArray assinatura = chaves.assinar(ler(zip));
        if (c.assinatura == OutraChave)
            assinatura = outras.assinar(ler(zip));
        if (c.assinatura == Vazia)
            assinatura.clear();
        if (c.assinatura == Adulterada) {
            // ReadWrite keeps the contents, where WriteOnly would truncate them. One byte at
            // offset 40 is replaced and the length stays the same. The file closes with this
            // block, which puts the change on disk before PrepararInstalador reads it.
            QFile f(zip);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(40);
            f.write("Z");
        }
        QString instalador;
        EXPECT_EQ(AtualizacaoPrograma::PrepararInstalador(zip, assinatura, destino.path(), &instalador), c.esperado);
        if (c.esperado == R::Ok) {
            EXPECT_EQ(instalador, QDir(destino.path()).filePath(s));
            EXPECT_EQ(ler(instalador), setup);
            EXPECT_TRUE(QFileInfo(instalador).isExecutable());
            // The setup's signature entry must not remain beside it after success.
            EXPECT_EQ(noDestino(), QStringList{s});
            // The rows share destino, so the setup has to go or the next row's check for an empty
            // folder would fail.
            QFile::remove(instalador);
        } else {
            EXPECT_TRUE(instalador.isEmpty());
            EXPECT_TRUE(noDestino().isEmpty()) << noDestino().join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(AtualizacaoPrograma::Mensagem(c.esperado).isEmpty());
        }
    }
}

TEST_F(UpdateArchiveTest, TheProgramTrustsOnlyItsOwnKey)
{
    const QString zip = arquivoZip(QDir(pasta.path()).filePath(AtualizacaoPrograma::NomeArquivo),
                                   {{AtualizacaoPrograma::NomeInstalador, setup},
                                    {AtualizacaoPrograma::NomeAssinaturaInstalador, chaves.assinar(setup)}});
    // Drops the test key set in SetUp. The archive is correctly signed with that key, so the
    // refusal below comes from the key alone.
    AtualizacaoPrograma::configuracao() = AtualizacaoPrograma::configuracaoPadrao();
    EXPECT_EQ(AtualizacaoPrograma::configuracao().chavePublica.size(), 32);
    EXPECT_NE(AtualizacaoPrograma::configuracao().chavePublica, chaves.publica);
    EXPECT_TRUE(AtualizacaoPrograma::configuracao().enderecoSite.startsWith(QLatin1String("https://")));
    // The output path may be null when the caller wants only the result.
    EXPECT_EQ(AtualizacaoPrograma::PrepararInstalador(zip, chaves.assinar(ler(zip)), destino.path(), nullptr),
              AtualizacaoPrograma::Resultado::AssinaturaArquivo);
    EXPECT_TRUE(noDestino().isEmpty());

    // A file that is no archive at all, well signed.
    QFile lixo(QDir(pasta.path()).filePath(QStringLiteral("lixo.zip")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("this is not a zip archive");
    // Closing flushes the text to disk; the signature below is made from the file read back by
    // name.
    lixo.close();
    // With the test key back the signature passes, so the failure has to come from reading the
    // file as a zip.
    AtualizacaoPrograma::configuracao().chavePublica = chaves.publica;
    EXPECT_EQ(AtualizacaoPrograma::PrepararInstalador(lixo.fileName(), chaves.assinar(ler(lixo.fileName())),
                                                      destino.path(), nullptr),
              AtualizacaoPrograma::Resultado::ConteudoArquivo);
    EXPECT_TRUE(noDestino().isEmpty());
}

} // namespace

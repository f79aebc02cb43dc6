/*
 * Checks how CarregarSegredos fills the secrets held in modSistema from a file in the program
 * folder. Both tests put their own file there before the call, since the loader takes no path and
 * its results outlive a test.
 */
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString secretsPath()
{
    return QDir(testing_support::programFolder()).filePath(QStringLiteral("Lumetra.secrets"));
}

TEST(CarregarSegredos, ReadsTheInstalledSecrets)
{
    // QFile::copy refuses to overwrite, so a file left from before has to go first.
    QFile::remove(secretsPath());
    ASSERT_TRUE(QFile::copy(testing_support::sourcePath(QStringLiteral("resources/Lumetra.secrets")), secretsPath()));
    // Filled beforehand so that the last check proves the load clears it.
    modSistema::SenhaDesenvolvedor = QStringLiteral("left over");
    modSistema::CarregarSegredos();
    EXPECT_EQ(modSistema::SenhaBancoSistema.size(), 10);
    EXPECT_EQ(modSistema::SenhaRepositorio.size(), 13);
    EXPECT_EQ(modSistema::SenhaPacote.size(), 10);
    EXPECT_EQ(modSistema::SenhaCubo.size(), 12);
    EXPECT_EQ(modSistema::ChaveTextoConexao.size(), 14);
    EXPECT_TRUE(modSistema::SenhaDesenvolvedor.isEmpty());
}

TEST(CarregarSegredos, IncompleteFileNamesTheMissingSecretOnly)
{
    QFile::remove(secretsPath());
    QFile f(secretsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The values share the digits 0123456789, so one search of the error text shows whether it
    // quotes a value.
    f.write("SenhaBancoSistema=0123456789\nSenhaRepositorio=0123456789abc\nSenhaPacote=0123456789\n");
    f.close();
    try {
        modSistema::CarregarSegredos();
        FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("SenhaCubo"))) << e.what();
        EXPECT_FALSE(e.description().contains(QLatin1String("0123456789"))) << e.what();
    }
}

} // namespace

/*
 * Prepares the databases that the refresh tests work on. The system database comes from running
 * the sqlite3 program over the schema, and SetUp gives a test a fresh repository in Temp with
 * modADO's global connection open on it.
 */
#include "refresh/RefreshFixture.h"

#include "common/RepositorioModelo.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ado/Connection.h"
#include "refresh/modBancoSistema.h"
#include "repository/clsErro.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>
#include <QProcess>

void construirBancoSistema()
{
    const QString destino = modBancoSistema::CaminhoBancoSistema();
    // The script has to meet an empty database, so the old file goes first.
    QFile::remove(destino);
    QProcess sqlite;
    sqlite.setStandardInputFile(testing_support::sourcePath(QStringLiteral("resources/system.sql")));
    // With -bail sqlite3 stops at the first error and returns a nonzero exit code, checked below.
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), destino});
    ASSERT_TRUE(sqlite.waitForFinished());
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
}

void RefreshTest::SetUp()
{
    services = std::make_unique<platform::ScriptedServices>();
    modSistema::Idioma = 1;
    // The error object is shared by all tests in the process.
    clsErro::instance().setUltimoErro(0);
    const QString temp = QDir(testing_support::programFolder()).filePath(QStringLiteral("Temp"));
    QDir().mkpath(temp);
    const QString path = QDir(temp).filePath(QStringLiteral("Repository.dat"));
    testing_support::construirRepositorio(path);
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
    ASSERT_TRUE(modADO::ConexaoAberta());
}

void RefreshTest::TearDown()
{
    modADO::Fecha_Conexao_ADO();
    services.reset();
}

platform::Variant RefreshTest::scalar(const QString& sql, const QList<platform::Variant>& values) const
{
    // First column of the first row.
    return modADO::Conexao->execute(sql, values)->value(0);
}

void RefreshTest::run(const QString& sql, const QList<platform::Variant>& values) const
{
    modADO::Conexao->execute(sql, values);
}

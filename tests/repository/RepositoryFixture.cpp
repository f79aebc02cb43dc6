/*
 * Gives each test a freshly built repository file with the global connection open on it, and
 * closes that connection afterwards.
 */
#include "repository/RepositoryFixture.h"

#include "common/RepositorioModelo.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ado/Connection.h"
#include "repository/clsErro.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>

QString RepositoryTest::tempFolder()
{
    return QDir(testing_support::programFolder()).filePath(QStringLiteral("Temp"));
}

QString RepositoryTest::repositoryPath()
{
    return QDir(tempFolder()).filePath(QStringLiteral("Repository.dat"));
}

void RepositoryTest::buildTemplate(const QString& path)
{
    testing_support::construirRepositorio(path);
}

void RepositoryTest::SetUp()
{
    services = std::make_unique<platform::ScriptedServices>();
    // Language and last error are global, so a value left by an earlier test would carry over.
    modSistema::Idioma = 1;
    clsErro::instance().setUltimoErro(0);
    QDir().mkpath(tempFolder());
    buildTemplate(repositoryPath());
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
    // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
    ASSERT_TRUE(modADO::ConexaoAberta());
}

void RepositoryTest::TearDown()
{
    modADO::Fecha_Conexao_ADO();
    services.reset();
}

// Reads the first column of the first row, so sql should be a single-value query such as SELECT
// COUNT(*).
int RepositoryTest::count(const QString& sql) const
{
    return modADO::Conexao->execute(sql)->value(0).toInt();
}

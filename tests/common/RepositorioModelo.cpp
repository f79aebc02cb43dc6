/*
 * Builds a repository file from the schema script and makes it the one the program's connection
 * uses. The file is closed after the script has run, then opened again through modADO.
 */
#include "common/RepositorioModelo.h"

#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace testing_support {

void construirRepositorio(const QString& caminho)
{
    QFile esquema(sourcePath(QStringLiteral("resources/repository.sql")));
    ASSERT_TRUE(esquema.open(QIODevice::ReadOnly));
    // An earlier file would bring its tables and rows into the new repository.
    QFile::remove(caminho);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(caminho, opcoes);
    c->executeScript(QString::fromUtf8(esquema.readAll()));
    c->close();
}

void abrirRepositorioTemp()
{
    const QString temp = modSistema::PastaTemporaria();
    QDir().mkpath(temp);
    construirRepositorio(QDir(temp).filePath(QStringLiteral("Repository.dat")));
    // Set before opening, as Abre_Conexao_ADO is given no path.
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
    ASSERT_TRUE(modADO::ConexaoAberta());
}

} // namespace testing_support

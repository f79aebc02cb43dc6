#pragma once

#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace canvas_test {

// A fresh working repository in Temp built from the template schema, open as the program's connection.
inline void abrirRepositorioVazio()
{
    const QString temp = modSistema::PastaTemporaria();
    QDir().mkpath(temp);
    const QString repositorio = QDir(temp).filePath(QStringLiteral("Repository.dat"));
    QFile esquema(testing_support::sourcePath(QStringLiteral("resources/repository.sql")));
    ASSERT_TRUE(esquema.open(QIODevice::ReadOnly));
    QFile::remove(repositorio);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(repositorio, opcoes);
    c->executeScript(QString::fromUtf8(esquema.readAll()));
    c->close();
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
}

} // namespace canvas_test

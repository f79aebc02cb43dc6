#pragma once

#include "common/RepositorioModelo.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QVariantList>

#include <gtest/gtest.h>

namespace canvas_test {

// A fresh working repository in Temp built from the template schema, open as the program's connection.
inline void abrirRepositorioVazio()
{
    testing_support::abrirRepositorioTemp();
}

// A field of a test cube: its name, caption and area.
struct CampoCubo {
    const char* nome;
    const char* legenda;
    int area;
};

// Writes Temp-style "<fonte>.cub" into pasta under the program's cube password, each field's
// VarName "ID<fonte>_<name>" as the data-source designer gives it.
inline void gravarCuboTeste(const QString& pasta, qint32 fonte, const QList<CampoCubo>& campos,
                            const QList<QVariantList>& linhas)
{
    pivot::PivotCube cubo;
    for (const CampoCubo& c : campos)
        cubo.Fields()
            .Add(QString::fromLatin1(c.nome), QString::fromUtf8(c.legenda), c.area)
            .setVarName(QStringLiteral("ID%1_%2").arg(fonte).arg(QLatin1String(c.nome)));
    for (const QVariantList& linha : linhas)
        cubo.AddRow(linha);
    cubo.setPassword(modSistema::SenhaCubo);
    int opcoes = 3;
    ASSERT_TRUE(cubo.Save(QDir(pasta).filePath(QStringLiteral("%1.cub").arg(fonte)), &opcoes));
}

} // namespace canvas_test

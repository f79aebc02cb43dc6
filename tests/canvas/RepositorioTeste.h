#pragma once

#include "common/RepositorioModelo.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/ScriptedServices.h"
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

// An object row of dashboard 1 over source 7: its id, control array and base view (0 for none).
struct ObjetoTeste {
    qint32 id;
    const char* nome;
    qint32 base = 0;
};

// Writes dashboard 1 and source 7 when missing, and the objects' rows at 0,0 in 3000 x 3000 twips.
inline void gravarObjetosTeste(const QList<ObjetoTeste>& objetos)
{
    modADO::ExecutaComando(QStringLiteral("INSERT OR IGNORE INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, "
                                          "Barra_Vertical, Exibir_Barras, Cor, Largura, Altura) "
                                          "VALUES (1, 'Painel', 1, 0, 0, 0, '16777215', 18000, 12000)"));
    modADO::ExecutaComando(
        QStringLiteral("INSERT OR IGNORE INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Fonte', 1)"));
    for (const ObjetoTeste& o : objetos)
        modADO::ExecutaComando(
            QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                           "Altura, ID_Fonte_Dados, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor) "
                           "VALUES (?, 1, ?, 0, 0, 3000, 3000, 7, 1, 1, ?, 1, '0')"),
            {platform::Variant(o.id), platform::Variant(QString::fromLatin1(o.nome)), platform::Variant(o.base)});
}

// The texts of the message boxes asked for so far, in order.
inline QStringList textosDasCaixas(const platform::ScriptedServices& services)
{
    QStringList textos;
    for (const auto& caixa : services.requestsOf(QStringLiteral("messageBox")))
        textos << caixa.text;
    return textos;
}

} // namespace canvas_test

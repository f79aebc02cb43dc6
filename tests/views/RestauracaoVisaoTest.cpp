/*
 * Checks the rules by which a stored view layout is read back: a position code becomes a grid
 * area, a stored state shows or hides a field's items, and an item's text becomes its lookup key.
 * The code and key tests pass plain strings to static functions. The item test builds a small cube
 * in memory, so no database or window is involved.
 */
#include "pivot/PivotCube.h"
#include "views/RestauracaoVisao.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

TEST(RestauracaoVisao, AreaCodesGiveTheirGridOrientationAndNothingElseDoes)
{
    // The last four codes fail for different reasons: lower case, empty text, an unknown code and
    // a leading space. They give 0, so a code is neither trimmed nor case-folded before it is
    // matched.
    const std::pair<const char*, int> casos[] = {
        {"1L", pivot::RowArea}, {"2C", pivot::ColumnArea}, {"3F", pivot::PageArea}, {"4D", pivot::DataArea},
        {"1l", 0},              {"", 0},                   {"5X", 0},               {" 1L", 0},
    };
    for (const auto& [codigo, orientacao] : casos)
        EXPECT_EQ(RestauracaoVisao::OrientacaoDaPosicao(QString::fromLatin1(codigo)), orientacao) << codigo;
}

// Every state on items shown and hidden before: "S" and "E" show, "N" hides, anything else
// leaves the item as it was.
TEST(RestauracaoVisao, ItemStatesShowHideOrLeaveEachItem)
{
    pivot::PivotCube cubo;
    cubo.Fields().Add(QStringLiteral("Cidade"), QStringLiteral("Cidade"), pivot::RowArea);
    cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea);
    const char* cidades[] = {"S-oculta", "S-visivel", "N-oculta", "N-visivel", "E-oculta", "E-visivel", "X-oculta",
                             "X-visivel"};
    // Each caption carries its own case: the state to apply stands before the dash, the visibility
    // the item starts with after it.
    for (const char* cidade : cidades)
        cubo.AddRow({QString::fromLatin1(cidade), 1});
    cubo.RecalcData();
    const pivot::Field campo = cubo.Fields().Item(QStringLiteral("Cidade"));
    for (const char* cidade : cidades) {
        if (QByteArray(cidade).endsWith("oculta"))
            campo.DataItems().Item(QString::fromLatin1(cidade)).setVisible(false);
    }
    // The state is the text before the dash; "X" stands for a failed lookup (empty text).
    RestauracaoVisao::AplicarEstadoItens(campo, [](const QString& texto) {
        const QString estado = texto.section(QLatin1Char('-'), 0, 0);
        return estado == QLatin1String("X") ? QString() : estado;
    });
    // The two X rows end as they began, one hidden and one shown, which tells "leave alone" from a
    // default of either kind.
    const std::pair<const char*, bool> esperado[] = {
        {"S-oculta", true},  {"S-visivel", true},  {"N-oculta", false}, {"N-visivel", false},
        {"E-oculta", true},  {"E-visivel", true},  {"X-oculta", false}, {"X-visivel", true},
    };
    for (const auto& [cidade, visivel] : esperado)
        EXPECT_EQ(campo.DataItems().Item(QString::fromLatin1(cidade)).Visible(), visivel) << cidade;
}

TEST(RestauracaoVisao, ItemKeysIgnoreCase)
{
    EXPECT_EQ(RestauracaoVisao::ChaveItem(QStringLiteral("São Paulo")), RestauracaoVisao::ChaveItem(QStringLiteral("SÃO PAULO")));
    // Accents still count, so names that differ only in an accent stay separate items.
    EXPECT_NE(RestauracaoVisao::ChaveItem(QStringLiteral("Sao Paulo")), RestauracaoVisao::ChaveItem(QStringLiteral("São Paulo")));
}

} // namespace

// A statement is read as its user wrote it: only the ";" that end it are removed, so the statement test, the column
// listing and the cube build read the same text, and a field named like a result column is that column whatever
// its name holds (a ";", quotes, the text of an unaliased expression).
#include "datasources/CuboFixture.h"

#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "datasources/ConsultaOrigem.h"
#include "datasources/modCubo.h"
#include "pivot/PivotCube.h"
#include "sources/Connection.h"

#include <QMap>

using platform::Variant;
using testing_support::Server;

namespace {

// The cube's value of each data field by the item of its one row field, the grand total left out.
QMap<QString, QList<double>> valoresPorLinha(pivot::PivotCube& cubo, int campos)
{
    QMap<QString, QList<double>> valores;
    for (int linha = 0; linha < cubo.RowCount(); ++linha) {
        // Depth 0 is the grand total row.
        if (cubo.GetRowDepth(linha) < 1)
            continue;
        // Creates an empty list at an item's first row. A second row with the same heading would
        // append to that list, so the positions match the data fields only with one row per item.
        QList<double>& v = valores[cubo.RowHeading(linha, 1).toString()];
        // With no column field in the layout, the grid's columns are the data fields themselves,
        // in their stored order.
        for (int c = 0; c < campos; ++c)
            v << cubo.DataValue(linha, c);
    }
    return valores;
}

} // namespace

class FalseRefusals : public CuboTest {
protected:
    // The identifier is fixed, which holds while a test stores a single source with one such row
    // field, since identifiers must be unique across sources.
    CampoGuardado linha(const QString& nome) const
    {
        return {.posicao = QStringLiteral("1L"), .nome = nome, .caption = QStringLiteral("Linha"), .varName = QStringLiteral("ID1_L")};
    }
    CampoGuardado valor(const QString& nome, int ordem) const
    {
        // The identifier uses the order plus one: order 1 gives ID2_V and order 2 gives ID3_V, so
        // neither meets the row field's ID1_L.
        return {.posicao = QStringLiteral("4D"), .ordem = ordem, .nome = nome, .caption = QStringLiteral("Valor %1").arg(ordem),
                .varName = QStringLiteral("ID%1_V").arg(ordem + 1), .dataType = 2, .agregacao = 0};
    }
};

TEST_F(FalseRefusals, ColumnsNamedWithSemicolonsQuotesOrTheirExpressionAreListedTestedAndBuilt)
{
    // Semicolons stand in three places: inside the alias, inside the literal ';' and at the end,
    // followed by a space. Only the last ends the statement; cutting at either of the others would
    // leave broken SQL.
    const QString instrucao =
        QStringLiteral("SELECT Regiao AS \"we;ird\", json_extract('{\"a\":1}', '$.a'), Valor FROM Vendas WHERE Canal <> ';' ; ");
    // SQLite names an unaliased column by the text of its expression, so this text, quotes and
    // comma included, must work as a field name.
    const QString expressao = QStringLiteral("json_extract('{\"a\":1}', '$.a')");
    sources::Connection conexao;
    EXPECT_NO_THROW(ConsultaOrigem::Testar(conexao, conexaoOrigem(), instrucao));
    const ConsultaOrigem::Campos campos = ConsultaOrigem::ListarCampos(conexao, conexaoOrigem(), instrucao);
    // The text column is listed as a dimension, the two numeric ones as measures in the order of
    // the statement.
    EXPECT_EQ(campos.dimensoes, QStringList{QStringLiteral("we;ird")});
    EXPECT_EQ(campos.medidas, (QStringList{expressao, QStringLiteral("Valor")}));

    // The listed names are the fields' names, as the designer stores a dropped column.
    const qint32 id = incluirFonte(QStringLiteral("Nomes"), instrucao, true,
                                   {linha(campos.dimensoes.value(0)), valor(campos.medidas.value(0), 1),
                                    valor(campos.medidas.value(1), 2)});
    pivot::PivotCube gerado;
    ASSERT_TRUE(modCubo::GerarCubo(id, gerado));
    const std::unique_ptr<pivot::PivotCube> cubo = carregarCubo(id);
    // All 1000 seeded rows pass the filter on Canal, so a lower count would mean that the
    // condition was read differently.
    EXPECT_EQ(cubo->factRowCount(), 1000);
    QMap<QString, QList<double>> esperado;
    // The extracted value is 1 in every row, so its sum for a region equals the region's row
    // count; count(*) is therefore the expected first value.
    for (const QList<Variant>& r : consultarOrigem(QStringLiteral("SELECT Regiao, count(*), SUM(Valor) FROM Vendas GROUP BY Regiao")))
        esperado.insert(r[0].toString(), {r[1].toDouble(), r[2].toDouble()});
    const QMap<QString, QList<double>> lido = valoresPorLinha(*cubo, 2);
    // Compared first because a region missing from the cube would give an empty list below, and
    // index 0 would be out of range.
    ASSERT_EQ(lido.keys(), esperado.keys());
    for (auto it = esperado.constBegin(); it != esperado.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // A sum of ones is exact in a double; the sum of Valor depends on the order of addition
        // and gets a tolerance.
        EXPECT_DOUBLE_EQ(lido[it.key()][0], it.value()[0]);
        EXPECT_NEAR(lido[it.key()][1], it.value()[1], 1e-6);
    }
}

// Takes over the field helpers and adds the server's name as parameter; the SQLite test stays with
// the base class and is not repeated for each server.
class FalseRefusalsOnServers : public FalseRefusals, public ::testing::WithParamInterface<const char*> {};

TEST_P(FalseRefusalsOnServers, AColumnNamedWithASemicolonIsListedAndBuilt)
{
    LUMETRA_NEED_SERVER(GetParam());
    const Server server = Server::named(QString::fromLatin1(GetParam()));
    const QString texto = testing_support::connectionTexts(server, server.password).first().second;
    // PostgreSQL quotes names with double quotes. MariaDB by default reads those as a string
    // literal, so its alias takes backticks.
    const QString instrucao = server.name == QLatin1String("PG") ? QStringLiteral("SELECT 'Norte' AS \"we;ird\", 2 AS n;")
                                                                  : QStringLiteral("SELECT 'Norte' AS `we;ird`, 2 AS n;");
    sources::Connection conexao;
    EXPECT_NO_THROW(ConsultaOrigem::Testar(conexao, texto, instrucao));
    const ConsultaOrigem::Campos campos = ConsultaOrigem::ListarCampos(conexao, texto, instrucao);
    EXPECT_EQ(campos.dimensoes, QStringList{QStringLiteral("we;ird")});
    EXPECT_EQ(campos.medidas, QStringList{QStringLiteral("n")});

    const qint32 id =
        incluirFonte(QStringLiteral("Servidor"), instrucao, true, {linha(campos.dimensoes.value(0)), valor(QStringLiteral("n"), 1)}, texto);
    pivot::PivotCube gerado;
    ASSERT_TRUE(modCubo::GerarCubo(id, gerado));
    const std::unique_ptr<pivot::PivotCube> cubo = carregarCubo(id);
    EXPECT_EQ(cubo->factRowCount(), 1);
    // The single constant row has n = 2, so the sum under Norte is 2.
    EXPECT_EQ(valoresPorLinha(*cubo, 1), (QMap<QString, QList<double>>{{QStringLiteral("Norte"), {2.0}}}));
}

// Each name must be one that Server::named knows. Any name other than PG gets the statement with
// backticks.
INSTANTIATE_TEST_SUITE_P(Servers, FalseRefusalsOnServers, ::testing::Values("PG", "MARIADB"));

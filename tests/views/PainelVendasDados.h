#pragma once

#include "canvas/RepositorioTeste.h"
#include "platform/Variant.h"
#include "repository/modADO.h"

#include <QString>
#include <QStringList>

#include <tuple>
#include <utility>

// The data of the "Vendas" dashboard, for the view tests on the fake dashboard and for the window checks.
namespace views_test {

// The dashboard "Vendas" (id 1) of the view tests. Source 7 (Temp/7.cub, VarNames ID7_...) has
// Regiao on the rows (Norte, Nordeste, Sul, Leste), Produto on the columns (A, B, "<b>&"), Ano on
// the page and the data fields Valor and Qtd. Source 8 (Temp/8.cub) has a field named Regiao too,
// VarName ID8_Regiao, with the items NORTE and Centro, and no Produto. Views, in element order:
// A (id 10) and B (11) apply their filters, C (12) ignores external filters and keeps Sul hidden,
// D (13) over source 8 keeps Centro hidden.
namespace painel {
constexpr qint32 A = 10, B = 11, C = 12, D = 13;

inline platform::ado::RecordsetPtr sql(const QString& comando, const modADO::Valores& valores = {})
{
    return modADO::ExecutaComando(comando, valores);
}

// Writes the two cube files into the folder under the program's cube password.
inline void gravarCubos(const QString& pasta)
{
    canvas_test::gravarCuboTeste(pasta, 7,
                                 {{"Regiao", "Região", pivot::RowArea},
                                  {"Produto", "Produto", pivot::ColumnArea},
                                  {"Ano", "Ano", pivot::PageArea},
                                  {"Valor", "Valor", pivot::DataArea},
                                  {"Qtd", "Quantidade", pivot::DataArea}},
                                 {{"Norte", "A", "2023", 10, 1},
                                  {"Norte", "B", "2024", 20, 2},
                                  {"Nordeste", "A", "2023", 30, 3},
                                  {"Nordeste", "<b>&", "2024", 40, 4},
                                  {"Sul", "B", "2023", 50, 5},
                                  {"Sul", "<b>&", "2024", 60, 6},
                                  {"Leste", "A", "2024", 70, 7}});
    canvas_test::gravarCuboTeste(pasta, 8,
                                 {{"Regiao", "Região do cliente", pivot::RowArea},
                                  {"Ano", "Ano", pivot::PageArea},
                                  {"Valor", "Valor", pivot::DataArea}},
                                 {{"NORTE", "2023", 5}, {"Centro", "2024", 7}, {"NORTE", "2024", 9}});
}

// Writes the dashboard, its sources and fields, its four views and their hidden items into the
// open repository.
inline void gravarPainel()
{
    sql(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                       "Exibir_Barras, Cor, Largura, Altura) VALUES (1, 'Vendas', 1, 0, 0, 0, '16777215', 18000, 12000)"));
    sql(QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Vendas', 1), (8, 'Clientes', 1)"));
    const std::pair<int, const char*> campos[] = {
        {7, "Regiao"}, {7, "Produto"}, {7, "Ano"}, {7, "Valor"}, {7, "Qtd"}, {8, "Regiao"}, {8, "Ano"}, {8, "Valor"},
    };
    for (const auto& [fonte, nome] : campos)
        sql(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) VALUES (?, ?, ?, ?)"),
            {platform::Variant(fonte), platform::Variant(QString::fromLatin1(nome)), platform::Variant(QString::fromLatin1(nome)),
             platform::Variant(QStringLiteral("ID%1_%2").arg(fonte).arg(QLatin1String(nome)))});
    const struct {
        qint32 id;
        int x, y, fonte;
        bool aplica, ignora;
    } visoes[] = {
        {A, 150, 150, 7, true, false},
        {B, 8400, 150, 7, true, false},
        {C, 150, 5400, 7, false, true},
        {D, 8400, 5400, 8, false, false},
    };
    for (const auto& v : visoes)
        sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                           "Altura, ID_Fonte_Dados, Aplicar_Filtros, Ignorar_Filtros_Externos, Ocultar_Totais, "
                           "ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor) "
                           "VALUES (?, 1, 'cubCubo', ?, ?, 8000, 5000, ?, ?, ?, 0, 1, 1, 0, 1, '0')"),
            {platform::Variant(v.id), platform::Variant(v.x), platform::Variant(v.y), platform::Variant(v.fonte), platform::Variant(v.aplica), platform::Variant(v.ignora)});
    const std::tuple<qint32, const char*, const char*> itens[] = {
        {C, "ID7_Regiao", "Sul"},
        {D, "ID8_Regiao", "Centro"},
    };
    for (const auto& [id, varName, texto] : itens)
        sql(QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                           "VALUES (?, ?, ?, 0)"),
            {platform::Variant(id), platform::Variant(QString::fromLatin1(varName)), platform::Variant(QString::fromLatin1(texto))});
}

// Rows of Itens_Selecionados of a view as "VarName=Texto" in row order.
inline QStringList ocultos(qint32 idObjeto)
{
    QStringList linhas;
    auto rs = sql(QStringLiteral("SELECT Caption, Texto_Item FROM Itens_Selecionados WHERE ID_Painel_Objeto = ? "
                                 "ORDER BY ID_Item_Selecionado"),
                  {platform::Variant(idObjeto)});
    for (; rs && !rs->isEOF(); rs->MoveNext())
        linhas << rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
    return linhas;
}

} // namespace painel

} // namespace views_test

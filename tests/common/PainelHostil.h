#pragma once

// Dashboards made by hand the way another tool could make them, for the tests and the benchmarks of a dashboard's
// open: the rows of many objects of one kind on dashboard 1, and a cube file of as many rows as asked. The rows
// are SQL for the repository's template; the pictures are in FigurasHostis.h.

#include "pivot/PivotCube.h"

#include <QString>
#include <QVariantList>

#include <algorithm>
#include <stdexcept>

namespace painel_hostil {

// n views of dashboard 1 over the data source `fonte` (added to Fonte_Dados as `nome`), object ids from `primeiro`
// on, ten to a row of 1500 x 1500 twips places.
inline QString visoes(int n, int fonte, const QString& nome, int primeiro = 1)
{
    return QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (%1, '%2', 1);"
                          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                          "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                          "Altura, ID_Fonte_Dados, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Aplicar_Filtros, Cor) "
                          "SELECT %4 + i, 1, 'cubCubo', (i % 10) * 1500, (i / 10) * 1500, 1500, 1500, %1, 1, 1, 1, 0, 1, '0' "
                          "FROM n;")
        .arg(fonte)
        .arg(nome)
        .arg(n - 1)
        .arg(primeiro);
}

// n texts of dashboard 1, a hundred to a row of 150 x 150 twips places.
inline QString textos(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, "
                          "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho) "
                          "SELECT 1, 'lblTexto', (i % 100) * 150, (i / 100) * 150, 150, 150, 'Texto ' || i, 1, 1, 1, 0, "
                          "'0', 'DejaVu Sans', 8 FROM n;")
        .arg(n);
}

// n objects of the kind tipo (a label kind: a text, a link text or a shape) on dashboard 1, with object ids from
// `primeiro` on, a hundred to a row of 150 x 150 twips places.
inline QString rotulos(int n, const QString& tipo, int primeiro = 1)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                          "Altura, Texto, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho, "
                          "ID_Painel_Ligacao, Borda) "
                          "SELECT %2 + i, 1, '%3', (i % 100) * 150, 30000 + (i / 100) * 150, 150, 150, 'Texto ' || i, 1, 1, "
                          "1, 0, '0', 'DejaVu Sans', 8, '', 1 FROM n;")
        .arg(n - 1)
        .arg(primeiro)
        .arg(tipo);
}

// n pictures of dashboard 1 showing the file `arquivo`, with object ids from `primeiro` on, a hundred to a row of
// 150 x 150 twips places.
inline QString imagens(int n, const QString& arquivo, int primeiro = 1)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                          "Altura, Nome_Imagem, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, ID_Painel_Ligacao) "
                          "SELECT %2 + i, 1, 'picImagem', (i % 100) * 150, 45000 + (i / 100) * 150, 150, 150, '%3', 1, 1, 1, "
                          "0, '' FROM n;")
        .arg(n - 1)
        .arg(primeiro)
        .arg(arquivo);
}

// n texts of dashboard 1 of `caracteres` characters each, no token among them, texts and link texts by turns, ten to
// a row of 1500 x 450 twips places. Their characters are "x" but for one in sixteen at random, a "y": they pack
// about 25 times smaller, as a package made elsewhere of such texts does, within what an open lets a package grow.
inline QString textosLongos(int n, int caracteres)
{
    QString texto = QStringLiteral("hex(randomblob(%1))").arg((caracteres + 1) / 2);
    for (const QChar digito : QStringLiteral("0123456789ABCDE"))
        texto = QStringLiteral("replace(%1, '%2', 'x')").arg(texto, digito);
    texto = QStringLiteral("substr(replace(%1, 'F', 'y'), 1, %2)").arg(texto).arg(caracteres);
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, "
                          "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho, ID_Painel_Ligacao) "
                          "SELECT 1, CASE WHEN i % 2 = 0 THEN 'lblTexto' ELSE 'lblTextoLigacao' END, (i % 10) * 1500, "
                          "(i / 10) * 450, 1500, 450, %2, 1, 1, 1, 0, '0', 'DejaVu Sans', 8, '' FROM n;")
        .arg(n - 1)
        .arg(texto);
}

// n dashboards of the business area `area`, each named with `caracteres` characters: its number in four digits, a
// blank, then hexadecimal digits at random, which pack about two times smaller, as a package made elsewhere of such
// names does, within what an open lets a package grow.
inline QString paineisLongos(int n, int caracteres, int area = 1)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                          "Exibir_Barras, Cor, Largura, Altura) "
                          "SELECT substr(substr('000' || i, -4) || ' ' || lower(hex(randomblob(%2))), 1, %3), '', %4, "
                          "0, 0, 1, '16777215', 15000, 9000 FROM n;")
        .arg(n)
        .arg((caracteres + 1) / 2)
        .arg(caracteres)
        .arg(area);
}

// A picture of dashboard 1 showing the file `arquivo` of the package, on a place of lado x lado twips.
inline QString imagem(const QString& arquivo, int x = 0, int lado = 1500)
{
    return QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
                          "Nome_Imagem, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base) "
                          "VALUES (1, 'picImagem', %1, 0, %2, %2, '%3', 1, 1, 1, 0);")
        .arg(x)
        .arg(lado)
        .arg(arquivo);
}

// A cube of `linhas` rows written to caminho under senha: a region of 10 items, a product of one item for each ten
// rows and a month of 12 items down the rows, and a value.
inline void gravarCubo(const QString& caminho, const QString& senha, int linhas)
{
    pivot::PivotCube cubo;
    cubo.Fields().Add(QStringLiteral("Regiao"), QStringLiteral("Regiao"), pivot::RowArea).setVarName(QStringLiteral("Regiao"));
    cubo.Fields().Add(QStringLiteral("Produto"), QStringLiteral("Produto"), pivot::RowArea).setVarName(QStringLiteral("Produto"));
    cubo.Fields().Add(QStringLiteral("Mes"), QStringLiteral("Mes"), pivot::ColumnArea).setVarName(QStringLiteral("Mes"));
    cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea).setVarName(QStringLiteral("Valor"));
    QVariantList lote;
    lote.reserve(linhas);
    for (int i = 0; i < linhas; ++i)
        lote << QVariant(QVariantList{QStringLiteral("R%1").arg(i % 10), QStringLiteral("P%1").arg(i / 10), i % 12 + 1, i % 97});
    cubo.AddRowEx(lote);
    cubo.setPassword(senha);
    int opcoes = 3;
    if (!cubo.Save(caminho, &opcoes))
        throw std::runtime_error("the cube could not be written");
}

// A cube of `linhas` rows written to caminho under senha whose views have large results: a customer of `clientes`
// items down the rows, a month of 12 items across, a product of 50 items and a region of 10 on the page, and a whole
// and a decimal measure.
inline void gravarCuboClientes(const QString& caminho, const QString& senha, int linhas, int clientes)
{
    pivot::PivotCube cubo;
    const auto campo = [&cubo](const char* nome, int area) {
        cubo.Fields().Add(QString::fromLatin1(nome), QString::fromLatin1(nome), area).setVarName(QString::fromLatin1(nome));
    };
    campo("Cliente", pivot::RowArea);
    campo("Produto", pivot::PageArea);
    campo("Regiao", pivot::PageArea);
    campo("Mes", pivot::ColumnArea);
    campo("Quantidade", pivot::DataArea);
    campo("Valor", pivot::DataArea);
    QVariantList lote;
    lote.reserve(linhas);
    for (int i = 0; i < linhas; ++i)
        lote << QVariant(QVariantList{QStringLiteral("C%1").arg(i % clientes), QStringLiteral("P%1").arg(i % 50),
                                      QStringLiteral("R%1").arg(i % 10), i % 12 + 1, i % 97, (i % 1000) / 100.0});
    cubo.AddRowEx(lote);
    cubo.setPassword(senha);
    int opcoes = 3;
    if (!cubo.Save(caminho, &opcoes))
        throw std::runtime_error("the cube could not be written");
}

// A cube of `linhas` rows written to caminho under senha whose views lay their cells out sparsely: a customer of one
// item per row down the rows, a product of `produtos` items across, and a value. Its views have more pairs of row and
// column headings than a dense matrix of cells may hold, though few of them hold a row.
inline void gravarCuboEsparso(const QString& caminho, const QString& senha, int linhas, int produtos)
{
    pivot::PivotCube cubo;
    cubo.Fields().Add(QStringLiteral("Cliente"), QStringLiteral("Cliente"), pivot::RowArea).setVarName(QStringLiteral("Cliente"));
    cubo.Fields().Add(QStringLiteral("Produto"), QStringLiteral("Produto"), pivot::ColumnArea).setVarName(QStringLiteral("Produto"));
    cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea).setVarName(QStringLiteral("Valor"));
    QVariantList lote;
    lote.reserve(linhas);
    for (int i = 0; i < linhas; ++i)
        lote << QVariant(QVariantList{QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')),
                                      QStringLiteral("P%1").arg(i % produtos, 4, 10, QLatin1Char('0')), i % 97});
    cubo.AddRowEx(lote);
    cubo.setPassword(senha);
    int opcoes = 3;
    if (!cubo.Save(caminho, &opcoes))
        throw std::runtime_error("the cube could not be written");
}

// n charts of dashboard 1, object ids from `primeiro` on, each over the view of object id `base` + its place, a bar
// chart of every item (no item limit), ten to a row of 1500 x 1500 twips places below the views.
inline QString graficos(int n, int primeiro, int base)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                          "Altura, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Tipo_Grafico, Paleta_Grafico, "
                          "TopMaximo, Legenda, Cor) "
                          "SELECT %2 + i, 1, 'crtGrafico', (i % 10) * 1500, 60000 + (i / 10) * 1500, 1500, 1500, 1, 1, 1, "
                          "%3 + i, 2, 1, 0, 0, '16777215' FROM n;")
        .arg(n - 1)
        .arg(primeiro)
        .arg(base);
}

// A cube of `itens` rows written to caminho under senha whose items are long texts: a row field (its headings' column
// as wide as its items make it) and a column field of `itens` items each, every item `caracteres` characters long ("L"
// or "C", its number, then "x" to the end), after `vazios` characters more that take no room on the screen (zero-width
// spaces); one row per item of each field and a value.
inline void gravarCuboItensLongos(const QString& caminho, const QString& senha, int itens, int caracteres, int vazios = 0)
{
    pivot::PivotCube cubo;
    const pivot::Field linha = cubo.Fields().Add(QStringLiteral("Linha"), QStringLiteral("Linha"), pivot::RowArea);
    linha.setVarName(QStringLiteral("Linha"));
    linha.setWidth(0);
    cubo.Fields().Add(QStringLiteral("Coluna"), QStringLiteral("Coluna"), pivot::ColumnArea).setVarName(QStringLiteral("Coluna"));
    cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea).setVarName(QStringLiteral("Valor"));
    const QString vazio(vazios, QChar(0x200B));
    const auto item = [&](QChar letra, int i) {
        QString texto = vazio + letra + QString::number(i).rightJustified(4, QLatin1Char('0')) + QLatin1Char(' ');
        return texto + QString(std::max<qsizetype>(0, caracteres - texto.size() + vazios), QLatin1Char('x'));
    };
    QVariantList lote;
    lote.reserve(itens);
    for (int i = 0; i < itens; ++i)
        lote << QVariant(QVariantList{item(QLatin1Char('L'), i), item(QLatin1Char('C'), (i * 7) % itens), i % 97});
    cubo.AddRowEx(lote);
    cubo.setPassword(senha);
    int opcoes = 3;
    if (!cubo.Save(caminho, &opcoes))
        throw std::runtime_error("the cube could not be written");
}

} // namespace painel_hostil

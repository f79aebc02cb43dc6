// Dashboards of packages made elsewhere, opened as the program opens them (the package open, then the
// dashboard tree's open of its dashboard), each beside a floor: the same dashboard without what makes it
// costly. The packages are built here with the program's own zip and cipher:
// - 16 pictures of one 5700 x 5700 PNG (floor: 16 pictures of a 100 x 100 PNG);
// - 8 pictures of a 29-byte GIF whose screen is 5700 x 5700 (floor: a 100 x 100 GIF);
// - 50,000 texts, refused past Dashboard Object Limit (floors: one text, and 5,000 texts, the default limit);
// - a view of 200,000 x 200,000 items under a chart (floor: the view alone);
// - a view whose cube file the load refuses (floor: the same view with a readable cube).
// Counters: those of OficinaPacotes.h ("open ms" to the shown window's first paint, "package ms", "peak MB",
// "growth MB", "longest gap ms", "opened", "messages"). Targets: open under 5000 ms and peak under 400 MB, near the
// floor.
// Run each case alone for the peak (--benchmark_filter), since a case leaves the allocator's pools behind.

#include "canvas/FigurasTeste.h"
#include "common/PainelHostil.h"
#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/ado/Connection.h"
#include "OficinaPacotes.h"
#include "PacoteBenchmark.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>

namespace {

using namespace oficina_pacotes;

// A picture with some drawing on it, so that it is no trivial PNG.
void gravarPng(const QString& nome, int lado)
{
    QImage figura(lado, lado, QImage::Format_RGB32);
    figura.fill(Qt::white);
    QPainter p(&figura);
    p.setPen(QColor(13, 165, 223));
    for (int y = 0; y < lado; y += 50)
        p.drawLine(0, y, lado, y);
    p.end();
    if (!figura.save(naOficina(nome), "PNG"))
        throw std::runtime_error("the picture could not be written");
}

QString imagens(int n, const QString& arquivo)
{
    QString linhas;
    for (int i = 0; i < n; ++i)
        linhas += QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
                                 "Nome_Imagem, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base) "
                                 "VALUES (1, 'picImagem', %1, %2, 3000, 3000, '%3', 1, 1, 1, 0);")
                      .arg((i % 6) * 3000)
                      .arg((i / 6) * 3000)
                      .arg(arquivo);
    return linhas;
}

// A cube of `itens` row items by as many column items, one value on each diagonal cell.
void gravarCuboDiagonal(const QString& nome, int itens)
{
    pivot::PivotCube cubo;
    for (const auto& [campo, area] : {std::pair{"Linha", pivot::RowArea}, std::pair{"Coluna", pivot::ColumnArea},
                                      std::pair{"Valor", pivot::DataArea}})
        cubo.Fields().Add(QLatin1String(campo), QLatin1String(campo), area).setVarName(QLatin1String("ID_") + QLatin1String(campo));
    QVariantList linhas;
    linhas.reserve(itens);
    for (int i = 0; i < itens; ++i)
        linhas << QVariant(QVariantList{QStringLiteral("L%1").arg(i, 6, 10, QLatin1Char('0')),
                                        QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')), i});
    cubo.AddRowEx(linhas);
    cubo.setPassword(modSistema::SenhaCubo);
    int opcoes = 3;
    if (!cubo.Save(naOficina(nome), &opcoes))
        throw std::runtime_error("the cube could not be written");
}

// View 10 over the source (hidden when a chart is built on it), and chart 20 on it when asked.
QString visao(int fonte, bool comGrafico)
{
    QString linhas = QStringLiteral(
        "INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (%1, 'Cubo', 1);"
        "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
        "ID_Fonte_Dados, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Aplicar_Filtros, Cor) "
        "VALUES (10, 1, 'cubCubo', 0, 0, 9000, 6000, %1, %2, 1, 1, 0, 1, '0');")
                         .arg(fonte)
                         .arg(comGrafico ? 0 : 1);
    if (comGrafico)
        linhas += QStringLiteral(
            "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
            "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Tipo_Grafico, Paleta_Grafico, TopMaximo, "
            "Legenda, Gradiente, Exibir_Valores, Etiqueta_Horizontal, Interacao, Cor) "
            "VALUES (20, 1, 'crtGrafico', 0, 0, 9000, 6000, 1, 1, 1, 10, 2, 1, 0, 1, 1, 1, 1, 1, '16777215');");
    return linhas;
}

// Each package is built once, on the first run that asks for it.
QString pacoteDoCaso(const QString& caso)
{
    static std::map<QString, QString> feitos;
    if (const auto achado = feitos.find(caso); achado != feitos.end())
        return achado->second;
    QString caminho;
    const QString lum = caso + QStringLiteral(".lum");
    if (caso == QLatin1String("png")) {
        gravarPng(QStringLiteral("grande.png"), 5700);
        caminho = pacote(lum, imagens(16, QStringLiteral("grande.png")), {QStringLiteral("grande.png")});
    } else if (caso == QLatin1String("png-floor")) {
        gravarPng(QStringLiteral("pequena.png"), 100);
        caminho = pacote(lum, imagens(16, QStringLiteral("pequena.png")), {QStringLiteral("pequena.png")});
    } else if (caso == QLatin1String("gif")) {
        gravar(QStringLiteral("tela.gif"), canvas_test::gifDeTela(5700, 5700));
        caminho = pacote(lum, imagens(8, QStringLiteral("tela.gif")), {QStringLiteral("tela.gif")});
    } else if (caso == QLatin1String("gif-floor")) {
        gravar(QStringLiteral("telinha.gif"), canvas_test::gifDeTela(100, 100));
        caminho = pacote(lum, imagens(8, QStringLiteral("telinha.gif")), {QStringLiteral("telinha.gif")});
    } else if (caso.startsWith(QLatin1String("texts-"))) {
        caminho = pacote(lum, painel_hostil::textos(caso.mid(6).toInt()));
    } else if (caso == QLatin1String("chart") || caso == QLatin1String("chart-floor")) {
        if (!QFile::exists(naOficina(QStringLiteral("2.cub"))))
            gravarCuboDiagonal(QStringLiteral("2.cub"), 200'000);
        caminho = pacote(lum, visao(2, caso == QLatin1String("chart")), {QStringLiteral("2.cub")});
    } else if (caso == QLatin1String("refused")) {
        gravar(QStringLiteral("3.cub"), QByteArray(1 << 20, 'x'));
        caminho = pacote(lum, visao(3, false), {QStringLiteral("3.cub")});
    } else if (caso == QLatin1String("refused-floor")) {
        gravarCuboDiagonal(QStringLiteral("4.cub"), 1000);
        caminho = pacote(lum, visao(4, false), {QStringLiteral("4.cub")});
    }
    feitos[caso] = caminho;
    return caminho;
}

// Opens the case's package and its dashboard, to the shown window's first paint.
void abrirCaso(benchmark::State& state, const QString& caso, bool abre)
{
    const QString caminho = pacoteDoCaso(caso);
    Aberturas medidas;
    for (auto _ : state) {
        abrir(state, caminho, medidas);
        if (medidas.abertos != (abre ? medidas.vezes : 0))
            state.SkipWithError(abre ? "the dashboard was refused" : "the dashboard opened");
    }
    medidas.relatar(state);
}

void registrar(const char* nome, const char* caso, bool abre)
{
    benchmark::RegisterBenchmark(nome, [caso = QString::fromLatin1(caso), abre](benchmark::State& s) { abrirCaso(s, caso, abre); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, [] {
        prepararPrograma();
        registrar("pictures/png-5700: 16 pictures of a 5700x5700 PNG", "png", true);
        registrar("pictures/floor: 16 pictures of a 100x100 PNG", "png-floor", true);
        registrar("pictures/gif-5700: 8 pictures of a 29-byte GIF, 5700x5700 screen", "gif", true);
        registrar("pictures/floor: 8 pictures of a 100x100 GIF", "gif-floor", true);
        registrar("objects/50000: 50,000 texts, refused", "texts-50000", false);
        registrar("objects/limit: 5,000 texts, the default limit", "texts-5000", true);
        registrar("objects/floor: one text", "texts-1", true);
        registrar("chart/200000: a chart over a 200,000 x 200,000 view", "chart", true);
        registrar("chart/floor: the 200,000 x 200,000 view alone", "chart-floor", true);
        registrar("cube/refused: a view whose cube file is damaged", "refused", true);
        registrar("cube/floor: the same view over a readable cube", "refused-floor", true);
    });
}

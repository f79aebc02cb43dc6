// Dashboards of packages made elsewhere, opened as the program opens them (the package open, then the
// dashboard tree's open of its dashboard), each beside a floor: the same dashboard without what makes it
// costly. The packages are built here with the program's own zip and cipher:
// - 16 pictures of one 5700 x 5700 PNG (floor: 16 pictures of a 100 x 100 PNG);
// - 8 pictures of a 29-byte GIF whose screen is 5700 x 5700 (floor: a 100 x 100 GIF);
// - 50,000 texts, refused past Dashboard Object Limit (floors: one text, and 5,000 texts, the default limit);
// - a view of 200,000 x 200,000 items under a chart (floor: the view alone);
// - a view whose cube file the load refuses (floor: the same view with a readable cube).
// Counters: "open ms" (package and dashboard open to the shown window's first paint: the window answers
// from then on), "package ms" (its package open alone), "peak MB" (the process's resident peak during the open) and "growth MB" (that peak over
// what was resident before it). Targets: open under 5000 ms and peak under 400 MB, near the floor.
// Run each case alone for the peak (--benchmark_filter), since a case leaves the allocator's pools behind.

#include "canvas/FigurasTeste.h"
#include "common/MemoriaDoProcesso.h"
#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/ZipArchive.h"
#include "platform/ado/Connection.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "ui/WindowRegistry.h"
#include "PacoteBenchmark.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace {

const QString kSenhaPacote = QStringLiteral("Pk9#zX2!qa");

QString oficina()
{
    static const QString pasta = [] {
        const QString p = QDir(pacote_benchmark::pastaDoPrograma().path()).filePath(QStringLiteral("oficina"));
        QDir().mkpath(p);
        return p;
    }();
    return pasta;
}

QString naOficina(const QString& nome)
{
    return QDir(oficina()).filePath(nome);
}

// A package of dashboard 1 with the statements given and the workshop's files named.
QString pacote(const QString& nome, const QString& linhas, const QStringList& arquivos = {})
{
    const QString repositorio = naOficina(QStringLiteral("Repository.dat"));
    pacote_benchmark::construirRepositorio(
        repositorio, QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Cor, Exibir_Barras, "
                                    "Barra_Horizontal, Barra_Vertical, Largura, Altura) "
                                    "VALUES (1, 'Painel', 1, '16777215', 1, 0, 0, 15000, 9000);")
            + linhas);
    QStringList entradas{repositorio};
    for (const QString& a : arquivos)
        entradas << naOficina(a);
    const QString destino = naOficina(nome);
    QFile::remove(destino);
    if (platform::ZipArchive::pack(destino, entradas, kSenhaPacote) != platform::ZipArchive::Ok)
        throw std::runtime_error("the package could not be written");
    return destino;
}

void gravarBytes(const QString& nome, const QByteArray& bytes)
{
    QFile f(naOficina(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("a file of the workshop could not be written");
}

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

QString textos(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, "
                          "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho) "
                          "SELECT 1, 'lblTexto', (i % 100) * 150, (i / 100) * 150, 150, 150, 'Texto ' || i, 1, 1, 1, 0, "
                          "'0', 'DejaVu Sans', 8 FROM n;")
        .arg(n);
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
        gravarBytes(QStringLiteral("tela.gif"), canvas_test::gifDeTela(5700, 5700));
        caminho = pacote(lum, imagens(8, QStringLiteral("tela.gif")), {QStringLiteral("tela.gif")});
    } else if (caso == QLatin1String("gif-floor")) {
        gravarBytes(QStringLiteral("telinha.gif"), canvas_test::gifDeTela(100, 100));
        caminho = pacote(lum, imagens(8, QStringLiteral("telinha.gif")), {QStringLiteral("telinha.gif")});
    } else if (caso.startsWith(QLatin1String("texts-"))) {
        caminho = pacote(lum, textos(caso.mid(6).toInt()));
    } else if (caso == QLatin1String("chart") || caso == QLatin1String("chart-floor")) {
        if (!QFile::exists(naOficina(QStringLiteral("2.cub"))))
            gravarCuboDiagonal(QStringLiteral("2.cub"), 200'000);
        caminho = pacote(lum, visao(2, caso == QLatin1String("chart")), {QStringLiteral("2.cub")});
    } else if (caso == QLatin1String("refused")) {
        gravarBytes(QStringLiteral("3.cub"), QByteArray(1 << 20, 'x'));
        caminho = pacote(lum, visao(3, false), {QStringLiteral("3.cub")});
    } else if (caso == QLatin1String("refused-floor")) {
        gravarCuboDiagonal(QStringLiteral("4.cub"), 1000);
        caminho = pacote(lum, visao(4, false), {QStringLiteral("4.cub")});
    }
    feitos[caso] = caminho;
    return caminho;
}

void fecharPaineis()
{
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        delete w;
    QApplication::processEvents();
}

// Opens the case's package and its dashboard, to the shown window's first paint.
void abrir(benchmark::State& state, const QString& caso, bool abre)
{
    platform::ScriptedServices servicos;
    const QString caminho = pacoteDoCaso(caso);
    double picoMb = 0, crescimentoMb = 0;
    qint64 ns = 0, nsPacote = 0;
    int caixas = 0;
    for (auto _ : state) {
        memoria_do_processo::zerarPicoDeMemoria();
        const qint64 inicioKb = memoria_do_processo::kbDoProcesso("VmRSS:");
        QElapsedTimer relogio;
        relogio.start();
        if (!ArquivoPacote::AbrirArquivo(caminho))
            state.SkipWithError("the package was refused");
        nsPacote += relogio.nsecsElapsed();
        const bool aberto = frmPainel::AbrirPainel(QStringLiteral("Painel"), 1);
        QApplication::processEvents();
        QApplication::processEvents();
        ns += relogio.nsecsElapsed();
        const qint64 picoKb = memoria_do_processo::kbDoProcesso("VmHWM:");
        picoMb = std::max(picoMb, double(picoKb) / 1024.0);
        crescimentoMb = std::max(crescimentoMb, double(picoKb - inicioKb) / 1024.0);
        if (aberto != abre)
            state.SkipWithError(abre ? "the dashboard was refused" : "the dashboard opened");
        state.PauseTiming();
        caixas = int(servicos.requestsOf(QStringLiteral("messageBox")).size());
        servicos.requests.clear();
        fecharPaineis();
        modADO::Fecha_Conexao_ADO();
        state.ResumeTiming();
    }
    state.counters["open ms"] = double(ns) / double(state.iterations()) / 1e6;
    state.counters["package ms"] = double(nsPacote) / double(state.iterations()) / 1e6;
    state.counters["peak MB"] = picoMb;
    state.counters["growth MB"] = crescimentoMb;
    state.counters["messages"] = caixas;
}

void registrar(const char* nome, const char* caso, bool abre)
{
    benchmark::RegisterBenchmark(nome, [caso = QString::fromLatin1(caso), abre](benchmark::State& s) { abrir(s, caso, abre); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, [] {
        modSistema::SenhaPacote = kSenhaPacote;
        modSistema::SenhaCubo = QStringLiteral("senha-do-benchmark");
        modSistema::PastaLocal = naOficina(QStringLiteral("Repository"));
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        pacote_benchmark::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")), QString());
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

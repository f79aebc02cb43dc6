// Opening a dashboard of 11 pivot views over the 1-million-row benchmark cube (bench_pivot_data.h), from the
// window's creation to its first paint with every view computed, as the dashboard tree's click does it:
// - "open": nothing of the dashboard is loaded (the previous window was closed and the kept files given back);
// - "reopen": the previous window was closed just before, so the cube file's data is still kept in memory;
// - "open beside": another window of the same dashboard is open, so the cube's data is already in memory;
// - "floor": the cube file's Load and one recompute, without a window: what any open has to do once.
// Each timed open also reports, as counters, the share of its stages: the objects' creation and load
// (CarregarObjetos), the rest of the open sequence, and the first paint.
// Target: the open under 300 ms, the cube's Load included.

#include "bench_pivot_data.h"

#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/CubeFile.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "repository/modADO.h"
#include "PacoteBenchmark.h"
#include "views/ViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Visoes = 11;

QString arquivoDoCubo()
{
    return pacote_benchmark::arquivoTemp(QStringLiteral("1.cub"));
}

// The cube file, the working repository with the dashboard and its 11 views (four to a row), and the
// repository connection open, as after a package was opened.
void prepararPacote()
{
    {
        pivot::PivotCube fonte;
        bench_pivot::declare(fonte);
        bench_pivot::fill(fonte, 1'000'000);
        pacote_benchmark::gravarCubo(fonte, QStringLiteral("1.cub"));
    }
    QString linhas = QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Cor) VALUES (1, 'P', 1, '16777215');"
                                    "INSERT OR REPLACE INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (1, 'Vendas', 1);");
    for (int i = 0; i < Visoes; ++i)
        linhas += QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, "
                                 "Posicao_Y, Largura, Altura, ID_Fonte_Dados, Aplicar_Filtros, ID_Marcador, "
                                 "ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor) "
                                 "VALUES (%1, 1, 'cubCubo', %2, %3, 4500, 3000, 1, 1, 1, 1, 0, 1, '0');")
                      .arg(i + 1)
                      .arg(150 + (i % 4) * 4650)
                      .arg(150 + (i / 4) * 3150);
    pacote_benchmark::abrirRepositorio(linhas);
}

struct Etapas {
    qint64 objetos = 0, abertura = 0, pintura = 0;
    int recalculos = 0;
};

// The open sequence of the dashboard tree without the busy window: the hidden window, its objects, the
// rest of the sequence, then the shown window's first paint.
QPointer<frmPainel> abrir(Etapas& etapas)
{
    QElapsedTimer relogio;
    relogio.start();
    QPointer<frmPainel> janela = new frmPainel();
    janela->setCaption(QStringLiteral("P"));
    janela->CarregarObjetos(1);
    etapas.objetos += relogio.nsecsElapsed();
    relogio.restart();
    janela->CarregarFiltrosRapidos();
    janela->setCarregado(true);
    janela->ModoEdicao(false);
    janela->resize(1400, 900);
    etapas.abertura += relogio.nsecsElapsed();
    relogio.restart();
    janela->show();
    QApplication::processEvents();
    etapas.pintura += relogio.nsecsElapsed();
    for (int i = 1; i <= Visoes; ++i)
        if (pivot::PivotCube* cubo = ViewController::Cubo(janela->cubCubo(i)))
            etapas.recalculos += cubo->recomputeCount();
    return janela;
}

void relatar(benchmark::State& state, const Etapas& etapas)
{
    const double n = double(state.iterations()) * 1e6;
    state.counters["objects ms"] = double(etapas.objetos) / n;
    state.counters["sequence ms"] = double(etapas.abertura) / n;
    state.counters["paint ms"] = double(etapas.pintura) / n;
    state.counters["recomputes"] = double(etapas.recalculos) / double(state.iterations());
    state.counters["views"] = Visoes;
}

void fechar(QPointer<frmPainel>& janela)
{
    delete janela.data();
    QApplication::processEvents();
}

// Opens and closes the dashboard, timing the opens; `esquecer` gives the kept cube files back after each close.
void medirAberturas(benchmark::State& state, bool esquecer)
{
    Etapas etapas;
    for (auto _ : state) {
        QPointer<frmPainel> janela = abrir(etapas);
        state.PauseTiming();
        fechar(janela);
        if (esquecer)
            pivot::CubeFile::releaseRetained();
        state.ResumeTiming();
    }
    relatar(state, etapas);
}

void BM_OpenDashboard(benchmark::State& state)
{
    pivot::CubeFile::releaseRetained();
    medirAberturas(state, true);
    state.SetLabel("open");
}

void BM_ReopenDashboard(benchmark::State& state)
{
    medirAberturas(state, false);
    state.SetLabel("reopen");
}

void BM_OpenDashboardBesideAnother(benchmark::State& state)
{
    Etapas nada;
    QPointer<frmPainel> outra = abrir(nada);
    medirAberturas(state, false);
    fechar(outra);
    state.SetLabel("open beside");
}

void BM_CubeLoadAndRecompute(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        pivot::CubeFile::releaseRetained();
        state.ResumeTiming();
        auto cubo = std::make_unique<pivot::PivotCube>();
        cubo->setPassword(modSistema::SenhaCubo);
        if (!cubo->Load(arquivoDoCubo()))
            state.SkipWithError("the cube did not load");
        benchmark::DoNotOptimize(cubo->RowCount());
        state.PauseTiming();
        cubo.reset();
        state.ResumeTiming();
    }
    state.SetLabel("floor");
}

BENCHMARK(BM_CubeLoadAndRecompute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDashboard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReopenDashboard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDashboardBesideAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, [] {
        try {
            prepararPacote();
        } catch (const platform::RuntimeError& e) {
            qFatal("%s", qPrintable(e.description()));
        }
    }, modADO::Fecha_Conexao_ADO);
}

// A filter carried across a dashboard of 11 pivot views over the 1-million-row benchmark cube
// (bench_pivot_data.h), all applying their filters. Each view's filter event is handled the way the
// dashboard window handles it, without the widgets: the view collapses, stores its hidden items in
// the working repository and, when it starts the chain, passes its item states to the other ten.
// Timed from the write of the item in the first view to its return ("return"), then also with the
// forced recompute of all eleven views (RowCount) that the next paint would do ("recompute"). The
// "chain" runs turn the views' automatic recompute off, so that they time the handlers, the stores
// and the propagation alone, without the engine.
// Keeping 1 of the 1000 products (999 hidden in every view) is measured beside its floor, hiding 1, in the same
// run: each view gets its hidden set in one write and stores it in one statement, so the two should cost the same
// but for the database's own work on the 999 stored rows of each view.

#include "PainelBenchmark.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int Visoes = 11;

class Painel {
public:
    Painel()
    {
        m_base.aoFiltrar([this](const FilterPropagation::Visao& v) { filtro(v); });
    }

    pivot::PivotCube& origem() { return *m_base.cubos().front(); }
    void recalcularSozinhas(bool sim) { m_base.recalcularSozinhas(sim); }
    // A press on a view: the next filter starts a new chain.
    void pressionar() { m_propagacao.setVisaoOrigemFiltro(0); }
    void recalcularTodas() { m_base.recalcularTodas(); }

private:
    void filtro(const FilterPropagation::Visao& v)
    {
        PainelBenchmark::recolher(*v.cubo);
        FilterPropagation::GravarItensSelecionados(v.indice, v.cubo->Fields());
        if (m_propagacao.PassaGuarda(v.indice, false))
            m_propagacao.AplicarFiltrosOutrasVisoes(v, m_base.visoes());
    }

    PainelBenchmark m_base{Visoes};
    FilterPropagation m_propagacao;
};

Painel& painel()
{
    static Painel p;
    return p;
}

// Shows or hides the products of the first view in one batch, as the grid's filter list writes them.
void mostrarProdutos(pivot::PivotCube& cubo, const std::function<bool(int)>& visivel)
{
    const pivot::ItemCollection itens = cubo.Fields().Item(QStringLiteral("product")).DataItems();
    cubo.beginUpdate();
    for (int i = 0; i < itens.Count(); ++i)
        itens.Item(i).setVisible(visivel(i));
    cubo.endUpdate();
}

enum Medida { Cadeia, Retorno, Recalculo };

// range(0): 1 hides one product, 999 keeps one; range(1): what is timed (Medida).
void BM_FilterAcrossElevenViews(benchmark::State& state)
{
    Painel& p = painel();
    const int ocultos = int(state.range(0));
    const auto medida = Medida(state.range(1));
    p.recalcularSozinhas(medida != Cadeia);
    for (auto _ : state) {
        p.pressionar();
        mostrarProdutos(p.origem(), [ocultos](int i) { return ocultos == 1 ? i != 17 : i == 17; });
        if (medida == Recalculo)
            p.recalcularTodas();
        state.PauseTiming();
        p.pressionar();
        mostrarProdutos(p.origem(), [](int) { return true; });
        p.recalcularTodas();
        state.ResumeTiming();
    }
    p.recalcularSozinhas(true);
    state.counters["views"] = Visoes;
    state.counters["hidden"] = ocultos;
    state.SetLabel(medida == Cadeia ? "chain" : medida == Retorno ? "return" : "recompute");
}
BENCHMARK(BM_FilterAcrossElevenViews)
    ->ArgNames({"hidden", "timed"})
    ->ArgsProduct({{1, 999}, {Cadeia, Retorno, Recalculo}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

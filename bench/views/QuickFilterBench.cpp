// The quick-filter pane's Apply on a dashboard of 10 pivot views over the 1-million-row benchmark cube
// (bench_pivot_data.h), all holding the product dimension: every view gets the pane's item states for
// its product field in one batch, and each view's filter event is handled the way the dashboard window
// handles it while the pane works: the view collapses, stores its hidden items in the working repository,
// looks for its chart, and passes nothing on. Timed from Apply to its return ("return"), then also with
// the recompute of all ten views that the next paint would do ("recompute"). The "chain" run turns the
// views' automatic recompute off, so that it times the Apply, the handlers and the stores alone.
// Keeping 1 of the 1000 products (999 hidden in every view) is measured beside its floor, the same Apply hiding
// 1 of them, in the same run: the hidden set goes to each view in one write, so the two should cost the same.

#include "PainelBenchmark.h"

#include "repository/clsPaineis_Objetos.h"
#include "views/FiltroRapido.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int Visoes = 10;

class Painel {
public:
    Painel()
    {
        m_base.aoFiltrar([this](const FilterPropagation::Visao& v) { filtro(v); });
        const pivot::ItemCollection itens = m_base.cubos().front()->Fields().Item(QStringLiteral("product")).DataItems();
        for (const bool manter : {true, false}) {
            QList<FiltroRapido::Entrada> lista;
            for (int i = 0; i < itens.Count(); ++i)
                lista.append({itens.Item(i).Caption(), (i == 17) == manter});
            m_estados[manter] = FiltroRapido::EstadoDaLista(lista);
        }
    }

    // The pane's Apply with product 17 alone checked (manterUm) or alone unchecked.
    void aplicar(bool manterUm)
    {
        m_processando = true;
        const QHash<QString, QString>& estados = m_estados[manterUm];
        FiltroRapido::Aplicar(m_base.visoes(), QStringLiteral("PRODUCT"), [&estados](const QString& texto) {
            return estados.value(texto.toCaseFolded(), QStringLiteral("E"));
        });
        m_processando = false;
    }
    // Every product shown again in every view, stored.
    void limpar()
    {
        m_processando = true;
        for (const auto& cubo : m_base.cubos())
            FilterPropagation::LimparFiltros(*cubo);
        m_processando = false;
    }
    void recalcularSozinhas(bool sim) { m_base.recalcularSozinhas(sim); }
    void recalcularTodas() { m_base.recalcularTodas(); }

private:
    void filtro(const FilterPropagation::Visao& v)
    {
        PainelBenchmark::recolher(*v.cubo);
        FilterPropagation::GravarItensSelecionados(v.indice, v.cubo->Fields());
        benchmark::DoNotOptimize(clsPaineis_Objetos::instance().ObterGraficoVinculado(v.indice));
        // Held off while the pane works, as in the window.
        benchmark::DoNotOptimize(m_propagacao.PassaGuarda(v.indice, m_processando));
    }

    PainelBenchmark m_base{Visoes};
    QHash<QString, QString> m_estados[2];
    FilterPropagation m_propagacao;
    bool m_processando = false;
};

Painel& painel()
{
    static Painel p;
    return p;
}

enum Medida { Cadeia, Retorno, Recalculo };

// range(0): 1 hides one product, 999 keeps one; range(1): what is timed (Medida).
void BM_QuickFilterApply(benchmark::State& state)
{
    Painel& p = painel();
    const int ocultos = int(state.range(0));
    const auto medida = Medida(state.range(1));
    p.recalcularSozinhas(medida != Cadeia);
    for (auto _ : state) {
        p.aplicar(ocultos != 1);
        if (medida == Recalculo)
            p.recalcularTodas();
        state.PauseTiming();
        p.limpar();
        p.recalcularTodas();
        state.ResumeTiming();
    }
    p.recalcularSozinhas(true);
    state.counters["views"] = Visoes;
    state.counters["hidden"] = ocultos;
    state.SetLabel(medida == Cadeia ? "chain" : medida == Retorno ? "return" : "recompute");
}
BENCHMARK(BM_QuickFilterApply)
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

// A filter carried across a dashboard of 11 pivot views over the 1-million-row benchmark cube
// (bench_pivot_data.h), all applying their filters. Each view's filter event is handled the way the
// dashboard window handles it, without the widgets: the view collapses, stores its hidden items in
// the working repository and, when it starts the chain, passes its item states to the other ten.
// Timed from the write of the item in the first view to its return ("return"), then also with the
// forced recompute of all eleven views (RowCount) that the next paint would do ("recompute"). The
// "chain" runs turn the views' automatic recompute off, so that they time the handlers, the stores
// and the propagation alone, without the engine.
// Targets: hiding 1 of the 1000 products < 100 ms; keeping 1 (999 hidden in every view) < 250 ms;
// each with the recompute of all 11 < 600 ms.

#include "bench_pivot_data.h"

#include "platform/ado/Connection.h"
#include "repository/modADO.h"
#include "views/FilterPropagation.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Visoes = 11;
const QString kSenha = QStringLiteral("senha-do-benchmark");

class Painel {
public:
    Painel()
    {
        abrirRepositorio();
        const QString arquivo = m_pasta.filePath(QStringLiteral("1.cub"));
        {
            pivot::PivotCube fonte;
            bench_pivot::declare(fonte);
            const pivot::FieldCollection campos = fonte.Fields();
            for (int i = 0; i < campos.Count(); ++i)
                campos.Item(i).setVarName(QStringLiteral("ID1_") + campos.Item(i).Name());
            bench_pivot::fill(fonte, 1'000'000);
            fonte.setPassword(kSenha);
            int opcoes = 3;
            if (!fonte.Save(arquivo, &opcoes))
                throw std::runtime_error("the benchmark cube could not be written");
        }
        // Views of one file share its data, as the dashboard's views do.
        for (int i = 1; i <= Visoes; ++i) {
            auto cubo = std::make_unique<pivot::PivotCube>();
            cubo->setPassword(kSenha);
            if (!cubo->Load(arquivo))
                throw std::runtime_error("the benchmark cube could not be read");
            cubo->setAutoDataRefresh(true);
            recolher(*cubo);
            m_visoes.append({i, cubo.get(), false});
            m_cubos.push_back(std::move(cubo));
        }
        for (const FilterPropagation::Visao& v : std::as_const(m_visoes)) {
            pivot::connectDirect(v.cubo, &pivot::PivotCube::Filter, [this, v] { filtro(v); });
            benchmark::DoNotOptimize(v.cubo->RowCount());
        }
    }
    ~Painel() { modADO::Fecha_Conexao_ADO(); }

    pivot::PivotCube& origem() { return *m_cubos.front(); }
    void recalcularSozinhas(bool sim)
    {
        for (const auto& cubo : m_cubos)
            cubo->setAutoDataRefresh(sim);
    }
    // A press on a view: the next filter starts a new chain.
    void pressionar() { m_propagacao.setVisaoOrigemFiltro(0); }
    void recalcularTodas()
    {
        for (const auto& cubo : m_cubos)
            benchmark::DoNotOptimize(cubo->RowCount());
    }

private:
    static void recolher(pivot::PivotCube& cubo)
    {
        const pivot::FieldCollection campos = cubo.Fields();
        for (int i = 0; i < campos.Count(); ++i)
            campos.Item(i).setExpanded(false);
    }

    void filtro(const FilterPropagation::Visao& v)
    {
        recolher(*v.cubo);
        FilterPropagation::GravarItensSelecionados(v.indice, v.cubo->Fields());
        if (m_propagacao.PassaGuarda(v.indice, false))
            m_propagacao.AplicarFiltrosOutrasVisoes(v, m_visoes);
    }

    void abrirRepositorio()
    {
        QFile esquema(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/repository.sql"));
        if (!esquema.open(QIODevice::ReadOnly))
            throw std::runtime_error("resources/repository.sql not found");
        const QString caminho = m_pasta.filePath(QStringLiteral("Repository.dat"));
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options opcoes;
        opcoes.create = true;
        c->open(caminho, opcoes);
        c->executeScript(QString::fromUtf8(esquema.readAll()));
        c->executeScript(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria) VALUES (1, 'P', 1);"));
        for (int i = 1; i <= Visoes; ++i)
            c->executeScript(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, ID_Marcador, "
                                            "ID_Meta, ID_Painel_Objeto_Base, Aplicar_Filtros) "
                                            "VALUES (%1, 1, 'cubCubo', 1, 1, 0, 1);")
                                 .arg(i));
        c->close();
        modADO::StringConexao = QStringLiteral("Data Source=") + caminho;
        modADO::Abre_Conexao_ADO();
    }

    QTemporaryDir m_pasta;
    std::vector<std::unique_ptr<pivot::PivotCube>> m_cubos;
    QList<FilterPropagation::Visao> m_visoes;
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

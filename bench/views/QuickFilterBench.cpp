// The quick-filter pane's Apply on a dashboard of 10 pivot views over the 1-million-row benchmark cube
// (bench_pivot_data.h), all holding the product dimension: every view gets the pane's item states for
// its product field in one batch, and each view's filter event is handled the way the dashboard window
// handles it while the pane works: the view collapses, stores its hidden items in the working repository,
// looks for its chart, and passes nothing on. Timed from Apply to its return ("return"), then also with
// the recompute of all ten views that the next paint would do ("recompute"). The "chain" run turns the
// views' automatic recompute off, so that it times the Apply, the handlers and the stores alone.
// Target: keeping 1 of the 1000 products (999 hidden in every view) < 250 ms.

#include "bench_pivot_data.h"

#include "platform/ado/Connection.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"
#include "views/FilterPropagation.h"
#include "views/FiltroRapido.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Visoes = 10;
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
        QList<FiltroRapido::Entrada> lista;
        const pivot::ItemCollection itens = m_cubos.front()->Fields().Item(QStringLiteral("product")).DataItems();
        for (int i = 0; i < itens.Count(); ++i)
            lista.append({itens.Item(i).Caption(), i == 17});
        m_estados = FiltroRapido::EstadoDaLista(lista);
    }
    ~Painel() { modADO::Fecha_Conexao_ADO(); }

    // The pane's Apply with product 17 alone checked.
    void aplicar()
    {
        m_processando = true;
        FiltroRapido::Aplicar(m_visoes, QStringLiteral("PRODUCT"), [this](const QString& texto) {
            return m_estados.value(texto.toCaseFolded(), QStringLiteral("E"));
        });
        m_processando = false;
    }
    // Every product shown again in every view, stored.
    void limpar()
    {
        m_processando = true;
        for (const auto& cubo : m_cubos)
            FilterPropagation::LimparFiltros(*cubo);
        m_processando = false;
    }
    void recalcularSozinhas(bool sim)
    {
        for (const auto& cubo : m_cubos)
            cubo->setAutoDataRefresh(sim);
    }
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
        benchmark::DoNotOptimize(clsPaineis_Objetos::instance().ObterGraficoVinculado(v.indice));
        // Held off while the pane works, as in the window.
        benchmark::DoNotOptimize(m_propagacao.PassaGuarda(v.indice, m_processando));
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
    QHash<QString, QString> m_estados;
    FilterPropagation m_propagacao;
    bool m_processando = false;
};

Painel& painel()
{
    static Painel p;
    return p;
}

enum Medida { Cadeia, Retorno, Recalculo };

// range(0): what is timed (Medida).
void BM_QuickFilterApplyKeepingOneOfAThousand(benchmark::State& state)
{
    Painel& p = painel();
    const auto medida = Medida(state.range(0));
    p.recalcularSozinhas(medida != Cadeia);
    for (auto _ : state) {
        p.aplicar();
        if (medida == Recalculo)
            p.recalcularTodas();
        state.PauseTiming();
        p.limpar();
        p.recalcularTodas();
        state.ResumeTiming();
    }
    p.recalcularSozinhas(true);
    state.counters["views"] = Visoes;
    state.SetLabel(medida == Cadeia ? "chain" : medida == Retorno ? "return" : "recompute");
}
BENCHMARK(BM_QuickFilterApplyKeepingOneOfAThousand)
    ->ArgName("timed")
    ->DenseRange(Cadeia, Recalculo)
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

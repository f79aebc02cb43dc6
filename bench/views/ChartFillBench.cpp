// Refilling a dashboard chart from its base view, the work done after every filter or pivot of the
// view: the view's totals hidden and stored, its whole grid exported, the chart rebuilt with its
// legend and goal lines. Two views, each with a chart built on it, on one dashboard window:
// one data column over 10 000 row items (one series of 10 000 points), and 20 columns over 1 000
// row items (1 000 series of 20 points). "fill" times frmPainel::PreencherGrafico as a whole;
// "array" only the drawing of the chart from an export array taken once.
// Target: under 50 ms for 10 000 points, export included.

#include "views/PacoteBenchmark.h"

#include "canvas/frmPainel.h"
#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "pivotcontrol/Quadrixtended.h"

#include <memory>
#include <stdexcept>

namespace {

struct Forma {
    qint32 visao, grafico, fonte;
    int colunas, linhas;
};
// 1 x 10 000 and 20 x 1 000 cells.
const Forma Formas[] = {{10, 20, 7, 1, 10'000}, {30, 40, 8, 20, 1'000}};

void gravarCubo(const Forma& f)
{
    pivot::PivotCube cubo;
    const auto campo = [&](const char* nome, int area) {
        cubo.Fields()
            .Add(QString::fromLatin1(nome), QString::fromLatin1(nome), area)
            .setVarName(QStringLiteral("ID%1_%2").arg(f.fonte).arg(QLatin1String(nome)));
    };
    campo("Item", pivot::RowArea);
    campo("Mes", pivot::ColumnArea);
    campo("Vendas", pivot::DataArea);
    for (int l = 0; l < f.linhas; ++l)
        for (int c = 0; c < f.colunas; ++c)
            cubo.AddRow({QStringLiteral("Item %1").arg(l, 5, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(c, 2, 10, QLatin1Char('0')),
                         1000.5 + (l * 37 + c * 11) % 997});
    pacote_benchmark::gravarCubo(cubo, QStringLiteral("%1.cub").arg(f.fonte));
}

class Painel {
public:
    Painel()
    {
        pacote_benchmark::abrirRepositorio(linhasDoPainel());
        for (const Forma& f : Formas)
            gravarCubo(f);
        m_janela = std::make_unique<frmPainel>();
        m_janela->setTag(QStringLiteral("P1"));
        m_janela->CarregarObjetos(1);
        m_janela->ModoEdicao(false);
    }
    ~Painel()
    {
        m_janela.reset();
        modADO::Fecha_Conexao_ADO();
    }

    frmPainel& janela() { return *m_janela; }
    charts::ChartControl& grafico(int forma) { return *m_janela->crtGrafico(forma + 1); }
    pivotcontrol::Quadrixtended& visao(int forma) { return *m_janela->cubCubo(forma + 1); }

private:
    // The dashboard, its goal line, and a view with its chart for each shape.
    static QString linhasDoPainel()
    {
        QString linhas = QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Cor) VALUES (1, 'P', 1, '16777215');"
                                        "INSERT INTO Metas (ID_Meta, Nome, Valor, Cor, Espessura, Estilo, Eixo) "
                                        "VALUES (2, 'Meta', '1500;1800', 255, 2, 2, 'Y');");
        for (const Forma& f : Formas) {
            linhas += QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, "
                                     "Posicao_Y, Largura, Altura, ID_Fonte_Dados, ID_Marcador, ID_Meta, "
                                     "ID_Painel_Objeto_Base, Visivel, Cor) "
                                     "VALUES (%1, 1, 'cubCubo', 0, 0, 6000, 4000, %2, 1, 1, 0, 0, '0');")
                                 .arg(f.visao)
                                 .arg(f.fonte);
            linhas += QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, "
                                     "Posicao_Y, Largura, Altura, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, "
                                     "Visivel, Cor, Tipo_Grafico, Paleta_Grafico, Gradiente, Exibir_Valores, "
                                     "Etiqueta_Horizontal, Interacao, Legenda, TopMaximo) "
                                     "VALUES (%1, 1, 'crtGrafico', 0, 0, 12000, 7000, 1, 2, %2, 1, '16777215', 2, 1, "
                                     "1, 1, 1, 1, 1, 0);")
                                 .arg(f.grafico)
                                 .arg(f.visao);
        }
        return linhas;
    }

    std::unique_ptr<frmPainel> m_janela;
};

// Built on first use, gone before the application is.
std::unique_ptr<Painel> g_painel;

Painel& painel()
{
    if (!g_painel)
        g_painel = std::make_unique<Painel>();
    return *g_painel;
}

void contar(benchmark::State& state, charts::ChartControl& g)
{
    state.counters["series"] = g.NSeries();
    state.counters["points"] = double(g.NSeries()) * g.NValues();
}

// range(0): the shape (0: 1 x 10 000, 1: 20 x 1 000).
void BM_PreencherGrafico(benchmark::State& state)
{
    Painel& p = painel();
    const Forma& f = Formas[state.range(0)];
    for (auto _ : state)
        p.janela().PreencherGrafico(f.visao, f.grafico);
    contar(state, p.grafico(int(state.range(0))));
    state.SetLabel("fill");
}
BENCHMARK(BM_PreencherGrafico)->ArgName("shape")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreencherDados(benchmark::State& state)
{
    Painel& p = painel();
    const Forma& f = Formas[state.range(0)];
    pivotcontrol::Quadrixtended& v = p.visao(int(state.range(0)));
    const QVariant dados = v.ExportToChartEx(0, v.ColCount() - 1, 0, v.RowCount() - 1);
    charts::ChartControl& g = p.grafico(int(state.range(0)));
    bool formato = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(PreenchimentoGrafico::PreencherDados(g, dados, 0, formato));
    contar(state, g);
    state.counters["cells"] = double(f.colunas) * f.linhas;
    state.SetLabel("array");
}
BENCHMARK(BM_PreencherDados)->ArgName("shape")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, {}, [] { g_painel.reset(); });
}

// Painting a dashboard view of 1280 x 800 pixels with a performance marker on its measure, against the
// same paint without one. The view is loaded by the dashboard window from a cube file in Temp, and the
// window's own handler of the grid's FetchAttributes colours every cell drawn.
// Target: a marked paint at most 1.3 x an unmarked one.

#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "repository/modADO.h"
#include "views/Marcadores.h"
#include "PacoteBenchmark.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// 2,000 customers by 12 months with sales and quantities; the marker colours sales.
class Painel {
public:
    Painel()
    {
        {
            // This cube exists only inside the block and is destroyed once saved, so the window
            // has to load its own data from the file.
            pivot::PivotCube cubo;
            // The fields are added in the same order as the values of each row appended below:
            // Customer, Month, Sales, Qty.
            cubo.Fields().Add(QStringLiteral("Customer"), QStringLiteral("Customer"), pivot::RowArea);
            cubo.Fields().Add(QStringLiteral("Month"), QStringLiteral("Month"), pivot::ColumnArea);
            cubo.Fields().Add(QStringLiteral("Sales"), QStringLiteral("Sales"), pivot::DataArea).setNumberFormat(QStringLiteral("#,##0.00"));
            cubo.Fields().Add(QStringLiteral("Qty"), QStringLiteral("Qty"), pivot::DataArea);
            QVariantList linhas;
            std::uint32_t semente = 42;
            for (int i = 0; i < 2000; ++i) {
                for (int m = 1; m <= 12; ++m) {
                    // The fixed seed and the wrapping unsigned arithmetic give the same rows on
                    // every run. The first step yields 1083814273, so Customer 00000 in month 1
                    // gets sales of 383.92 and a quantity of 23. Sales range from 0.00 to 999.99,
                    // which spreads them around the marker's limits of 300 and 700.
                    semente = semente * 1664525u + 1013904223u;
                    linhas << QVariant(QVariantList{QStringLiteral("Customer %1").arg(i, 5, 10, QLatin1Char('0')), m,
                                                    double((semente >> 4) % 100000) / 100.0, int(semente % 50)});
                }
            }
            cubo.AddRowEx(linhas);
            pacote_benchmark::gravarCubo(cubo, QStringLiteral("2.cub"));
        }
        // Positions and sizes are in twips: at 15 to the pixel, 19200 x 12000 is the 1280 x 800
        // view. The view's source is 2, the number in the cube file's name. Its row names marker
        // 1, while the marker inserted here is 2, the one marcar applies.
        pacote_benchmark::abrirRepositorio(QStringLiteral(
            "INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria) VALUES (1, 'P', 1);"
            "INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (2, 'Vendas', 1);"
            "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
            "ID_Fonte_Dados, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor) "
            "VALUES (1, 1, 'cubCubo', 0, 0, 19200, 12000, 2, 1, 1, 0, 1, '0');"
            "INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, Cor_Regular, Cor_Bom) "
            "VALUES (2, 'Meta', 'Sales', '300', '700', 2830532, 6216442, 7451452);"));
        // The cube file and the repository must both be in place by now, since CarregarObjetos
        // builds the view from them.
        m_janela = new frmPainel();
        m_janela->CarregarObjetos(1);
        m_janela->resize(1400, 900);
        m_janela->show();
        QApplication::processEvents();
        m_visao = m_janela->cubCubo(1);
        if (!m_visao)
            throw std::runtime_error("the view did not load");
        m_visao->GetFieldbyName(QStringLiteral("Customer")).setExpanded(true);
    }
    ~Painel()
    {
        delete m_janela.data();
        modADO::Fecha_Conexao_ADO();
    }

    void marcar(bool sim)
    {
        if (sim)
            Marcadores::AplicarMarcador(*m_janela, m_visao, 2);
        else
            Marcadores::RemoverMarcador(*m_janela, m_visao);
    }
    pivotgrid::PivotGrid& grade() { return *qobject_cast<pivotgrid::PivotGrid*>(m_visao->cubCubo()); }
    // The cells a redraw gives one of the marker's colours, seen after the window's handler.
    int celulasMarcadas()
    {
        int marcadas = 0;
        // The lambda holds a reference to the local counter, so the connection must be gone before
        // this method returns.
        const QMetaObject::Connection ligacao =
            pivot::connectDirect(m_visao, &pivotcontrol::Quadrixtended::FetchAttributes, [&marcadas](pivot::CellAttributes* a) {
                // These three values repeat the Cor_ columns of the inserted marker; change both
                // together or the count drops to zero.
                marcadas += a->BackColor == 2830532 || a->BackColor == 6216442 || a->BackColor == 7451452;
            });
        m_visao->Refresh();
        QObject::disconnect(ligacao);
        return marcadas;
    }

private:
    QPointer<frmPainel> m_janela;
    pivotcontrol::Quadrixtended* m_visao = nullptr;
};

Painel& painel()
{
    // Built on the first call and kept, so both arguments and any repeated calls by the library
    // share one window. That first call must come after executar has created the QApplication.
    static Painel p;
    return p;
}

// range(0): 1 with the marker, 0 without.
void BM_PaintViewWithMarker(benchmark::State& state)
{
    Painel& p = painel();
    p.marcar(state.range(0) != 0);
    pivotgrid::PivotGrid& grade = p.grade();
    QImage alvo(grade.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // The painter is local to each call, so it releases the image before the next paint begins.
    const auto pintar = [&] {
        QPainter pintor(&alvo);
        grade.viewport()->render(&pintor);
    };
    // One paint before timing starts absorbs work left over from switching the marker.
    pintar();
    const int antes = grade.fetchAttributesCount();
    for (auto _ : state)
        pintar();
    // Only fetches since the baseline count: going from 500 to 5500 over 10 iterations reports 500
    // cells a frame. This is computed before celulasMarcadas, whose Refresh fetches cells again.
    state.counters["cells/frame"] = double(grade.fetchAttributesCount() - antes) / double(state.iterations());
    state.counters["marked cells"] = p.celulasMarcadas();
    state.counters["width"] = grade.viewport()->width();
    state.counters["height"] = grade.viewport()->height();
    state.SetLabel(state.range(0) ? "marked" : "unmarked");
}
BENCHMARK(BM_PaintViewWithMarker)->ArgName("marked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No preparation step is passed, because the benchmark builds its window on first use.
    return pacote_benchmark::executar(argc, argv);
}

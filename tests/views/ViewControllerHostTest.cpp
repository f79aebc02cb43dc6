/*
 * Runs a view's events through a ViewController on a fake host and compares the calls the host
 * recorded, in their exact order. Each filter case sets up the chart row, the view's control and
 * slot, and the origin of the filter chain before it calls Filter. The last test covers a view
 * index at which the host holds no control.
 */
#include "canvas/RepositorioTeste.h"
#include "common/FakeDashboardHost.h"
#include "pivotcontrol/Quadrixtended.h"
#include "repository/modADO.h"
#include "ui/TiposObjeto.h"
#include "views/ViewController.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// A view's filter event on a host that stands in for the window: what the controller hands over to
// the window's other routines follows from the view's flags, the chart built on it and the filter chain.
class ViewControllerHostTest : public ::testing::Test {
protected:
    // Message boxes are recorded, never shown; a case expects none.
    platform::ScriptedServices services;
    // The ids differ from the view's index, 1, so a call that mixed up index and id would show in
    // the recorded text, as in GravarItensSelecionados(1,10).
    static constexpr qint32 kIdVisao = 10, kIdGrafico = 20;

    void SetUp() override { canvas_test::abrirRepositorioVazio(); }
    void TearDown() override
    {
        // Queued events run while the connection is still open; closing it comes last.
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
    }
};

TEST_F(ViewControllerHostTest, AFilterStoresItsItemsRefillsItsChartAndStartsAChainOnlyWhenItMay)
{
    const struct {
        const char* caso;
        bool aplicaFiltros;
        bool graficoGravado;
        bool graficoNaJanela;
        bool filtroRapido;
        qint32 origem;
        QStringList chamadas;
    } casos[] = {
        {"applies its filters", true, false, false, false, 0,
         {"GravarItensSelecionados(1,10)", "AplicarFiltrosOutrasVisoes(1)", "CarregarFiltrosRapidos()"}},
        {"applies nothing", false, false, false, false, 0, {"GravarItensSelecionados(1,10)"}},
        {"a quick filter at work", true, false, false, true, 0, {"GravarItensSelecionados(1,10)"}},
        {"another view started the chain", true, false, false, false, 2, {"GravarItensSelecionados(1,10)"}},
        {"it started the chain itself", true, false, false, false, 1,
         {"GravarItensSelecionados(1,10)", "AplicarFiltrosOutrasVisoes(1)", "CarregarFiltrosRapidos()"}},
        {"a chart is built on it", true, true, true, false, 0,
         {"GravarItensSelecionados(1,10)", "PreencherGrafico(10,20)", "SincronizarCampos(1)",
          "AplicarFiltrosOutrasVisoes(1)", "CarregarFiltrosRapidos()"}},
        {"its chart's row has no control here", false, true, false, false, 0, {"GravarItensSelecionados(1,10)"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A chart row left by an earlier case would give the next case's view a chart to refill.
        modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis_Objetos"));
        if (c.graficoGravado)
            canvas_test::gravarObjetosTeste({{kIdGrafico, "crtGrafico", kIdVisao}});
        FakeDashboardHost host;
        host.Colocar(TiposObjeto::kVisao, 1, new pivotcontrol::Quadrixtended(), kIdVisao);
        if (c.graficoNaJanela)
            host.DefinirTag(host.CarregarElemento(TiposObjeto::kGrafico), QString::number(kIdGrafico));
        // The slot is held by reference, so the flags set below reach the host's own entry.
        clsObjetos& slot = host.PosicaoInicial(host.IndicePosicaoInicial(kIdVisao, false));
        slot.ID = kIdVisao;
        slot.Aplicar_Filtros = c.aplicaFiltros;
        host.setProcessandoFiltroRapido(c.filtroRapido);
        ViewController visoes(host);
        // An origin of 0 means that no chain is running; any other value is the index of the view
        // that started it.
        visoes.Propagacao().setVisaoOrigemFiltro(c.origem);

        visoes.Filter(1);
        EXPECT_EQ(host.Chamadas, c.chamadas);
        // With no origin and no quick filter the view records itself, index 1, even when it
        // applies nothing. Otherwise the origin stays as it was: 2 remains 2, and a quick filter
        // leaves 0.
        EXPECT_EQ(visoes.Propagacao().VisaoOrigemFiltro(), c.origem != 0 || c.filtroRapido ? c.origem : 1);
        EXPECT_EQ(canvas_test::textosDasCaixas(services), QStringList());
    }
}

TEST_F(ViewControllerHostTest, AnEventOfAViewTheHostDoesNotHoldFailsAndHandsNothingOver)
{
    FakeDashboardHost host;
    ViewController visoes(host);
    // Nothing was placed at index 3. The failure has to come before the first call to the host, or
    // the list checked below would not be empty.
    EXPECT_ANY_THROW(visoes.Filter(3));
    EXPECT_ANY_THROW(visoes.ExpandCollapseCube(3, true));
    EXPECT_TRUE(host.Chamadas.isEmpty());
}

} // namespace

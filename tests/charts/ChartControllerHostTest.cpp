/*
 * Switches the 3D and legend options on through a chart controller and compares the three places
 * where they land: the chart control, the host's slot and the object's row in the repository. Each
 * case makes a different control the host's current one. The window's own chart takes both
 * options; with a view, an outside chart or no control, all three places stay off.
 */
#include "canvas/RepositorioTeste.h"
#include "charts/ChartController.h"
#include "charts/chartcontrol/ChartControl.h"
#include "common/FakeDashboardHost.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Variant.h"
#include "repository/modADO.h"
#include "ui/TiposObjeto.h"

#include <QApplication>

#include <gtest/gtest.h>

using platform::Variant;

namespace {

// The chart menu's on/off options on a host that stands in for the window: the option reaches the
// chart whose menu was opened, its slot and its row, and nothing else.
class ChartControllerHostTest : public ::testing::Test {
protected:
    // Message boxes are recorded, never shown; a case expects none.
    platform::ScriptedServices services;
    static constexpr qint32 kIdGrafico = 20, kIdVisao = 10;

    void SetUp() override
    {
        canvas_test::abrirRepositorioVazio();
        canvas_test::gravarObjetosTeste({{kIdGrafico, "crtGrafico"}, {kIdVisao, "cubCubo"}});
    }
    void TearDown() override
    {
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
    }

    // A missing row, a failed query and a stored zero all read as false. The column name is put
    // into the text because a placeholder can bind values alone.
    static bool guardado(qint32 id, const char* coluna)
    {
        auto rs = modADO::ExecutaComando(
            QStringLiteral("SELECT %1 FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?").arg(QLatin1String(coluna)),
            {Variant(id)});
        return rs && !rs->isEOF() && rs->value(0).toInt() != 0;
    }
};

TEST_F(ChartControllerHostTest, AnOptionReachesOnlyTheChartWhoseMenuIsOpenItsSlotAndItsRow)
{
    enum Alvo { GraficoDaJanela, Visao, GraficoAlheio, Nenhum };
    const struct {
        const char* caso;
        Alvo alvo;
        bool muda;
    } casos[] = {
        {"the window's chart", GraficoDaJanela, true},
        {"a view", Visao, false},
        {"a chart the window does not hold", GraficoAlheio, false},
        {"no object", Nenhum, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The repository is opened once for the whole test, so a case would otherwise start with
        // the options an earlier one stored.
        modADO::ExecutaComando(QStringLiteral("UPDATE Paineis_Objetos SET Visao_3D = 0, Legenda = 0"));
        FakeDashboardHost host;
        auto* grafico = static_cast<charts::ChartControl*>(host.CarregarElemento(TiposObjeto::kGrafico));
        host.DefinirTag(grafico, QString::number(kIdGrafico));
        auto* visao = new pivotcontrol::Quadrixtended();
        host.Colocar(TiposObjeto::kVisao, 1, visao, kIdVisao);
        charts::ChartControl alheio;
        // It carries the same id as the window's chart, so the tag alone cannot tell the two
        // apart.
        alheio.setTag(QString::number(kIdGrafico));
        // Indexed by Alvo: the order here must follow the enum.
        QWidget* alvos[] = {grafico, visao, &alheio, nullptr};
        host.setControle(alvos[c.alvo]);
        const int slot = host.IndicePosicaoInicial(kIdGrafico, false);
        host.PosicaoInicial(slot).ID = kIdGrafico;
        ChartController graficos(host);

        graficos.mnu3D_Click(true);
        graficos.mnuLegenda_Click(true);
        EXPECT_EQ(grafico->View3D(), c.muda);
        EXPECT_EQ(host.PosicaoInicial(slot).Visao_3D, c.muda);
        EXPECT_EQ(host.PosicaoInicial(slot).Legenda, c.muda);
        EXPECT_EQ(guardado(kIdGrafico, "Visao_3D"), c.muda);
        EXPECT_EQ(guardado(kIdGrafico, "Legenda"), c.muda);
        EXPECT_FALSE(alheio.View3D());
        EXPECT_FALSE(guardado(kIdVisao, "Visao_3D"));
        EXPECT_TRUE(host.Chamadas.isEmpty());
        EXPECT_EQ(canvas_test::textosDasCaixas(services), QStringList());
    }
}

} // namespace

/*
 * Runs the delete command against a fake host, with no dashboard window. Every case starts from
 * the same four objects, a text, a view, and a chart with its base view, written as rows and
 * placed on the host as controls. The command is then called once, and each object is checked in
 * its row, its control and its slot, followed by the calls the host recorded.
 */
#include "canvas/ObjectCommands.h"
#include "canvas/RepositorioTeste.h"
#include "charts/chartcontrol/ChartControl.h"
#include "common/FakeDashboardHost.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Variant.h"
#include "repository/modADO.h"
#include "ui/TiposObjeto.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using platform::Variant;

namespace {

// Deleting the object whose menu is open, on a host that stands in for the window: the rows, slots and
// controls that go, and what the command hands back to the window.
class ObjectCommandsHostTest : public ::testing::Test {
protected:
    // Message boxes are recorded, never shown; a case expects none.
    platform::ScriptedServices services;
    static constexpr qint32 kIdTexto = 30, kIdVisao = 10, kIdGrafico = 20, kIdBase = 11;

    void SetUp() override { canvas_test::abrirRepositorioVazio(); }
    void TearDown() override
    {
        // Pending events run before the connection closes, so a handler still queued finds it
        // open.
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
    }

    // A null recordset counts as no row.
    static bool existe(qint32 id)
    {
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT 1 FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"),
                                         {Variant(id)});
        return rs && !rs->isEOF();
    }
};

// A chart takes its base view along, so deleting 20 removes 11 too, while deleting view 10 leaves
// 11 alone. The target 0 stands for no open menu: nothing goes and the host records no call.
TEST_F(ObjectCommandsHostTest, DeletingTakesTheObjectAndAChartsBaseViewAndReloadsTheQuickFiltersForViewsAndCharts)
{
    const struct {
        const char* caso;
        qint32 alvo;
        QList<qint32> vao;
        QStringList chamadas;
    } casos[] = {
        {"text", kIdTexto, {kIdTexto}, {"ShowHandles(0)"}},
        {"view", kIdVisao, {kIdVisao}, {"ShowHandles(0)", "CarregarFiltrosRapidos()"}},
        {"chart and its base view", kIdGrafico, {kIdGrafico, kIdBase}, {"ShowHandles(0)", "CarregarFiltrosRapidos()"}},
        {"nothing whose menu is open", 0, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis_Objetos"));
        canvas_test::gravarObjetosTeste(
            {{kIdTexto, "lblTexto"}, {kIdVisao, "cubCubo"}, {kIdBase, "cubCubo"}, {kIdGrafico, "crtGrafico", kIdBase}});
        FakeDashboardHost host;
        // A QPointer turns null when its widget is destroyed, which is how the deletion of a
        // control is seen below.
        QHash<qint32, QPointer<QWidget>> controles;
        controles[kIdTexto] = new QLabel();
        host.Colocar(TiposObjeto::kTexto, 1, controles[kIdTexto], kIdTexto);
        controles[kIdVisao] = new pivotcontrol::Quadrixtended();
        host.Colocar(TiposObjeto::kVisao, 1, controles[kIdVisao], kIdVisao);
        controles[kIdBase] = new pivotcontrol::Quadrixtended();
        host.Colocar(TiposObjeto::kVisao, 2, controles[kIdBase], kIdBase);
        controles[kIdGrafico] = new charts::ChartControl();
        host.Colocar(TiposObjeto::kGrafico, 1, controles[kIdGrafico], kIdGrafico);
        QHash<qint32, int> posicoes;
        // The slot indexes are kept from before the command, so a slot can still be read once its
        // ID is 0.
        for (qint32 id : controles.keys()) {
            posicoes[id] = host.IndicePosicaoInicial(id, false);
            host.PosicaoInicial(posicoes[id]).ID = id;
        }
        // For 0 the hash has no entry and value() yields a null pointer.
        host.setControle(controles.value(c.alvo));
        ObjectCommands comandos(&host);

        comandos.mnuExcluir_Click();
        QApplication::processEvents();
        for (qint32 id : controles.keys()) {
            const bool vai = c.vao.contains(id);
            SCOPED_TRACE(id);
            EXPECT_EQ(existe(id), !vai);
            EXPECT_EQ(controles[id].isNull(), vai);
            EXPECT_EQ(host.IndiceGeral(id) == -1, vai);
            EXPECT_EQ(host.PosicaoInicial(posicoes[id]).ID, vai ? 0 : id);
        }
        EXPECT_EQ(host.Controle(), nullptr);
        EXPECT_EQ(host.Chamadas, c.chamadas);
        EXPECT_EQ(canvas_test::textosDasCaixas(services), QStringList());
    }
}

} // namespace

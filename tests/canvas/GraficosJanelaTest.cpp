// Charts on the real dashboard window, for what the window does around them: a drill-through opens
// another dashboard window, the quick-filter pane serves the window, and the chart's menu is the
// window's object menu.

#include "canvas/PainelGraficosJanela.h"

#include "common/EsperaAvisos.h"

#include "canvas/frmPainel.h"
#include "charts/chartcontrol/ChartControl.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace charts_test {
namespace {

using charts::ChartControl;
using charts::ChartMouseArgs;
using platform::Variant;
using namespace painel;

QList<frmPainel*> paineis()
{
    QList<frmPainel*> lista;
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        lista << static_cast<frmPainel*>(w);
    return lista;
}

TEST_F(PainelGraficosJanelaTest, ADrillThroughOpensTheLinkedDashboardFilteredToTheMember)
{
    alterarGrafico(QStringLiteral("ID_Painel_Ligacao"), Variant(QStringLiteral("2")));
    abrir();
    const QPointer<frmPainel> origem = janela;
    soltar(grafico(), ChartMouseArgs::LeftButton, 3, 1);
    ASSERT_EQ(paineis().size(), 2);
    const QPointer<frmPainel> nova = paineis().last();
    EXPECT_EQ(nova->Tag(), QStringLiteral("P2"));
    EXPECT_EQ(nova->Caption(), QStringLiteral("Regioes"));
    EXPECT_TRUE(nova->isVisible());
    EXPECT_FALSE(nova->ProcessandoFiltroRapido());
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
    // The view whose field is captioned REGIAO keeps Norte only and stores it; the one that
    // ignores external filters is left alone.
    EXPECT_EQ(visiveis(nova->cubCubo(1)), QStringList{QStringLiteral("Norte")});
    EXPECT_EQ(ocultos(VisaoRegioes), (QStringList{QStringLiteral("Leste"), QStringLiteral("Sul")}));
    EXPECT_EQ(visiveis(nova->cubCubo(2)), Todas);
    EXPECT_TRUE(ocultos(VisaoIgnora).isEmpty());
    // The chart's own view is not drilled.
    EXPECT_EQ(visiveis(visao()), Todas);

    // An open target only gets the focus.
    soltar(grafico(), ChartMouseArgs::LeftButton, 3, 0);
    EXPECT_EQ(paineis().size(), 2);
    EXPECT_EQ(visiveis(nova->cubCubo(1)), QStringList{QStringLiteral("Norte")});
    delete nova.data();

    EXPECT_TRUE(caixas().isEmpty());
}

TEST_F(PainelGraficosJanelaTest, ADrillThroughToADeletedDashboardSaysSoAndOpensNothing)
{
    sql(QStringLiteral("DELETE FROM Paineis WHERE ID_Painel = 2"));
    abrir();
    const QPointer<frmPainel> origem = janela;
    // A deleted dashboard is named in the text table, in the program's language; a link that is no
    // whole number names no dashboard at all and is left as it is.
    const struct {
        const char* ligacao;
        int idioma;
        const char* aviso;
    } casos[] = {
        {"2", 1, "O painel de destino não existe mais neste pacote."},
        {"3", 2, "The target dashboard no longer exists in this package."},
        {"abc", 1, nullptr},
        {"2.5", 1, nullptr},
        {" ", 2, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ligacao);
        modSistema::Idioma = c.idioma;
        services.requests.clear();
        alterarGrafico(QStringLiteral("ID_Painel_Ligacao"), Variant(QString::fromLatin1(c.ligacao)));
        soltar(grafico(), ChartMouseArgs::LeftButton, 3, 1);
        EXPECT_EQ(paineis(), QList<frmPainel*>{origem.data()});
        EXPECT_EQ(frmProcessando::Instancia(), nullptr);
        const auto avisos = caixas();
        ASSERT_EQ(avisos.size(), c.aviso ? 1 : 0);
        if (c.aviso) {
            EXPECT_EQ(avisos.first().text, QString::fromUtf8(c.aviso));
        }
    }
    // The chart's own view is not drilled.
    EXPECT_EQ(visiveis(visao()), Todas);
}

// A quick filter that leaves the base view empty: by the time the warning is up the chart has
// been emptied, and the warning comes once.
TEST_F(PainelGraficosJanelaTest, AQuickFilterThatEmptiesTheBaseViewEmptiesTheChartBeforeItsWarning)
{
    abrir();
    ASSERT_GT(grafico()->NSeries(), 0);
    struct Servicos : platform::ScriptedServices {
        QPointer<ChartControl> grafico;
        QList<int> seriesNaCaixa;
        int messageBox(const QString& texto, int estilo, const QString& titulo) override
        {
            seriesNaCaixa << (grafico ? grafico->NSeries() : -1);
            return ScriptedServices::messageBox(texto, estilo, titulo);
        }
    } servicos;
    servicos.grafico = grafico();
    janela->CarregarFiltrosRapidos();
    frmFiltrosRapidos* pane = frmFiltrosRapidos::Instancia();
    const int regiao = pane->cboDimensao()->findText(QStringLiteral("Regiao"));
    ASSERT_GE(regiao, 0);
    pane->cboDimensao()->setCurrentIndex(regiao);
    emit pane->cboDimensao()->activated(regiao);
    pane->chkSelecionar()->setChecked(false);
    pane->chkSelecionar_Click();
    pane->cmdAplicar()->click();
    ASSERT_TRUE(testing_support::EsperarAvisos([&] { return !servicos.requestsOf(QStringLiteral("messageBox")).isEmpty(); }));
    ASSERT_EQ(servicos.requestsOf(QStringLiteral("messageBox")).size(), 1);
    EXPECT_EQ(servicos.requestsOf(QStringLiteral("messageBox")).first().text, modSistema::ObterTexto(Texto::SemResultadosFiltroSelecionado));
    EXPECT_EQ(servicos.seriesNaCaixa, QList<int>{0});
    EXPECT_EQ(grafico()->NSeries(), 0);
    delete frmFiltrosRapidos::InstanciaCarregada();
}

// A right release on a chart pops up the window's object menu on its first item, captioned for a chart.
TEST_F(PainelGraficosJanelaTest, TheChartMenuOpensOnItsTypeItemInBothModes)
{
    for (bool edicao : {false, true}) {
        SCOPED_TRACE(edicao ? "design mode" : "view mode");
        abrir(edicao);
        janela->setControle(visao());
        soltar(grafico(), ChartMouseArgs::RightButton, 0);
        janela->mnuObjeto()->hide();
        EXPECT_EQ(janela->Controle(), grafico());
        QAction* tipoObjeto = janela->Menu(QStringLiteral("mnuTipoObjeto"));
        EXPECT_EQ(tipoObjeto->text(), QStringLiteral("Gráfico interativo"));
        EXPECT_EQ(janela->mnuObjeto()->defaultAction(), tipoObjeto);
    }
}

} // namespace
} // namespace charts_test

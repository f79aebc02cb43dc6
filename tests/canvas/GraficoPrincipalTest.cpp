// A chart in the real main window: opened with its dashboard, following its view's filter, and
// drilled by clicks on its bars.

#include "canvas/PainelGraficosJanela.h"

#include "canvas/frmPainel.h"
#include "charts/chartcontrol/ChartControl.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "shell/frmPrincipal.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <optional>

namespace charts_test {
namespace {

// A point of the chart where the mouse finds what is asked: a point's index, or nothing (-1). Never
// (0, 0), which a test click takes for the middle of the widget.
std::optional<QPoint> ondeAcha(charts::ChartControl* g, int ponto)
{
    for (int y = 2; y < g->height(); y += 3)
        for (int x = 2; x < g->width(); x += 3) {
            const charts::ChartHit hit = g->hitAt(QPoint(x, y));
            const bool achou = ponto < 0 ? hit.hitType == charts::ChartHit::Nothing || hit.hitType == charts::ChartHit::Area
                                         : hit.hitType == charts::ChartHit::Point && hit.point == ponto;
            if (achou)
                return QPoint(x, y);
        }
    return std::nullopt;
}

TEST_F(PainelGraficosJanelaTest, AChartInTheMainWindowFollowsItsViewAndDrillsByClicks)
{
    modSistema::LinhaComando = QStringLiteral("%1");
    QPointer<frmPrincipal> principal = new frmPrincipal();
    principal->resize(1280, 900);
    principal->show();
    QApplication::processEvents();
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
    QApplication::processEvents();
    const QList<QWidget*> abertos = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(abertos.size(), 1);
    janela = static_cast<frmPainel*>(abertos.first());
    charts::ChartControl* g = grafico();
    pivotcontrol::Quadrixtended* v = visao();
    ASSERT_TRUE(g->isVisible());
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(rotulos(g), (QStringList{QStringLiteral("Leste"), QStringLiteral("Norte"), QStringLiteral("Sul")}));
    EXPECT_EQ(g->value(0, 2), 35);
    // A click on the Norte bar drills down to Norte; one beside the bars drills up again.
    const std::optional<QPoint> norte = ondeAcha(g, 1);
    ASSERT_TRUE(norte.has_value());
    QTest::mouseClick(g, Qt::LeftButton, {}, *norte);
    EXPECT_EQ(rotulos(g), QStringList{QStringLiteral("Norte")});
    EXPECT_EQ(painel::ocultos(painel::Visao), (QStringList{QStringLiteral("Leste"), QStringLiteral("Sul")}));
    const std::optional<QPoint> aoLado = ondeAcha(g, -1);
    ASSERT_TRUE(aoLado.has_value());
    QTest::mouseClick(g, Qt::LeftButton, {}, *aoLado);
    EXPECT_EQ(rotulos(g), (QStringList{QStringLiteral("Leste"), QStringLiteral("Norte"), QStringLiteral("Sul")}));
    EXPECT_TRUE(painel::ocultos(painel::Visao).isEmpty());

    // Leste hidden through the view: stored, and the chart redrawn without it.
    const QImage antes = g->grab().toImage();
    v->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Leste")).setVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(rotulos(g), (QStringList{QStringLiteral("Norte"), QStringLiteral("Sul")}));
    EXPECT_NE(g->grab().toImage(), antes);
    EXPECT_EQ(painel::ocultos(painel::Visao), QStringList{QStringLiteral("Leste")});
    EXPECT_TRUE(caixas().isEmpty());

    delete janela.data();
    delete principal.data();
    modSistema::LinhaComando.clear();
}

} // namespace
} // namespace charts_test

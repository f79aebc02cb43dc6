// The chart window of selected cells on its own: how it draws an array (the three layouts, the
// comparison with the chart before, numbers, nothing to draw), its size and place, and the commands
// of its menu. Arrays come from a source the test sets; the package's goal lines from the repository.

#include "charts/PainelGraficos.h"

#include "charts/chartcontrol/ChartControl.h"
#include "charts/chartcontrol/ChartRenderer.h"
#include "charts/frmGrafico.h"
#include "common/ReferenceImage.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/TwipsPerPixel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

namespace charts_test {
namespace {

using charts::ChartControl;
using platform::TwipsPerPixel;

QVariant selecao(const std::vector<QStringList>& linhas)
{
    QVariantList saida;
    for (const QStringList& linha : linhas) {
        QVariantList celulas;
        for (const QString& c : linha)
            celulas << c;
        saida << QVariant(celulas);
    }
    return saida;
}

const QStringList Regioes = {"Regiao", "Leste", "Norte", "Sul"};

// The values of a series, Null as NaN.
std::vector<double> serie(const ChartControl& g, int s)
{
    std::vector<double> v;
    for (int p = 0; p < g.NValues(); ++p)
        v.push_back(g.value(s, p));
    return v;
}

QString titulo(const ChartControl& g, int i)
{
    const charts::ChartTitle* t = g.model().title(i);
    return t ? t->Text() : QString();
}

class JanelaGraficoTest : public PainelGraficosTest {
protected:
    void TearDown() override
    {
        delete frmGrafico::Instancia();
        PainelGraficosTest::TearDown();
    }

    // A window of its own source, numbers read the Brazilian way, shown.
    frmGrafico* abrirJanela(IDashboardHost* painel = nullptr)
    {
        auto* j = new frmGrafico(painel);
        j->setLocale(QLocale(QStringLiteral("pt_BR")));
        j->Fonte = [this] { return dados; };
        j->show();
        QApplication::processEvents();
        return j;
    }
    void desenhar(frmGrafico* j, const QVariant& d, bool comparar)
    {
        dados = d;
        j->RenderizarGrafico(comparar);
    }
    void clicar(frmGrafico* j, const char* item) { j->Menu(QString::fromLatin1(item))->trigger(); }

    QVariant dados;
};

TEST_F(JanelaGraficoTest, OneRowDrawsOneSeriesAndTheNextOneBesideItAsALine)
{
    frmGrafico* j = abrirJanela();
    ChartControl& g = *j->crtGrafico();
    desenhar(j, selecao({Regioes, {"2024", "7", "30", "35"}}), false);
    EXPECT_FALSE(g.isHidden());
    EXPECT_EQ(g.NSeries(), 1);
    EXPECT_EQ(serie(g, 0), (std::vector<double>{7, 30, 35}));
    EXPECT_EQ(g.Legend(2), QStringLiteral("Sul"));
    EXPECT_EQ(titulo(g, 0), QStringLiteral("2024"));
    EXPECT_TRUE(g.LegendBox());
    EXPECT_FALSE(g.SerLegBox());
    EXPECT_TRUE(g.MultipleColors());
    EXPECT_EQ(g.model().LegendBoxObj().title(0)->Text(), QStringLiteral("Regiao"));
    EXPECT_FALSE(j->SeriesMultiplas);
    EXPECT_FALSE(g.View3D());
    EXPECT_EQ(g.View3DDepth(), 20);
    EXPECT_EQ(g.model().BorderObject().Type(), 0);
    EXPECT_EQ(g.model().AxisY().LabelsFormat().CustomFormat(), QStringLiteral("#,##0"));

    // The next cells beside them: the values before as bars, the new ones as a line on the same scale.
    desenhar(j, selecao({Regioes, {"2025", "8", "31", "36"}}), true);
    EXPECT_EQ(g.NSeries(), 2);
    EXPECT_EQ(serie(g, 0), (std::vector<double>{7, 30, 35}));
    EXPECT_EQ(serie(g, 1), (std::vector<double>{8, 31, 36}));
    EXPECT_EQ(g.model().seriesAt(0)->Gallery(), charts::Bars);
    EXPECT_EQ(g.model().seriesAt(1)->Gallery(), charts::Lines);
    EXPECT_EQ(g.model().seriesAt(1)->YAxis(), 1);
    const charts::ChartAxis& y = g.model().AxisY();
    const charts::ChartAxis& y2 = g.model().AxisY2();
    EXPECT_FALSE(y2.Visible());
    EXPECT_EQ(y2.Min(), y.Min());
    EXPECT_EQ(y2.Max(), y.Max());
    EXPECT_EQ(y2.Step(), y.Step());
    EXPECT_EQ(y2.LabelsFormat().CustomFormat(), y.LabelsFormat().CustomFormat());
    // Titled as any chart of one row, with a legend that says which series is which.
    EXPECT_EQ(titulo(g, 0), QStringLiteral("2025"));
    EXPECT_FALSE(g.LegendBox());
    EXPECT_TRUE(g.SerLegBox());
    EXPECT_FALSE(g.MultipleColors());
    EXPECT_EQ(g.model().seriesAt(0)->Legend(), QStringLiteral("2024"));
    EXPECT_EQ(g.model().seriesAt(1)->Legend(), QStringLiteral("2025"));
    EXPECT_EQ(g.model().SerLegBoxObj().title(0)->Text(), QStringLiteral("Regiao"));
    // Both stay on the main scale: the line is not stretched over the bars.
    EXPECT_FALSE(g.model().onSecondaryAxis(1));

    // A fresh chart forgets the comparison.
    desenhar(j, selecao({Regioes, {"2024", "7", "30", "35"}}), false);
    EXPECT_EQ(g.NSeries(), 1);
    EXPECT_EQ(g.model().seriesAt(0)->Gallery(), 0);
    EXPECT_EQ(titulo(g, 0), QStringLiteral("2024"));
    EXPECT_TRUE(g.LegendBox());
    EXPECT_FALSE(g.SerLegBox());
}

// The chart as the window draws it, at a fixed size.
QImage picture(const ChartControl& g)
{
    QImage image(QSize(560, 320), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    charts::ChartRenderer::render(g.model(), p, QRectF(image.rect()));
    return image;
}

TEST_F(JanelaGraficoTest, PicturesOfOneSeriesAndOfSeveralSeries)
{
    frmGrafico* j = abrirJanela();
    ChartControl& g = *j->crtGrafico();
    // One country over five years: the bars stand on zero, so 85 looks two thirds of 128.
    desenhar(j, selecao({{"Ano", "2021", "2022", "2023", "2024", "2025"},
                         {"USA", "103,95", "127,98", "110,00", "98,50", "85,14"}}),
             false);
    EXPECT_EQ(g.model().AxisY().Min(), 0);
    EXPECT_TRUE(testing_support::matchesReference(picture(g), "charts/window-one-series"));

    // Three salespeople by five years, after the one-row chart: the series legend alone.
    desenhar(j, selecao({{"Vendedor", "Jane Peacock", "Margaret Park", "Steve Johnson"},
                         {"2021", "240,00", "190,50", "120,80"},
                         {"2022", "310,25", "260,00", "210,75"},
                         {"2023", "280,40", "300,10", "260,00"},
                         {"2024", "330,00", "270,00", "250,50"},
                         {"2025", "200,00", "180,00", "170,00"}}),
             false);
    EXPECT_FALSE(g.LegendBox());
    EXPECT_TRUE(testing_support::matchesReference(picture(g), "charts/window-several-series"));
}

TEST_F(JanelaGraficoTest, LayoutsAfterOtherCharts)
{
    const QVariant tresLinhas = selecao({Regioes, {"2022", "1", "2", "3"}, {"2023", "4", "5", "6"}, {"2024", "7", "8", "9"}});
    const QVariant umaLinha = selecao({Regioes, {"2025", "10", "11", "12"}});
    const QVariant duasLinhas = selecao({Regioes, {"2023", "4", "5", "6"}, {"2024", "7", "8", "9"}});
    // Each case draws its charts before in order (array, comparison), then the one examined.
    using Antes = std::vector<std::pair<QVariant, bool>>;
    const struct {
        const char* caso;
        int gallery;
        Antes antes;
        QVariant depois;
        bool comparar;
        std::vector<std::vector<double>> valores; // by series
        bool seriesMultiplas;
        bool comX;
    } casos[] = {
        // Three rows: one series per item (a column of the selection), one point per row.
        {"several series", charts::Bars, {}, tresLinhas, false, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, true, false},
        // The last series of the chart before takes series 0.
        {"one row after several series", charts::Bars, {{tresLinhas, false}}, umaLinha, true, {{3, 6, 9}, {10, 11, 12}},
         false, false},
        // Two rows: plain series, although the chart before was a comparison.
        {"several series after one row", charts::Bars, {{umaLinha, false}}, tresLinhas, true,
         {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, true, false},
        {"two rows after a comparison", charts::Bars, {{umaLinha, false}, {umaLinha, true}}, duasLinhas, true,
         {{4, 7}, {5, 8}, {6, 9}}, true, false},
        {"scatter", charts::Scatter, {}, duasLinhas, false, {{7, 8, 9}}, true, true},
        // One row on a scatter chart: one series, and no X value of the scatter left to place it.
        {"one row after a scatter chart", charts::Scatter, {{duasLinhas, false}}, umaLinha, false, {{10, 11, 12}}, false,
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        frmGrafico* j = abrirJanela();
        ChartControl& g = *j->crtGrafico();
        g.setGallery(c.gallery);
        for (const auto& [antes, comparar] : c.antes)
            desenhar(j, antes, comparar);
        desenhar(j, c.depois, c.comparar);
        std::vector<std::vector<double>> valores;
        for (int s = 0; s < g.NSeries(); ++s)
            valores.push_back(serie(g, s));
        EXPECT_EQ(valores, c.valores);
        EXPECT_EQ(j->SeriesMultiplas, c.seriesMultiplas);
        EXPECT_EQ(g.model().hasXValues(), c.comX);
        // Several series are named by the series legend alone: no second box of point names.
        if (c.seriesMultiplas && c.gallery != charts::Scatter) {
            EXPECT_TRUE(g.SerLegBox());
            EXPECT_FALSE(g.LegendBox());
        }
        if (c.seriesMultiplas) {
            for (int s = 0; s < g.NSeries(); ++s) {
                const charts::ChartSeries* propria = g.model().seriesAt(s);
                EXPECT_TRUE(!propria || (propria->Gallery() == 0 && propria->YAxis() == 0)) << s;
            }
        }
        delete j;
    }
}

TEST_F(JanelaGraficoTest, NumbersAndNothingToDraw)
{
    frmGrafico* j = abrirJanela();
    ChartControl& g = *j->crtGrafico();
    desenhar(j, selecao({Regioes, {"2024", "1.234,50", "-7", "abc"}}), false);
    EXPECT_EQ(g.value(0, 0), 1234.5);
    EXPECT_EQ(g.value(0, 1), -7);
    EXPECT_TRUE(std::isnan(g.value(0, 2)));
    // The last number read decides the format: "-7" has no decimals, "abc" is no number.
    EXPECT_FALSE(j->FormatoMonetario);
    desenhar(j, selecao({Regioes, {"2024", "-7", "1.234,50", "abc"}}), false);
    EXPECT_TRUE(j->FormatoMonetario);
    EXPECT_EQ(g.model().AxisY().LabelsFormat().CustomFormat(), QStringLiteral("#,##0.00"));

    // Nothing to draw hides the chart; the next cells show it again.
    const struct {
        const char* caso;
        QVariant dados;
    } vazios[] = {
        {"no array", QVariant()},
        {"headings only", selecao({Regioes})},
        {"a text", QVariant(QStringLiteral("Regiao"))},
    };
    for (const auto& v : vazios) {
        SCOPED_TRACE(v.caso);
        desenhar(j, v.dados, true);
        EXPECT_TRUE(g.isHidden());
        EXPECT_EQ(g.NSeries(), 0);
        desenhar(j, selecao({Regioes, {"2024", "7", "30", "35"}}), false);
        EXPECT_FALSE(g.isHidden());
    }
    EXPECT_TRUE(caixas().isEmpty());
}

// With no source of its own the window draws the selection of the dashboard that opened it; once
// that dashboard is closed, or its current object is no view, there is nothing to draw.
TEST_F(JanelaGraficoTest, TheDashboardsSelectionOrNothingWhenItIsGone)
{
    abrir();
    janela->setControle(visao());
    // The three regions of 2024.
    visao()->setSelStartCol(0);
    visao()->setSelEndCol(0);
    visao()->setSelStartRow(0);
    visao()->setSelEndRow(2);
    auto* j = new frmGrafico(janela.get());
    ChartControl& g = *j->crtGrafico();
    EXPECT_EQ(j->PainelOrigem.data(), janela.get());
    EXPECT_FALSE(g.isHidden());
    EXPECT_EQ(serie(g, 0), (std::vector<double>{7, 30, 35}));

    janela->setControle(grafico());
    j->RenderizarGrafico(true);
    EXPECT_TRUE(g.isHidden());
    janela->setControle(visao());
    j->RenderizarGrafico(false);
    EXPECT_FALSE(g.isHidden());
    janela.reset();
    j->RenderizarGrafico(true);
    EXPECT_TRUE(g.isHidden());
    EXPECT_TRUE(caixas().isEmpty());
}

// The view command charts chosen cells only: a view whose cells were never chosen, or whose chosen cells are no longer
// in it, gets a hint and no window; chosen cells open it, and a window open then draws the new cells beside its chart.
TEST_F(JanelaGraficoTest, TheViewCommandWithoutChosenCellsGivesAHintInsteadOfAnEmptyWindow)
{
    abrir();
    janela->setControle(visao());
    const QString dica = modSistema::ObterTexto(Texto::SelecioneCelulasGrafico);
    frmGrafico::MostrarSelecao(janela.get());
    QApplication::processEvents();
    EXPECT_EQ(frmGrafico::Instancia(), nullptr);
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, dica);
    EXPECT_EQ(caixas().first().style, platform::vbOKOnly | platform::vbInformation);

    // The three regions of 2024.
    visao()->setSelStartCol(0);
    visao()->setSelEndCol(0);
    visao()->setSelStartRow(0);
    visao()->setSelEndRow(2);
    frmGrafico::MostrarSelecao(janela.get());
    QApplication::processEvents();
    ASSERT_NE(frmGrafico::Instancia(), nullptr);
    ChartControl& g = *frmGrafico::Instancia()->crtGrafico();
    EXPECT_EQ(serie(g, 0), (std::vector<double>{7, 30, 35}));
    EXPECT_EQ(caixas().size(), 1);

    // Cells past the view's end: the hint again, and the chart stays as it was.
    visao()->setSelEndCol(visao()->ColCount() + 5);
    frmGrafico::MostrarSelecao(janela.get());
    QApplication::processEvents();
    ASSERT_EQ(caixas().size(), 2);
    EXPECT_EQ(caixas().last().text, dica);
    EXPECT_FALSE(g.isHidden());
    EXPECT_EQ(serie(g, 0), (std::vector<double>{7, 30, 35}));
}

// The window opened for a view takes the keyboard; Tab goes from the chart to Close and Return presses it, and Escape
// closes it as well.
TEST_F(JanelaGraficoTest, TheKeyboardReachesCloseAndEscapeClosesTheWindow)
{
    abrir();
    janela->setControle(visao());
    visao()->setSelStartCol(0);
    visao()->setSelEndCol(0);
    visao()->setSelStartRow(0);
    visao()->setSelEndRow(2);
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(tecla);
        frmGrafico::MostrarSelecao(janela.get());
        QApplication::processEvents();
        QPointer<frmGrafico> j = frmGrafico::Instancia();
        ASSERT_FALSE(j.isNull());
        QApplication::setActiveWindow(j);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), j->crtGrafico());
        if (tecla == Qt::Key_Return) {
            QTest::keyClick(j->crtGrafico(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), j->cmdFechar());
        }
        QTest::keyClick(QApplication::focusWidget(), tecla);
        QApplication::processEvents();
        EXPECT_TRUE(j.isNull());
        EXPECT_EQ(frmGrafico::Instancia(), nullptr);
    }
    EXPECT_TRUE(caixas().isEmpty());
}

TEST_F(JanelaGraficoTest, OpensOnHalfTheScreenCentredAndMaximisesOnADoubleClick)
{
    frmGrafico* j = abrirJanela();
    const auto emTwips = [](const QRect& r) {
        return QRect(TwipsPerPixel::toTwipsX(r.x()), TwipsPerPixel::toTwipsY(r.y()), TwipsPerPixel::toTwipsX(r.width()),
                     TwipsPerPixel::toTwipsY(r.height()));
    };
    EXPECT_EQ(emTwips(j->geometry()), QRect(7200, 2700, 14400, 10800));
    EXPECT_TRUE(j->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(j->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(j->lblTitulo()->text(), QStringLiteral("Visualização de gráfico"));
    EXPECT_EQ(j->cmdFechar()->text(), QStringLiteral("Fechar"));
    // The margins of the design layout kept: the chart and Close follow the size.
    EXPECT_EQ(emTwips(j->crtGrafico()->geometry()), QRect(240, 1200, 14400 - 240 - 255, 10800 - 1200 - 1305));
    EXPECT_EQ(emTwips(j->cmdFechar()->geometry()).topLeft(), QPoint(14400 - 1590, 10800 - 840));
    EXPECT_EQ(emTwips(j->shpRodape()->geometry()), QRect(0, 10800 - 1080, 14400 + 105, 1095));

    QTest::mouseDClick(j->crtGrafico(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(j->isMaximized());
    QTest::mouseDClick(j->lblTitulo(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(j->isMaximized());
    EXPECT_EQ(emTwips(j->geometry()).topLeft(), QPoint(7200, 2700));
    QTest::mouseDClick(j, Qt::LeftButton, {}, QPoint(j->width() / 2, j->height() - 5));
    EXPECT_TRUE(j->isMaximized());
    j->AlternarMaximizado();
    EXPECT_FALSE(j->isMaximized());

    // Lower than the chart's margins: the chart keeps its height; taller again: it follows.
    const int altura = j->crtGrafico()->height();
    j->resize(j->width(), TwipsPerPixel::toPixelsY(2400));
    QApplication::processEvents();
    EXPECT_EQ(j->crtGrafico()->height(), altura);
    j->resize(j->width(), TwipsPerPixel::toPixelsY(6000));
    QApplication::processEvents();
    EXPECT_EQ(TwipsPerPixel::toTwipsY(j->crtGrafico()->height()), 6000 - 1200 - 1305);
}

TEST_F(JanelaGraficoTest, DraggingTheTitleMovesTheWindowAndCloseEndsIt)
{
    frmGrafico* j = abrirJanela();
    const QPoint antes = j->pos();
    // The title leaves the mouse to the window; a press alone moves nothing.
    const QPoint inicio = j->lblTitulo()->geometry().center();
    QTest::mousePress(j, Qt::LeftButton, {}, inicio);
    EXPECT_EQ(j->pos(), antes);
    QTest::mouseMove(j, inicio + QPoint(40, 25));
    EXPECT_EQ(j->pos(), antes + QPoint(40, 25));
    QTest::mouseRelease(j, Qt::LeftButton, {}, inicio + QPoint(40, 25));

    QPointer<frmGrafico> viva(j);
    j->cmdFechar()->click();
    QApplication::processEvents();
    EXPECT_TRUE(viva.isNull());
    EXPECT_EQ(frmGrafico::Instancia(), nullptr);
}

TEST_F(JanelaGraficoTest, TheRightButtonOnTheChartPopsTheMenuWithTheInitialTicks)
{
    frmGrafico* j = abrirJanela();
    for (const Qt::MouseButton botao : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mouseClick(j->crtGrafico(), botao, {}, QPoint(50, 50));
        EXPECT_FALSE(j->mnuMenu()->isVisible());
    }
    QTest::mouseClick(j->crtGrafico(), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_TRUE(j->mnuMenu()->isVisible());
    EXPECT_EQ(j->mnuMenu()->activeAction(), nullptr);
    j->mnuMenu()->hide();

    const QStringList marcados = {"mnuBarras", "mnuPaleta1", "mnuGradiente", "mnuLegenda", "mnuExibirEtiquetas",
                                  "mnuEtiquetaHorizontal"};
    const QStringList desmarcados = {"mnuArea", "mnuDispersao", "mnuPaleta2", "mnu3D", "mnuExibirGrade",
                                     "mnuExibirLinhasX", "mnuExibirLinhasY", "mnuNenhumaLinhaMeta"};
    const auto conferir = [&](frmGrafico* janela) {
        for (const QString& item : marcados)
            EXPECT_TRUE(janela->Menu(item)->isChecked()) << item.toStdString();
        for (const QString& item : desmarcados)
            EXPECT_FALSE(janela->Menu(item)->isChecked()) << item.toStdString();
        EXPECT_EQ(janela->crtGrafico()->Palette(), QStringLiteral("Default.Windows"));
        EXPECT_EQ(janela->Menu(QStringLiteral("mnuPaleta10"))->text(), QStringLiteral("Paleta 10"));
        EXPECT_EQ(janela->Menu(QStringLiteral("mnuDispersao"))->text(), QStringLiteral("Dispersão"));
    };
    conferir(j);
    // Changed, closed and opened again: the same ticks as the first time.
    clicar(j, "mnuArea");
    clicar(j, "mnuPaleta3");
    clicar(j, "mnuGradiente");
    clicar(j, "mnuExibirGrade");
    j->cmdFechar_Click();
    QApplication::processEvents();
    conferir(abrirJanela());
}

// The window's menu offers goal lines while its chart has axes, none for a pie or a doughnut; the Menu
// key on the chart opens the same menu beside it.
TEST_F(JanelaGraficoTest, TheMenuOffersGoalLinesOnlyForChartsWithAxesAndOpensFromTheKeyboard)
{
    frmGrafico* j = abrirJanela();
    const struct {
        const char* tipo;
        bool meta;
    } tipos[] = {{"mnuPizza", false}, {"mnuBarras", true}, {"mnuRosca", false}, {"mnuLinhas", true}};
    for (const auto& t : tipos) {
        SCOPED_TRACE(t.tipo);
        clicar(j, t.tipo);
        QTest::mouseClick(j->crtGrafico(), Qt::RightButton, {}, QPoint(50, 50));
        ASSERT_TRUE(j->mnuMenu()->isVisible());
        EXPECT_EQ(j->Menu(QStringLiteral("mnuLinhaMeta"))->isVisible(), t.meta);
        j->mnuMenu()->hide();
    }
    EXPECT_EQ(j->crtGrafico()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QTest::keyClick(j->crtGrafico(), Qt::Key_Menu);
    EXPECT_TRUE(j->mnuMenu()->isVisible());
    j->mnuMenu()->hide();
}

TEST_F(JanelaGraficoTest, TypeCommandsNeedSeveralSeriesWhereTheTableSays)
{
    frmGrafico* j = abrirJanela();
    ChartControl& g = *j->crtGrafico();
    desenhar(j, selecao({Regioes, {"2024", "7", "30", "35"}}), false);
    dados = selecao({Regioes, {"2025", "8", "31", "36"}});

    // One series: stacked bars and scatter say why and draw nothing; the type and tick stay.
    for (const char* item : {"mnuBarrasEmpilhadas", "mnuDispersao"}) {
        SCOPED_TRACE(item);
        services.requests.clear();
        clicar(j, item);
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, QString::fromUtf8("Este tipo de gráfico é utilizado somente com gráficos que possuem duas séries."));
        EXPECT_EQ(caixas().first().title, QStringLiteral("Atenção"));
        EXPECT_EQ(caixas().first().style & 0x70, platform::vbExclamation);
        EXPECT_TRUE(j->Menu(QString::fromLatin1(item))->isChecked());
        EXPECT_FALSE(j->Menu(QStringLiteral("mnuBarras"))->isChecked());
        EXPECT_EQ(serie(g, 0), (std::vector<double>{7, 30, 35}));
    }
    EXPECT_EQ(g.Gallery(), charts::Scatter);
    services.requests.clear();
    clicar(j, "mnuBarras");
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(g.Gallery(), charts::Bars);
    EXPECT_EQ(g.Stacked(), 0);
    EXPECT_EQ(serie(g, 0), (std::vector<double>{8, 31, 36}));

    // The 3D tick goes with every type but the scatter chart, which keeps what was there.
    dados = selecao({Regioes, {"2023", "4", "5", "6"}, {"2024", "7", "8", "9"}});
    clicar(j, "mnu3D");
    clicar(j, "mnuArea");
    EXPECT_TRUE(g.Chart3D());
    clicar(j, "mnu3D");
    clicar(j, "mnuDispersao");
    EXPECT_TRUE(g.Chart3D());
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_TRUE(g.model().hasXValues());
    clicar(j, "mnuBarrasEmpilhadas");
    EXPECT_FALSE(g.Chart3D());
    EXPECT_EQ(g.Stacked(), 1);
    clicar(j, "mnuPizza");
    EXPECT_FALSE(g.model().GalleryObj().LabelsInside());
    EXPECT_EQ(g.Gallery(), charts::Pie);
    int marcados = 0;
    for (const char* item : {"mnuArea", "mnuBarras", "mnuBarrasEmpilhadas", "mnuBarrasHorizontais", "mnuDispersao",
                             "mnuLinhas", "mnuPiramide", "mnuPizza", "mnuRosca"})
        marcados += j->Menu(QString::fromLatin1(item))->isChecked() ? 1 : 0;
    EXPECT_EQ(marcados, 1);

    clicar(j, "mnuPaleta10");
    EXPECT_EQ(g.Palette(), QStringLiteral("Vivid.Vivid"));
    EXPECT_FALSE(j->Menu(QStringLiteral("mnuPaleta1"))->isChecked());
}

TEST_F(JanelaGraficoTest, TogglesSetTheChartFromTheirNewTick)
{
    frmGrafico* j = abrirJanela();
    ChartControl& g = *j->crtGrafico();
    desenhar(j, selecao({Regioes, {"2023", "4", "5", "6"}, {"2024", "7", "8", "9"}}), false);
    const struct {
        const char* item;
        std::function<QString()> estado;
        QString marcado, desmarcado;
    } casos[] = {
        {"mnu3D", [&] { return QStringLiteral("%1 %2").arg(g.View3D()).arg(g.View3DDepth()); }, "1 20", "0 0"},
        {"mnuGradiente", [&] { return QString::number(g.Scheme()); }, "3", "0"},
        {"mnuLegenda", [&] { return QStringLiteral("%1 %2").arg(g.LegendBox()).arg(g.SerLegBox()); }, "0 1", "0 0"},
        {"mnuExibirGrade", [&] { return QString::number(g.DataEditor()); }, "1", "0"},
        {"mnuExibirEtiquetas", [&] { return QString::number(g.PointLabels()); }, "1", "0"},
        {"mnuExibirLinhasX",
         [&] { return QStringLiteral("%1 %2").arg(g.AxisX().Gridlines()).arg(g.AxisX().Interlaced()); }, "1 0", "0 0"},
        {"mnuEtiquetaHorizontal", [&] { return QString::number(g.AxisX().LabelAngle()); }, "0", "90"},
        {"mnuExibirLinhasY",
         [&] { return QStringLiteral("%1 %2").arg(g.AxisY().Gridlines()).arg(g.AxisY().Interlaced()); }, "1 0", "0 0"},
    };
    g.AxisX().setInterlaced(true);
    g.AxisY().setInterlaced(true);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        QAction* item = j->Menu(QString::fromLatin1(c.item));
        const bool inicial = item->isChecked();
        for (int vez = 0; vez < 2; ++vez) {
            clicar(j, c.item);
            EXPECT_EQ(item->isChecked(), vez == 0 ? !inicial : inicial);
            EXPECT_EQ(c.estado(), item->isChecked() ? c.marcado : c.desmarcado);
        }
    }
    // On a scatter chart the legend is the points'.
    g.setGallery(charts::Scatter);
    j->RenderizarGrafico(false);
    clicar(j, "mnuLegenda");
    clicar(j, "mnuLegenda");
    EXPECT_TRUE(j->Menu(QStringLiteral("mnuLegenda"))->isChecked());
    EXPECT_TRUE(g.LegendBox());
    EXPECT_FALSE(g.SerLegBox());
}

TEST_F(JanelaGraficoTest, TickedGoalLinesAreDrawnInItemOrder)
{
    const qint32 dez = painel::meta(QStringLiteral("Dez"), QStringLiteral("10"));
    const qint32 duas = painel::meta(QStringLiteral("Vinte & trinta"), QStringLiteral("20;30,5"), QStringLiteral("X"), 2);
    const qint32 apagada = painel::meta(QStringLiteral("Apagada"), QStringLiteral("40"));
    frmGrafico* j = abrirJanela();
    ChartControl& g = *j->crtGrafico();
    ASSERT_EQ(j->mnuOpcaoLinhaMeta().size(), 4);
    EXPECT_TRUE(j->Menu(QStringLiteral("mnu02"))->isVisible());
    EXPECT_FALSE(j->Menu(QStringLiteral("mnuOpcaoLinhaMeta(0)"))->isVisible());
    EXPECT_EQ(j->Menu(QStringLiteral("mnuOpcaoLinhaMeta(2)"))->text(), QStringLiteral("Vinte && trinta"));
    painel::sql(QStringLiteral("DELETE FROM Metas WHERE ID_Meta = ?"), {platform::Variant(apagada)});

    const auto linhas = [&g] {
        QStringList saida;
        const charts::ChartConstantLines& l = g.model().ConstantLines();
        for (int i = 0; i < l.Count(); ++i)
            saida << QStringLiteral("%1 %2 %3 %4").arg(l.at(i).Text()).arg(l.at(i).value()).arg(l.at(i).axis()).arg(l.at(i).Style());
        return saida;
    };
    const QStringList linhasDez = {"Dez 10 0 0"};
    const QStringList linhasDuas = {"Vinte & trinta 20 2 1", "Vinte & trinta 30.5 2 1"};
    // Ticked second then first: drawn in item order.
    clicar(j, "mnuOpcaoLinhaMeta(2)");
    EXPECT_EQ(linhas(), linhasDuas);
    clicar(j, "mnuOpcaoLinhaMeta(1)");
    EXPECT_EQ(linhas(), linhasDez + linhasDuas);
    // A row deleted since the window opened draws nothing.
    clicar(j, "mnuOpcaoLinhaMeta(3)");
    EXPECT_EQ(linhas(), linhasDez + linhasDuas);
    clicar(j, "mnuOpcaoLinhaMeta(1)");
    EXPECT_EQ(linhas(), linhasDuas);
    // A render leaves them.
    desenhar(j, selecao({Regioes, {"2024", "7", "30", "35"}}), false);
    EXPECT_EQ(linhas(), linhasDuas);
    clicar(j, "mnuNenhumaLinhaMeta");
    EXPECT_TRUE(linhas().isEmpty());
    for (QAction* item : j->mnuOpcaoLinhaMeta())
        EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(j->Menu(QStringLiteral("mnuNenhumaLinhaMeta"))->isChecked());
    Q_UNUSED(dez);
    Q_UNUSED(duas);

    // Without goal lines only "Nenhuma" shows, without its separator.
    painel::sql(QStringLiteral("DELETE FROM Metas WHERE ID_Meta <> 1"));
    j->CarregarLinhasMeta();
    EXPECT_EQ(j->mnuOpcaoLinhaMeta().size(), 1);
    EXPECT_FALSE(j->Menu(QStringLiteral("mnu02"))->isVisible());
}

TEST_F(JanelaGraficoTest, CopyAndExport)
{
    frmGrafico* j = abrirJanela();
    desenhar(j, selecao({Regioes, {"2024", "7", "30", "35"}}), false);
    QApplication::clipboard()->clear();
    clicar(j, "mnuCopiar");
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const struct {
        const char* arquivo;
        int filtro;
        QByteArray inicio; // the file's first bytes, or empty when no file may be written
        int avisos;        // warnings that nothing was written
        const char* escrito = nullptr; // the file written, when not the name given
    } casos[] = {
        {"a.jpg", 1, QByteArray("\xFF\xD8", 2), 0},
        {"b.png", 1, QByteArray("\x89PNG", 4), 0},
        {"c", 1, QByteArray("\x89PNG", 4), 0, "c.png"},
        {"f", 3, QByteArray("\xD7\xCD\xC6\x9A", 4), 0, "f.wmf"},
        {"c.txt", 1, QByteArray(), 1},
        {"d.bmp", 2, QByteArray("BM", 2), 0},
        {"e.wmf", 1, QByteArray("\xD7\xCD\xC6\x9A", 4), 0},
        {"", 1, QByteArray(), 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        services.requests.clear();
        const QString caminho = qstrlen(c.arquivo) ? pasta.filePath(QString::fromLatin1(c.arquivo)) : QString();
        services.fileAnswers.enqueue(caminho);
        services.filterAnswers.enqueue(c.filtro);
        clicar(j, "mnuExportar");
        const auto pedidos = services.requestsOf(QStringLiteral("saveFileName"));
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos.first().fileDialog.title, QString::fromUtf8("Exportar gráfico"));
        QFile arquivo(c.escrito ? pasta.filePath(QString::fromLatin1(c.escrito)) : caminho);
        if (c.inicio.isEmpty()) {
            EXPECT_FALSE(!caminho.isEmpty() && arquivo.exists());
            EXPECT_EQ(caixas().size(), c.avisos);
            for (const auto& caixa : caixas())
                EXPECT_EQ(caixa.style & 0x70, platform::vbExclamation);
            continue;
        }
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        EXPECT_TRUE(arquivo.read(c.inicio.size()) == c.inicio);
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, QStringLiteral("O gráfico foi exportado com sucesso."));
    }
}

} // namespace
} // namespace charts_test

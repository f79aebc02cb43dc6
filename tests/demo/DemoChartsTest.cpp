// The demo's charts as they are drawn: where each value label stands against its own bar, point or slice, in
// the dashboards and in the chart window, in either language; the colours items keep across a package saved and
// opened again; the leaders of a pie.

#include "demo/DemoFixture.h"

#include "charts/chartcontrol/ChartControl.h"
#include "chartcontrol/ChartFixtures.h"
#include "charts/frmGrafico.h"
#include "core/modSistema.h"
#include "pivot/DataItem.h"
#include "pivot/Field.h"
#include "pivot/FieldCollection.h"
#include "pivot/ItemCollection.h"
#include "pivotcontrol/Quadrixtended.h"
#include "repository/ArquivoPacote.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/IDashboardHost.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

namespace demo_test {
namespace {

using charts::ChartControl;
using charts::ChartHit;
using charts::ChartHitMap;

class DemoChartsTest : public DemoTest {
protected:
    void TearDown() override
    {
        delete frmGrafico::Instancia();
        DemoTest::TearDown();
        modSistema::Idioma = 1;
        modSistema::AplicarIdiomaProcesso();
        QLocale::setDefault(QLocale::system());
    }

    // The program in a language, the demo open.
    void abrirNoIdioma(int idioma)
    {
        modSistema::Idioma = idioma;
        modSistema::AplicarIdiomaProcesso();
        ASSERT_TRUE(abrirPacote());
    }

    // A command of a chart's menu, as the menu gives it.
    void comandar(IDashboardHost* janela, ChartControl* grafico, const char* item)
    {
        janela->setControle(grafico);
        janela->Menu(QString::fromLatin1(item))->trigger();
        QApplication::processEvents();
    }
    // Every item of the chart's view, as "Número máximo de itens" 0 gives them.
    void todosOsItens(IDashboardHost* janela, ChartControl* grafico)
    {
        services.inputBoxAnswers.enqueue(QStringLiteral("0"));
        comandar(janela, grafico, "mnuNumeroMaximo");
    }
};

qint32 baseDe(qint32 grafico)
{
    return consultarRepositorio(
               QStringLiteral("SELECT ID_Painel_Objeto_Base FROM Paineis_Objetos WHERE ID_Painel_Objeto = %1").arg(grafico))
        .value(0)
        .value(0)
        .toInt();
}

// The labels written at a chart's bars against the room there is at each bar: every value stands at its own bar or
// is marked there, and a label with room at its bar is written there, the value axis leaving room for it.
int esperarRotulos(ChartControl& g, bool horizontal)
{
    const int escritos = chart_test::esperarValoresNasSuasBarras(g.hitMap(), g.NSeries(), g.NValues(), horizontal);
    chart_test::esperarRotulosOndeHaLugar(g.hitMap(), g.model().PointLabelFont().toQFont(), g.NSeries(), g.NValues(),
                                          horizontal);
    return escritos;
}

// "Gêneros mais vendidos" with its 20 best-selling genres, largest first, and with all 24, as horizontal and as
// vertical bars, in either language: each value at its own bar, and written wherever its bar leaves it room, the
// largest (Rock, Latin, Metal beside the taller bars before them) first of all.
TEST_F(DemoChartsTest, EveryGenresValueStandsAtItsOwnBarOrIsMarkedThereInEitherLanguage)
{
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        abrirNoIdioma(idioma);
        IDashboardHost* janela = abrirPainel(1);
        ASSERT_NE(janela, nullptr);
        ChartControl* generos = grafico(janela, objetos(1, "crtGrafico").at(1).first);
        ASSERT_NE(generos, nullptr);
        for (const int limite : {20, 0}) {
            SCOPED_TRACE(limite);
            services.inputBoxAnswers.enqueue(QString::number(limite));
            comandar(janela, generos, "mnuNumeroMaximo");
            ASSERT_EQ(generos->NValues(), limite == 0 ? 24 : limite);
            for (const auto& [tipo, horizontal] : {std::pair{"mnuBarrasHorizontais", true}, std::pair{"mnuBarras", false}}) {
                SCOPED_TRACE(tipo);
                comandar(janela, generos, tipo);
                EXPECT_GE(esperarRotulos(*generos, horizontal), limite == 0 ? 12 : 10);
                // The largest values keep their labels (24 lying bars leave one line of labels for two bars).
                for (const ChartHitMap::ValueLabel& l : generos->hitMap().valueLabels()) {
                    if (l.point < (limite == 0 && horizontal ? 2 : 3)) {
                        EXPECT_TRUE(l.written) << l.text.toStdString();
                    }
                }
            }
        }
        fecharPacote();
    }
}

// The chart window of three and of eleven countries by five years, standing or lying: each value at its own bar and
// written wherever its bar leaves it room; the largest of each year (the USA's) keeps its label.
TEST_F(DemoChartsTest, EachValueInTheChartWindowStandsAtItsOwnBarInEitherLanguage)
{
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        abrirNoIdioma(idioma);
        IDashboardHost* janela = abrirPainel(1);
        ASSERT_NE(janela, nullptr);
        pivotcontrol::Quadrixtended* vendas = visao(janela, objetos(1, "cubCubo").at(0).first);
        ASSERT_NE(vendas, nullptr);
        ASSERT_GE(vendas->ColCount(), 5);
        for (const int paises : {3, 11}) {
            SCOPED_TRACE(paises);
            vendas->setSelStartRow(0);
            vendas->setSelEndRow(paises - 1);
            vendas->setSelStartCol(0);
            vendas->setSelEndCol(4);
            janela->setControle(vendas);
            frmGrafico::MostrarSelecao(janela);
            QApplication::processEvents();
            ASSERT_NE(frmGrafico::Instancia(), nullptr);
            ChartControl& g = *frmGrafico::Instancia()->crtGrafico();
            // The smaller side gives the points: three countries of five years, or five years of eleven countries.
            ASSERT_EQ(g.NSeries(), paises == 3 ? 5 : 11);
            ASSERT_EQ(g.NValues(), paises == 3 ? 3 : 5);
            for (const auto& [galeria, horizontal] : {std::pair{int(charts::Bars), false}, std::pair{int(charts::HorizontalBars), true}}) {
                SCOPED_TRACE(horizontal);
                g.setGallery(galeria);
                EXPECT_GE(esperarRotulos(g, horizontal), 5);
                for (const ChartHitMap::ValueLabel& l : g.hitMap().valueLabels()) {
                    if ((paises == 3 ? g.Legend(l.point) : g.series(l.series).Legend()) == QStringLiteral("USA")) {
                        EXPECT_TRUE(l.written) << l.point;
                    }
                }
            }
            delete frmGrafico::Instancia();
        }
        fecharPacote();
    }
}

// The chart window of the 30 best-selling tracks ("Faixas mais vendidas"), lying and standing, in either language:
// the eight tracks sold for 3,98 side by side have their labels written, each at its own bar, as every label with
// room at its bar is.
TEST_F(DemoChartsTest, TheChartWindowOfThirtyTracksWritesEveryLabelThatHasRoom)
{
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        abrirNoIdioma(idioma);
        IDashboardHost* janela = abrirPainel(3);
        ASSERT_NE(janela, nullptr);
        // The view of every track, thousands of rows.
        pivotcontrol::Quadrixtended* faixas = nullptr;
        for (const auto& [id, visivel] : objetos(3, "cubCubo"))
            if (pivotcontrol::Quadrixtended* v = visao(janela, id); v && v->RowCount() > 1000)
                faixas = v;
        ASSERT_NE(faixas, nullptr);
        faixas->setSelStartRow(0);
        faixas->setSelEndRow(29);
        faixas->setSelStartCol(0);
        faixas->setSelEndCol(0);
        janela->setControle(faixas);
        frmGrafico::MostrarSelecao(janela);
        QApplication::processEvents();
        ASSERT_NE(frmGrafico::Instancia(), nullptr);
        ChartControl& g = *frmGrafico::Instancia()->crtGrafico();
        ASSERT_EQ(g.NValues(), 30);
        int iguais = 0;
        for (int p = 0; p < 30; ++p)
            iguais += std::abs(g.value(0, p) - 3.98) < 1e-9;
        ASSERT_EQ(iguais, 8);
        for (const auto& [galeria, horizontal] : {std::pair{int(charts::HorizontalBars), true}, std::pair{int(charts::Bars), false}}) {
            SCOPED_TRACE(horizontal);
            g.setGallery(galeria);
            EXPECT_GE(esperarRotulos(g, horizontal), 8);
            for (const ChartHitMap::ValueLabel& l : g.hitMap().valueLabels()) {
                if (std::abs(g.value(0, l.point) - 3.98) < 1e-9) {
                    EXPECT_TRUE(l.written) << l.point;
                }
            }
        }
        delete frmGrafico::Instancia();
        fecharPacote();
    }
}

// "Vendas por ano": each label stands at its own point, above or under its marker, and clear of the line.
TEST_F(DemoChartsTest, TheLabelsOfTheYearsStandAtTheirPointsClearOfTheLine)
{
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        abrirNoIdioma(idioma);
        IDashboardHost* janela = abrirPainel(1);
        ASSERT_NE(janela, nullptr);
        ChartControl* anos = grafico(janela, objetos(1, "crtGrafico").at(0).first);
        ASSERT_NE(anos, nullptr);
        const int escritos = chart_test::esperarValoresNosSeusPontosForaDasLinhas(anos->hitMap(), 1, anos->NValues());
        EXPECT_GE(escritos, 3);
        fecharPacote();
    }
}

// The genres as a pie of 24 slices: no two leaders cross, none crosses another's label, and each value is labelled
// or marked; the smallest slices, side by side at the top, hand their labels to the other side while it has room,
// so most of them are written.
TEST_F(DemoChartsTest, TheLeadersOfAPieOfAllGenresDoNotCross)
{
    ASSERT_TRUE(abrirPacote());
    IDashboardHost* janela = abrirPainel(1);
    ASSERT_NE(janela, nullptr);
    ChartControl* generos = grafico(janela, objetos(1, "crtGrafico").at(1).first);
    ASSERT_NE(generos, nullptr);
    todosOsItens(janela, generos);
    comandar(janela, generos, "mnuPizza");
    const ChartHitMap& hits = generos->hitMap();
    QSet<int> vistos;
    int escritos = 0;
    QSet<bool> lados;
    QRectF pizza;
    for (int p = 0; p < 24; ++p)
        pizza |= hits.boundsOf(charts::ChartHit{charts::ChartHit::Point, 0, p});
    for (const ChartHitMap::ValueLabel& l : hits.valueLabels()) {
        vistos.insert(l.point);
        escritos += l.written;
        if (l.written)
            lados.insert(l.box.center().x() > pizza.center().x());
    }
    EXPECT_EQ(vistos.size(), 24);
    chart_test::esperarGuiasQueNaoSeCruzam(hits);
    // Both sides take labels before any is given up: most of the 24 are written.
    EXPECT_EQ(lados.size(), 2);
    EXPECT_GE(escritos, 18);
}

// The colour of each slice as drawn: the colour most of its pixels have.
QHash<QString, QColor> coresDasFatias(ChartControl& g)
{
    const QImage imagem = g.renderImage();
    const ChartHitMap& hits = g.hitMap();
    QHash<QString, QColor> cores;
    for (int p = 0; p < g.NValues(); ++p) {
        const ChartHit fatia{ChartHit::Point, 0, p};
        const QRect area = hits.boundsOf(fatia).toAlignedRect().intersected(imagem.rect());
        std::map<QRgb, int> contagem;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (hits.hitTest(QPointF(x + 0.5, y + 0.5)) == fatia)
                    ++contagem[imagem.pixel(x, y)];
        const auto maior = std::max_element(contagem.begin(), contagem.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        cores.insert(g.Legend(p), maior == contagem.end() ? QColor() : QColor(maior->first));
    }
    return cores;
}

// "Faturamento por vendedor" first shown with Jane hidden, then with her again, saved and opened again with no
// filter: each salesperson's slice keeps its colour, and no two share one.
TEST_F(DemoChartsTest, EachSalespersonKeepsTheColourOfTheSliceAcrossASaveAndAReopen)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString copia = pasta.filePath(QStringLiteral("Equipe.lum"));
    ASSERT_TRUE(abrirPacote());
    const qint32 idGrafico = objetos(2, "crtGrafico").at(0).first;
    const auto fatias = [&] {
        IDashboardHost* janela = janelaDoPainel(2) ? janelaDoPainel(2) : abrirPainel(2);
        ChartControl* g = janela ? grafico(janela, idGrafico) : nullptr;
        return g ? coresDasFatias(*g) : QHash<QString, QColor>();
    };
    const auto jane = [&](bool visivel) {
        pivotcontrol::Quadrixtended* base = visao(janelaDoPainel(2), baseDe(idGrafico));
        ASSERT_NE(base, nullptr);
        base->Fields().Item(QStringLiteral("Vendedor")).DataItems().Item(QStringLiteral("Jane Peacock")).setVisible(visivel);
        QApplication::processEvents();
    };
    ASSERT_EQ(fatias().size(), 3);
    jane(false);
    // The dashboard opened again with Jane hidden: the chart takes its colours from what it shows then.
    janelaDoPainel(2)->Janela()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(janelaDoPainel(2), nullptr);
    const QHash<QString, QColor> semJane = fatias();
    ASSERT_EQ(semJane.size(), 2);
    jane(true);
    const QHash<QString, QColor> antes = fatias();
    ASSERT_EQ(antes.size(), 3);
    for (const QString& vendedor : semJane.keys())
        EXPECT_EQ(antes.value(vendedor), semJane.value(vendedor)) << vendedor.toStdString();
    EXPECT_EQ(QSet<QRgb>({antes.value(QStringLiteral("Jane Peacock")).rgb(), antes.value(QStringLiteral("Margaret Park")).rgb(),
                          antes.value(QStringLiteral("Steve Johnson")).rgb()})
                  .size(),
              3);

    ASSERT_TRUE(ArquivoPacote::SalvarArquivo(copia));
    fecharPacote();
    ASSERT_TRUE(abrirPacote(copia));
    const QHash<QString, QColor> depois = fatias();
    EXPECT_EQ(depois, antes);
}

} // namespace
} // namespace demo_test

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

// "Gêneros mais vendidos" with all 24 genres, as horizontal and as vertical bars, in either language: each value at
// its own bar.
TEST_F(DemoChartsTest, EveryGenresValueStandsAtItsOwnBarOrIsMarkedThereInEitherLanguage)
{
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        abrirNoIdioma(idioma);
        IDashboardHost* janela = abrirPainel(1);
        ASSERT_NE(janela, nullptr);
        ChartControl* generos = grafico(janela, objetos(1, "crtGrafico").at(1).first);
        ASSERT_NE(generos, nullptr);
        todosOsItens(janela, generos);
        ASSERT_EQ(generos->NValues(), 24);
        for (const auto& [tipo, horizontal] : {std::pair{"mnuBarrasHorizontais", true}, std::pair{"mnuBarras", false}}) {
            SCOPED_TRACE(tipo);
            comandar(janela, generos, tipo);
            EXPECT_GE(chart_test::esperarValoresNasSuasBarras(generos->hitMap(), 1, 24, horizontal), 3);
        }
        fecharPacote();
    }
}

// The chart window of three countries by five years: five bars a group, standing or lying, each value at its own
// bar.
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
        vendas->setSelStartRow(0);
        vendas->setSelEndRow(2);
        vendas->setSelStartCol(0);
        vendas->setSelEndCol(4);
        janela->setControle(vendas);
        frmGrafico::MostrarSelecao(janela);
        QApplication::processEvents();
        ASSERT_NE(frmGrafico::Instancia(), nullptr);
        ChartControl& g = *frmGrafico::Instancia()->crtGrafico();
        ASSERT_EQ(g.NSeries(), 5);
        ASSERT_EQ(g.NValues(), 3);
        for (const auto& [galeria, horizontal] : {std::pair{int(charts::Bars), false}, std::pair{int(charts::HorizontalBars), true}}) {
            SCOPED_TRACE(horizontal);
            g.setGallery(galeria);
            EXPECT_GE(chart_test::esperarValoresNasSuasBarras(g.hitMap(), 5, 3, horizontal), 3);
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
// or marked.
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
    for (const ChartHitMap::ValueLabel& l : hits.valueLabels())
        vistos.insert(l.point);
    EXPECT_EQ(vistos.size(), 24);
    chart_test::esperarGuiasQueNaoSeCruzam(hits);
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

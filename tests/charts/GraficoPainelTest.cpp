// Charts on a dashboard (the fake one, with the real controllers): filled from their base view at load
// and after a filter, converted from a view, drilled with the mouse, and their menu and commands.

#include "charts/PainelGraficos.h"

#include "charts/ChartController.h"
#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "core/modSistema.h"
#include "pivot/Field.h"
#include "pivot/FieldCollection.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotcontrol/ScriptedGrid.h"
#include "platform/ado/Connection.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/clsObjetos.h"
#include "views/FilterPropagation.h"
#include "views/ViewController.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QRegularExpression>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>

namespace charts_test {
namespace {

using charts::ChartControl;
using charts::ChartMouseArgs;
using platform::Variant;
using namespace painel;

// The settings go into the stored row before abrir(), because the load is what reads them. The
// second half changes the view's filter and checks that the chart refills with the same limit and
// goal but with its value labels switched on.
TEST_F(PainelGraficosTest, ALoadedChartIsFilledFromItsViewAndFollowsItsFilter)
{
    // The goal's text holds two values parted by a semicolon, which become the two constant lines
    // counted below.
    const qint32 idMeta = meta(QStringLiteral("Meta"), QStringLiteral("100;200"));
    alterarGrafico(QStringLiteral("Exibir_Valores"), Variant(false));
    alterarGrafico(QStringLiteral("TopMaximo"), Variant(2));
    alterarGrafico(QStringLiteral("ID_Meta"), Variant(idMeta));
    abrir();
    ChartControl* g = grafico();
    EXPECT_EQ(g->NSeries(), 1);
    // The limit of 2 keeps the first two of the three regions. It counts visible items: once Leste
    // is hidden, Sul moves up into the second place.
    EXPECT_EQ(rotulos(g), (QStringList{QStringLiteral("Leste"), QStringLiteral("Norte")}));
    // The second argument is a position, not a region. Point 1 is Norte with 30 here, and the same
    // call reads Sul's 35 after the filter.
    EXPECT_EQ(g->value(0, 1), 30);
    EXPECT_EQ(g->Titles(0).Text(), QStringLiteral("2024"));
    EXPECT_TRUE(g->LegendBox());
    EXPECT_FALSE(g->PointLabels());
    EXPECT_EQ(g->ConstantLines().Count(), 2);
    EXPECT_TRUE(g->isVisible());
    // The fill hid the view's totals and stored that.
    EXPECT_TRUE(linha(Visao).Ocultar_Totais);
    EXPECT_TRUE(slot(Visao).Ocultar_Totais);
    EXPECT_EQ(visao()->ColCount(), 1);

    // The user hides Leste: the view stores it and the chart follows, its values shown again.
    visao()->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Leste")).setVisible(false);
    // The test runs no events between hiding the item and this check, so the chart must have been
    // refilled before setVisible() returned.
    EXPECT_EQ(rotulos(g), (QStringList{QStringLiteral("Norte"), QStringLiteral("Sul")}));
    EXPECT_EQ(g->value(0, 1), 35);
    // The stored row still says false for Exibir_Valores. The refill after a filter turns the
    // labels on regardless, unlike the fill at load, which left them off above.
    EXPECT_TRUE(g->PointLabels());
    EXPECT_EQ(g->ConstantLines().Count(), 2);
    EXPECT_EQ(ocultos(Visao), QStringList{QStringLiteral("Leste")});
    EXPECT_TRUE(caixas().isEmpty());
}

// Goes through three ways of having nothing to draw: a chart with no base view, ids that belong to
// no control, and a view whose items are all hidden. The chart must end empty with the no-data
// text in the program's language, not with old values.
TEST_F(PainelGraficosTest, AChartWithoutDataOrWithoutItsViewShowsTheNoDataText)
{
    // The callback sets just the type and the legend, so the new row names no base view and the
    // load has nothing to fill the chart from.
    incluir(QStringLiteral("crtGrafico"), {9600, 600, 3000, 3000}, [](clsPaineis_Objetos& o) {
        o.Tipo_Grafico = 2;
        o.Legenda = true;
    });
    alterarGrafico(QStringLiteral("ID_Meta"), Variant(meta(QStringLiteral("Meta"), QStringLiteral("10"))));
    abrir();
    const QString semDados = modSistema::ObterTexto(Texto::SemDadosDisponiveis);
    // The second chart on the dashboard, so it is element 2 of the control array; grafico() stays
    // the first.
    ChartControl* semBase = janela->crtGrafico(2);
    ASSERT_NE(semBase, nullptr);
    EXPECT_EQ(semBase->NSeries(), 0);
    EXPECT_EQ(semBase->model().message(QStringLiteral("NoData")), semDados);
    // What a pie's legend says of the items it leaves out, in the program's language too.
    EXPECT_EQ(semBase->model().message(QStringLiteral("LeftOut")), modSistema::ObterTexto(Texto::ItensNaoPositivosForaDoGrafico));

    // Ids on no control: the chart is emptied, or there is nothing to fill.
    janela->PreencherGrafico(999, Grafico);
    // The view's id comes first, the chart's second. An unknown view empties the chart, while an
    // unknown chart, on the next line, leaves nothing to act on and must simply return.
    EXPECT_EQ(grafico()->NSeries(), 0);
    janela->PreencherGrafico(Visao, 999);

    // A view whose items are all hidden has no grid: the chart is emptied and keeps its title
    // and goal lines.
    janela->PreencherGrafico(Visao, Grafico);
    // The chart was emptied a few lines above, so this proves it is filled again. Without it, the
    // zero series expected below could be left over from the earlier call.
    ASSERT_EQ(grafico()->NSeries(), 1);
    {
        // With the view's signals blocked, hiding the three items does not reach the chart. The
        // explicit fill after this block is therefore what empties it, not a refill set off by the
        // filter.
        const QSignalBlocker quieto(visao());
        for (const QString& item : Todas)
            visao()->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(item).setVisible(false);
    }
    janela->PreencherGrafico(Visao, Grafico);
    EXPECT_EQ(grafico()->NSeries(), 0);
    EXPECT_EQ(grafico()->Titles(0).Text(), QStringLiteral("2024"));
    EXPECT_EQ(grafico()->ConstantLines().Count(), 1);
    EXPECT_EQ(grafico()->model().message(QStringLiteral("NoData")), semDados);
    // The only word is the view's own, on the filter that leaves it empty.
    for (const auto& caixa : caixas()) {
        EXPECT_EQ(caixa.text, modSistema::ObterTexto(Texto::SemResultadosFiltroSelecionado));
    }
}

// Deletes the chart, then the view, in the middle of a fill. The fill must notice that the object
// is gone after it has let events run, and stop without touching it or showing a message.
TEST_F(PainelGraficosTest, AFillWhoseChartOrViewGoesWhileItYieldsStops)
{
    for (bool oGrafico : {true, false}) {
        SCOPED_TRACE(oGrafico ? "the chart" : "the view");
        abrir();
        // The pointer becomes null when the object is destroyed. That tells the test that the
        // deletion ran, and makes the queued delete harmless if the object has already gone.
        const QPointer<QWidget> alvo = oGrafico ? static_cast<QWidget*>(grafico()) : visao();
        // The totals step lets this run.
        QMetaObject::invokeMethod(janela->Janela(), [alvo] { delete alvo.data(); }, Qt::QueuedConnection);
        // The test itself processes no events after queueing the deletion. A null pointer right
        // after this call therefore means the object died inside the fill, which is the situation
        // wanted here.
        janela->PreencherGrafico(Visao, Grafico);
        EXPECT_TRUE(alvo.isNull());
        if (!oGrafico) {
            // The chart still has the three points from the load: a fill that loses its view stops
            // before emptying the chart.
            EXPECT_EQ(grafico()->NValues(), 3);
        }
        EXPECT_TRUE(caixas().isEmpty());
    }
}

// Sums the view holds exactly, past the digits a double keeps (ten thousand amounts of cents and three cents more):
// the chart's labels write the digits the view's cells write, in either language, and its value axis's labels are
// written whole.
TEST_F(PainelGraficosTest, TheChartsLabelsWriteTheDigitsTheViewsCellsWrite)
{
    pivot::PivotCube cubo;
    cubo.Fields().Add(QStringLiteral("Regiao"), QStringLiteral("Regiao"), pivot::RowArea).setVarName(QStringLiteral("ID7_Regiao"));
    cubo.Fields().Add(QStringLiteral("Ano"), QStringLiteral("Ano"), pivot::ColumnArea).setVarName(QStringLiteral("ID7_Ano"));
    pivot::Field vendas = cubo.Fields().Add(QStringLiteral("Vendas"), QStringLiteral("Vendas"), pivot::DataArea);
    vendas.setVarName(QStringLiteral("ID7_Vendas"));
    vendas.setNumberFormat(QStringLiteral("#,##0.00"));
    // Ten thousand times 98,765,432,109.87 is 987,654,321,098,700.00, and the extra row makes it
    // end in .03. Doubles of that size lie 0.125 apart, so a sum kept in a double would lose the
    // three cents and end in .00.
    for (int i = 0; i < 10000; ++i)
        cubo.AddRow({QStringLiteral("Leste"), QStringLiteral("2024"), 98765432109.87});
    cubo.AddRow({QStringLiteral("Leste"), QStringLiteral("2024"), 0.03});
    for (const auto& [regiao, valor] : {std::pair{"Norte", 6172839450617.28}, std::pair{"Sul", 4.23}})
        cubo.AddRow({QString::fromLatin1(regiao), QStringLiteral("2024"), valor});
    cubo.setPassword(modSistema::SenhaCubo);
    int opcoes = 3;
    // Saved before abrir() under the name the dashboard's view loads, so the view shows these
    // sums. The check of its first cell below confirms that this cube was the one opened.
    ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")), &opcoes));
    // At 15 twips to the pixel, 9000 by 4500 is a chart of 600 by 300 pixels, in which these long
    // labels have to fit.
    alterarGrafico(QStringLiteral("Largura"), Variant(9000));
    alterarGrafico(QStringLiteral("Altura"), Variant(4500));
    abrir();
    ChartControl* g = grafico();
    ASSERT_EQ(g->NValues(), 3);
    // The view writes the sum's own digits.
    ASSERT_EQ(visao()->TextValue(0, 0).remove(QRegularExpression(QStringLiteral("\\D"))), QStringLiteral("98765432109870003"));
    // Types 2 and 4 are upright and horizontal bars, so the long axis labels are tried both beside
    // the plot and along its foot, where different edges could cut them.
    for (const int tipo : {2, 4}) {
        SCOPED_TRACE(tipo);
        PreenchimentoGrafico::AplicarTipo(*g, tipo);
        const charts::ChartHitMap& mapa = g->hitMap();
        ASSERT_EQ(mapa.valueLabels().size(), 3u);
        // Point n of the chart is row n of the view, and the view has a single data column, hence
        // column 0. Comparing with the cell's own text covers digits, separators and decimals
        // together.
        for (const charts::ChartHitMap::ValueLabel& l : mapa.valueLabels())
            EXPECT_EQ(l.text, visao()->TextValue(l.point, 0)) << l.point;
        const QImage imagem = g->renderImage();
        ASSERT_GE(mapa.axisLabels().size(), 2u);
        // A label is written whole when its box lies inside the picture; one that ran over an edge
        // would be cut there.
        for (const charts::ChartHitMap::AxisLabel& a : mapa.axisLabels())
            EXPECT_TRUE(QRectF(imagem.rect()).contains(a.box)) << a.text.toStdString();
    }
}

// A chart over a view of any size asks the view only for what it draws: counted on a grid that
// answers every cell of its range without holding any.
TEST_F(PainelGraficosTest, AChartTakesFromItsViewOnlyWhatItDraws)
{
    namespace PG = PreenchimentoGrafico;
    abrir();
    control_test::ScriptedGrid* grade = nullptr;
    // The view builds its grid through this factory, which also keeps the pointer in grade. The
    // loop below uses it to set the grid's size and to count the calls the fill makes.
    auto* grande = new pivotcontrol::Quadrixtended(janela->Janela(), [&grade](QWidget* pai) {
        grade = new control_test::ScriptedGrid(pai);
        return grade;
    });
    janela->Registrar(QStringLiteral("cubCubo"), 2, grande);
    const qint32 idGrande = 77;
    // The fill finds a view by the id in its tag, so this must be the id passed to
    // PreencherGrafico() below.
    janela->DefinirTag(grande, QString::number(idGrande));
    // A limit of 0 means none, and the first side then gets ItensMaximos. The second side gets
    // CelulasMaximas divided by the first side's allowance, cut to the rows there are. With a
    // limit of 5 on 1000 rows all 1000 points fit, but with 3 on 200000 rows the cell budget sets
    // the number.
    const struct {
        qint32 lado;
        qint32 limite;
        int series, pontos;
    } casos[] = {
        // Columns and rows span alike, so the columns are the first side: the points of each series.
        {1000, 0, 1000, PG::CelulasMaximas / PG::ItensMaximos},
        {1000, 5, 5, 1000},
        {200000, 0, PG::ItensMaximos, PG::CelulasMaximas / PG::ItensMaximos},
        {200000, 3, 3, PG::CelulasMaximas / 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 x %1, limit %2").arg(c.lado).arg(c.limite).toStdString());
        // A side of 200000 stands for 40 thousand million cells. Since the grid holds none of
        // them, the cases cost just the calls the fill makes.
        grade->rows = grade->cols = c.lado;
        // The limit is written to the slot, not to the stored row: the fill reads the slot, so the
        // dashboard need not be opened again for each case.
        janela->PosicaoInicial(janela->IndicePosicaoInicial(Grafico, false)).TopMaximo = c.limite;
        grade->calls.clear();
        janela->PreencherGrafico(idGrande, Grafico);
        const PG::Tomada tomada = PG::TomadaDoGrafico(c.limite);
        // Cell texts are bounded by the rectangle the chart draws, not by the view's size.
        ASSERT_LE(grade->count(QStringLiteral("TextValue")), qint64(tomada.primeiro) * tomada.segundo);
        // Steps along rows and columns are bounded by the sum of the two sides. A fill that walked
        // the rows again for every column would need about their product and fail here.
        EXPECT_LE(grade->count(QStringLiteral("GetNextRow")) + grade->count(QStringLiteral("GetNextCol")),
                  qint64(tomada.primeiro) + tomada.segundo);
        EXPECT_EQ(grafico()->NSeries(), c.series);
        EXPECT_EQ(grafico()->NValues(), c.pontos);
    }
    EXPECT_TRUE(caixas().isEmpty());
}

// Converts a freshly added view in each mode and follows the new chart through its stored row, its
// slot and its control. The view must end hidden in those same three places.
TEST_F(PainelGraficosTest, ConvertingAViewPutsAChartInItsPlace)
{
    for (bool edicao : {false, true}) {
        SCOPED_TRACE(edicao ? "design mode" : "view mode");
        // The values are chosen to show what is copied. The source 7, the link and the filter flag
        // must reach the chart, whereas the colour 0 must not: the chart gets its own 16777215.
        const qint32 id = incluir(QStringLiteral("cubCubo"), {600, 8700, 6000, 3000}, [](clsPaineis_Objetos& o) {
            o.ID_Fonte_Dados = 7;
            o.Aplicar_Filtros = true;
            o.ID_Painel_Ligacao = QStringLiteral("2");
            o.Cor = QStringLiteral("0");
        });
        abrir(edicao);
        auto* v = qobject_cast<pivotcontrol::Quadrixtended*>(janela->Controles().at(janela->IndiceGeral(id)).object.data());
        ASSERT_NE(v, nullptr);
        // Scrolled as the window scrolls its objects. Positions are whole pixels: 1005 twips are 67 of them.
        janela->HScroll1()->setMaximum(18000);
        janela->HScroll1()->setValue(1005);
        // 600 twips are 40 pixels, and 40 less the 67 scrolled gives -27. The view now stands
        // partly off the window, so a conversion that stored the position on screen would be found
        // out below.
        v->move(v->x() - 67, v->y());
        ASSERT_EQ(v->x(), -27);
        janela->setControle(v);
        services.requests.clear();
        janela->Menu(QStringLiteral("mnuConverterGrafico"))->trigger();
        EXPECT_TRUE(caixas().isEmpty());

        // The highest element number of the array belongs to the chart made last, so this finds
        // the new chart without knowing its id.
        ChartControl* g = janela->crtGrafico(janela->Controles().upperBound(QStringLiteral("crtGrafico")));
        ASSERT_NE(g, nullptr);
        const qint32 idGrafico = g->Tag().toInt();
        ASSERT_GT(idGrafico, id);
        EXPECT_EQ(janela->TagDe(g), g->Tag());

        const clsPaineis_Objetos& o = linha(idGrafico);
        EXPECT_EQ(o.Nome, QStringLiteral("crtGrafico"));
        EXPECT_EQ(o.ID_Painel, 1);
        // The scroll offset is taken out again: -27 plus 67 is 40 pixels, which is 600 twips.
        // Storing the place on screen would have given -405.
        EXPECT_EQ(QRect(o.Posicao_X, o.Posicao_Y, o.Largura, o.Altura), QRect(600, 8700, 6000, 3000));
        EXPECT_EQ(o.ID_Painel_Objeto_Base, id);
        EXPECT_EQ(o.Tipo_Grafico, 2);
        EXPECT_EQ(o.Paleta_Grafico, 1);
        // Id 1 is the goal that means no line; the menu's "Nenhuma" command stores the same value.
        EXPECT_EQ(o.ID_Meta, 1);
        EXPECT_EQ(o.ID_Marcador, 1);
        EXPECT_EQ(o.TopMaximo, 0);
        EXPECT_EQ(o.Cor, QStringLiteral("16777215"));
        EXPECT_TRUE(o.Visivel && o.Gradiente && o.Exibir_Valores && o.Etiqueta_Horizontal && o.Interacao && o.Legenda);
        EXPECT_FALSE(o.Exibir_Grade || o.Exibir_Linhas_X || o.Exibir_Linhas_Y || o.Visao_3D);
        // Taken from the view: its flags and what a chart does not use.
        EXPECT_TRUE(o.Aplicar_Filtros);
        EXPECT_TRUE(o.Ocultar_Totais);
        EXPECT_EQ(o.ID_Fonte_Dados, 7);
        EXPECT_EQ(o.ID_Painel_Ligacao, QStringLiteral("2"));

        const clsPaineis_Objetos& daVisao = linha(id);
        // Hiding the view takes three steps, in the row, the control and the slot. Missing one
        // would let the view come back on the next load, or leave it covering the chart now.
        EXPECT_FALSE(daVisao.Visivel);
        EXPECT_TRUE(daVisao.Ocultar_Totais);
        EXPECT_FALSE(v->isVisible());
        EXPECT_FALSE(slot(id).Visivel);

        const clsObjetos& s = slot(idGrafico);
        EXPECT_EQ(s.ID, idGrafico);
        EXPECT_EQ(s.X_Inicial, 600);
        EXPECT_EQ(s.Y_Inicial, 8700);
        EXPECT_EQ(s.ID_Painel_Objeto_Base, id);
        EXPECT_EQ(s.ID_Meta, 1);
        EXPECT_TRUE(s.Visivel && s.Legenda && s.Interacao && s.Aplicar_Filtros && s.Ocultar_Totais);

        // The control takes the view's scrolled place, -27, while the slot above keeps the
        // unscrolled 600. The two differ on purpose for as long as the window is scrolled.
        EXPECT_EQ(g->geometry(), v->geometry());
        EXPECT_TRUE(g->isVisible());
        EXPECT_EQ(g->NValues(), 3);
        EXPECT_TRUE(g->LegendBox());
        // Highlighting and tips belong to view mode. In design mode they stay off, although the
        // stored Interacao is true in both.
        EXPECT_EQ(g->Highlight().Enabled(), !edicao);
        EXPECT_EQ(g->ShowTips(), !edicao);
        // The template's look, the stored defaults.
        EXPECT_EQ(g->Gallery(), 2);
        EXPECT_EQ(g->Palette(), QStringLiteral("Default.Windows"));
        EXPECT_EQ(g->Scheme(), 3);
        // In front of the other objects, beneath the scroll bars.
        const QObjectList pilha = janela->Janela()->children();
        EXPECT_GT(pilha.indexOf(g), pilha.indexOf(grafico()));
        EXPECT_GT(pilha.indexOf(g), pilha.indexOf(visao()));
        EXPECT_GT(pilha.indexOf(janela->HScroll1()), pilha.indexOf(g));
        EXPECT_GT(pilha.indexOf(janela->VScroll1()), pilha.indexOf(g));
    }
}

TEST_F(PainelGraficosTest, ARefusedChartRowLeavesTheViewAsItWas)
{
    abrir();
    // The trigger refuses nothing but new chart rows, so updates and other inserts still work and
    // the failure falls exactly on the conversion's insert. Being temporary, it lives on this
    // connection and is not written into the database file.
    modADO::Conexao->executeScript(QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON Paineis_Objetos WHEN "
                                                  "NEW.Nome = 'crtGrafico' BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
    janela->setControle(visao());
    janela->Menu(QStringLiteral("mnuConverterGrafico"))->trigger();
    ASSERT_EQ(caixas().size(), 1);
    // The mask keeps the icon part of the style, so the buttons combined with it do not matter.
    EXPECT_EQ(caixas().first().style & 0x70, platform::vbCritical);
    EXPECT_TRUE(caixas().first().text.contains(QStringLiteral("recusado")));
    // No second chart control may be left behind. Together with the row count below, this shows
    // that the failed insert left neither a control without a row nor a row without a control.
    EXPECT_EQ(janela->Controles().upperBound(QStringLiteral("crtGrafico")), 1);
    EXPECT_TRUE(visao()->isVisible());
    // Control, slot and row must all still say visible, so the view is usable at once and after
    // the next load.
    EXPECT_TRUE(slot(Visao).Visivel);
    EXPECT_TRUE(linha(Visao).Visivel);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Paineis_Objetos WHERE Nome = 'crtGrafico'"))->value(0).toInt(), 1);
    // The chart built on the view is still the old one.
    EXPECT_EQ(clsPaineis_Objetos::instance().ObterGraficoVinculado(Visao), Grafico);
}

TEST_F(PainelGraficosTest, ALeftReleaseDrillsTheBaseViewOnlyInViewModeWithoutLinkWithInteraction)
{
    const QStringList norte{QStringLiteral("Norte")}, sul{QStringLiteral("Sul")};
    // The origin starts at 5 in each case and tells how far the release got. It stays 5 when the
    // release is ignored, and becomes 0 when the chain of filters is ended but nothing is drilled.
    // It is 1 when the view's filter ran.
    const struct {
        const char* nome;
        bool edicao;
        const char* ligacao;
        bool interacao;
        // Points count from 0 in the order of the regions, so 1 is Norte and 2 is Sul; -1 means
        // the release was on no item.
        int botao, hit, ponto;
        qint32 origem;
        QStringList itens;
    } casos[] = {
        {"design mode", true, "", true, ChartMouseArgs::LeftButton, 3, 1, 5, Todas},
        {"a link, beside the items", false, "2", true, ChartMouseArgs::LeftButton, 1, -1, 5, Todas},
        {"without interaction", false, "", false, ChartMouseArgs::LeftButton, 3, 1, 0, Todas},
        {"another part of the chart", false, "", true, ChartMouseArgs::LeftButton, 7, 1, 0, Todas},
        {"the middle button", false, "", true, ChartMouseArgs::MiddleButton, 3, 1, 5, Todas},
        // A drill ends the chain; the view's own filter then starts one.
        {"down to a point", false, "", true, ChartMouseArgs::LeftButton, 3, 1, 1, norte},
        {"beside the items: up", false, "", true, ChartMouseArgs::LeftButton, 0, -1, 1, Todas},
        {"down to a legend item", false, "", true, ChartMouseArgs::LeftButton, 12, 2, 1, sul},
        {"on the plot: up", false, "", true, ChartMouseArgs::LeftButton, 1, -1, 1, Todas},
    };
    // The order of the cases matters. Each "up" undoes the level that the case before it drilled
    // and the view stored: the chart opens on Norte alone, then goes back to all three regions.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        alterarGrafico(QStringLiteral("ID_Painel_Ligacao"), Variant(QString::fromLatin1(c.ligacao)));
        alterarGrafico(QStringLiteral("Interacao"), Variant(c.interacao));
        // Each case opens the dashboard afresh: a drill is stored by the view and comes back.
        abrir(c.edicao);
        janela->setVisaoOrigemFiltro(5);
        soltar(grafico(), c.botao, c.hit, c.ponto);
        EXPECT_EQ(janela->Visoes().Propagacao().VisaoOrigemFiltro(), c.origem);
        EXPECT_EQ(visiveis(visao()), c.itens);
        // The chart must have followed the view: one point after a drill, three after going up.
        EXPECT_EQ(grafico()->NValues(), c.itens.size());
        // The filter gives back the recorded calls that contain this name. An empty list shows
        // that no other dashboard was opened, not even for the chart that has a link.
        EXPECT_EQ(janela->Chamadas.filter(QStringLiteral("AbrirOutroPainel")), QStringList());
        EXPECT_TRUE(caixas().isEmpty());
    }
}

// Guards the drill-up against taking a page field of the layout for a drilled level. If it did,
// Ano would move into the rows, and the chart and its view would show different things.
TEST_F(PainelGraficosTest, AClickBesideTheItemsMovesNoLaidOutPageFieldAndChartAndViewChangeTogether)
{
    abrir();
    // The view laid out with a page field that shows all its items, as a stored layout gives it.
    visao()->GetFieldbyName(QStringLiteral("Ano")).setOrientation(pivot::PageArea);
    const auto campos = [this](const pivot::FieldCollection& area) {
        QStringList nomes;
        for (int i = 0; i < area.Count(); ++i)
            nomes << area.ItemByPosition(i).Name();
        return nomes;
    };
    const QStringList regiao{QStringLiteral("Regiao")}, ano{QStringLiteral("Ano")};
    // One dashboard serves all the steps, so each starts where the one before ended. Regiao is the
    // single row field, so drilling filters it in place and the rows read Regiao throughout. The
    // last step repeats the release with nothing left to undo.
    const struct {
        const char* clique;
        int hit, ponto;
        QStringList linhas, itens;
    } passos[] = {
        {"beside the items: no level to undo", 0, -1, regiao, Todas},
        {"down to Norte", 3, 1, regiao, {QStringLiteral("Norte")}},
        {"up: Regiao shown again", 0, -1, regiao, Todas},
        {"up again: the page field stays", 1, -1, regiao, Todas},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.clique);
        soltar(grafico(), ChartMouseArgs::LeftButton, p.hit, p.ponto);
        EXPECT_EQ(campos(visao()->RowFields()), p.linhas);
        EXPECT_EQ(campos(visao()->PageFields()), ano);
        EXPECT_EQ(visiveis(visao()), p.itens);
        // What the chart shows is what the view shows, at once and after the next filter.
        EXPECT_EQ(rotulos(grafico()), p.itens);
    }
    visao()->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Leste")).setVisible(false);
    EXPECT_EQ(rotulos(grafico()), (QStringList{QStringLiteral("Norte"), QStringLiteral("Sul")}));
    // Reopened, the view and its chart come back as they were left.
    abrir();
    // The test saves nothing itself: the hidden Leste and the place of the fields come back
    // because the view stored them as they changed.
    EXPECT_EQ(campos(visao()->RowFields()), regiao);
    EXPECT_EQ(rotulos(grafico()), (QStringList{QStringLiteral("Norte"), QStringLiteral("Sul")}));
    EXPECT_TRUE(caixas().isEmpty());
}

// Opening the menu makes the chart the current control and brings checks, visibility and goal
// items up to date from its slot. A test must therefore call abrirMenu() after changing a setting
// and before reading an item or triggering it.
class MenuGraficoTest : public PainelGraficosTest {
protected:
    // A right release on the chart; the menu it pops up is closed again.
    void abrirMenu()
    {
        soltar(grafico(), ChartMouseArgs::RightButton, 0);
        janela->mnuObjeto()->hide();
    }
    QAction* item(const char* nome) const { return janela->Menu(QString::fromLatin1(nome)); }
    // Gathers the goal items now in the control array, leaving out element 0, which is no goal.
    // Every opening of the menu replaces these items, so the list has to be fetched again
    // afterwards. The cast relies on this name being used for actions alone.
    QList<QAction*> metas() const
    {
        QList<QAction*> itens;
        for (QObject* o : janela->Controles().elements(QStringLiteral("mnuOpcaoLinhaMeta"))) {
            if (janela->Controles().entryOf(o)->index > 0)
                itens << static_cast<QAction*>(o);
        }
        return itens;
    }
};

// One menu serves views and charts, so opening it on a chart has to hide the view's items as well
// as show the chart's own. Both lists are the same in the two modes; what the mode changes is
// whether some items are enabled.
TEST_F(MenuGraficoTest, TheChartMenuInBothModes)
{
    const char* const ocultos[] = {"mnuAplicarFiltros", "mnuIgnorarFiltros", "mnu04", "mnuRecolher", "mnuExpandir",
                                   "mnu05", "mnuOcultarTotais", "mnuInverter", "mnu06", "mnuFiltro", "mnuLimparFiltros",
                                   "mnuMarcador", "mnu08", "mnuExportar", "mnuImprimir", "mnuExibirGrafico", "mnu09",
                                   "mnuConverterGrafico", "mnu11", "mnuPropriedades", "mnu12"};
    const char* const mostrados[] = {"mnuTipoObjeto", "mnu03", "mnuTipo", "mnuPaleta", "mnu3D", "mnuGradiente",
                                     "mnuLegenda", "mnu13", "mnuInteracao", "mnuNumeroMaximo", "mnu18", "mnuLinhaMeta",
                                     "mnuNenhumaLinhaMeta", "mnuExibirGrade", "mnuExibirEtiquetas", "mnu15", "mnuEixoX",
                                     "mnuEixoY", "mnu16", "mnuCopiar", "mnuExportarGrafico", "mnu17", "mnu20",
                                     "mnuPropriedadesGrafico", "mnuExcluir"};
    for (bool edicao : {false, true}) {
        SCOPED_TRACE(edicao ? "design mode" : "view mode");
        abrir(edicao);
        // A view's menu first: the chart's undoes it.
        janela->setControle(visao());
        abrirMenu();
        // The view was made current just before, so the release itself must have switched to the
        // chart.
        EXPECT_EQ(janela->Controle(), grafico());
        for (const char* nome : ocultos) {
            EXPECT_FALSE(item(nome)->isVisible()) << nome;
        }
        for (const char* nome : mostrados) {
            EXPECT_TRUE(item(nome)->isVisible()) << nome;
        }
        // (A hidden action reads as disabled, so the view's properties item is not looked at.)
        for (const char* nome : {"mnuExcluir", "mnuPropriedadesGrafico"}) {
            // Deleting and the chart's properties are offered in view mode too, but greyed out.
            EXPECT_EQ(item(nome)->isEnabled(), edicao) << nome;
        }
        EXPECT_EQ(item("mnuTipoObjeto")->text(), QStringLiteral("Gráfico interativo"));
        // No goal lines stored: no separator, no items.
        EXPECT_FALSE(item("mnu14")->isVisible());
        EXPECT_TRUE(metas().isEmpty());
    }
}

// Tab reaches a chart, and the Menu key or Shift+F10 opens its menu beside it, in both modes.
TEST_F(MenuGraficoTest, TheKeyboardReachesTheChartAndOpensItsMenu)
{
    const struct {
        const char* caso;
        bool edicao;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
    } casos[] = {
        {"the Menu key in view mode", false, Qt::Key_Menu, Qt::NoModifier},
        {"Shift+F10 in design mode", true, Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        abrir(c.edicao);
        EXPECT_EQ(grafico()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // The view is made current first, so that the key has to switch to the chart, as a right
        // release does.
        janela->setControle(visao());
        // The key goes straight to the chart whether it has the focus or not, which is why the
        // focus policy is checked separately above.
        QTest::keyClick(grafico(), c.tecla, c.modificadores);
        ASSERT_TRUE(janela->mnuObjeto()->isVisible());
        EXPECT_EQ(janela->Controle(), grafico());
        EXPECT_TRUE(item("mnuExportarGrafico")->isVisible());
        EXPECT_FALSE(item("mnuExportar")->isVisible());
        // A popup menu is a window of its own with its geometry in screen coordinates, so the
        // chart's rectangle is mapped to the screen before the two are compared.
        const QRect lugar(grafico()->mapToGlobal(QPoint(0, 0)), grafico()->size());
        EXPECT_TRUE(lugar.intersects(janela->mnuObjeto()->geometry()));
        janela->mnuObjeto()->hide();
    }
}

TEST_F(MenuGraficoTest, ChecksFollowTheChartsSettingsAndGoalLinesAreListedOnce)
{
    meta(QStringLiteral("Anual"), QStringLiteral("100"));
    const qint32 mensal = meta(QStringLiteral("Mensal"), QStringLiteral("50"));
    alterarGrafico(QStringLiteral("ID_Meta"), Variant(mensal));
    abrir();
    abrirMenu();
    // The second opening must replace the goal items rather than add to them; otherwise four would
    // be listed below.
    abrirMenu();
    EXPECT_TRUE(item("mnu14")->isVisible());
    const QList<QAction*> itens = metas();
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0]->text(), QStringLiteral("Anual"));
    EXPECT_FALSE(itens[0]->isChecked());
    EXPECT_EQ(itens[1]->text(), QStringLiteral("Mensal"));
    EXPECT_EQ(janela->TagDe(itens[1]), QString::number(mensal));
    EXPECT_TRUE(itens[1]->isChecked());
    EXPECT_FALSE(item("mnuNenhumaLinhaMeta")->isChecked());

    const char* const tipos[] = {"mnuArea", "mnuBarras", "mnuBarrasEmpilhadas", "mnuBarrasHorizontais", "mnuLinhas",
                                 "mnuPizza", "mnuPiramide", "mnuRosca", "mnuDispersao"};
    // Codes 10 and 0 lie outside the nine types, so no item may be checked for them. Following
    // valid codes, they also show that an earlier check is cleared.
    for (qint32 tipo : {9, 1, 10, 0}) {
        // Written to the slot alone: the menu takes its checks from there, not from the chart or
        // the stored row.
        slot(Grafico).Tipo_Grafico = tipo;
        abrirMenu();
        for (qint32 codigo = 1; codigo <= 9; ++codigo) {
            EXPECT_EQ(item(tipos[codigo - 1])->isChecked(), codigo == tipo) << tipo << " " << tipos[codigo - 1];
        }
    }
    // 10 is the last palette and 11 is past the end. After it no item is checked, even though the
    // palettes form a group in which a choice is exclusive.
    for (qint32 paleta : {10, 11}) {
        slot(Grafico).Paleta_Grafico = paleta;
        abrirMenu();
        for (qint32 codigo = 1; codigo <= 10; ++codigo) {
            EXPECT_EQ(janela->Menu(QStringLiteral("mnuPaleta%1").arg(codigo))->isChecked(), codigo == paleta) << paleta;
        }
    }
    const std::pair<const char*, bool clsObjetos::*> opcoes[] = {
        {"mnu3D", &clsObjetos::Visao_3D},
        {"mnuGradiente", &clsObjetos::Gradiente},
        {"mnuLegenda", &clsObjetos::Legenda},
        {"mnuInteracao", &clsObjetos::Interacao},
        {"mnuExibirGrade", &clsObjetos::Exibir_Grade},
        {"mnuExibirEtiquetas", &clsObjetos::Exibir_Valores},
        {"mnuExibirLinhasX", &clsObjetos::Exibir_Linhas_X},
        {"mnuEtiquetaHorizontal", &clsObjetos::Etiqueta_Horizontal},
        {"mnuExibirLinhasY", &clsObjetos::Exibir_Linhas_Y},
    };
    // Both values are tried, so an item whose check never changes fails one of the passes.
    for (bool valor : {true, false}) {
        for (const auto& [nome, campo] : opcoes)
            slot(Grafico).*campo = valor;
        abrirMenu();
        for (const auto& [nome, campo] : opcoes) {
            EXPECT_EQ(item(nome)->isChecked(), valor) << nome;
        }
    }
}

// A goal item's command can open the menu again, and that rebuilds the goal items. Deleting the
// old ones at once would destroy the action while its signal is still being sent, so they must
// leave the menu immediately but die later.
TEST_F(MenuGraficoTest, AGoalItemWhoseCommandReopensTheMenuOutlivesItsOwnSignal)
{
    meta(QStringLiteral("Anual"), QStringLiteral("100"));
    meta(QStringLiteral("Mensal"), QStringLiteral("50"));
    abrir();
    abrirMenu();
    // On an empty list this gives null, which the next line reports, instead of reading past the
    // end.
    QAction* antigo = metas().value(0);
    ASSERT_NE(antigo, nullptr);
    const QPointer<QAction> vivo(antigo);
    bool vivoNoSinal = false;
    // A command of the item that opens the menu again from inside the item's own signal.
    QObject::connect(antigo, &QAction::triggered, janela->Janela(), [&] {
        abrirMenu();
        vivoNoSinal = !vivo.isNull();
    });
    antigo->trigger();
    // The pointer was sampled inside the slot, after the rebuild: the old action must still have
    // existed there.
    EXPECT_TRUE(vivoNoSinal);
    // Lookups after the reopening see the new items only.
    const QList<QAction*> itens = metas();
    ASSERT_EQ(itens.size(), 2);
    // The old action is still alive at this point, so no new item can have its address and
    // comparing pointers is sound.
    EXPECT_FALSE(itens.contains(antigo));
    const QList<QAction*> noMenu = item("mnuLinhaMeta")->menu()->actions();
    EXPECT_FALSE(noMenu.contains(antigo));
    EXPECT_TRUE(noMenu.contains(itens[0]) && noMenu.contains(itens[1]));
    // A deferred deletion waits for the event loop, which the test does not run. Sending those
    // events by hand shows that the old item is really freed and not just taken out of the menu.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());
}

// A goal line stands against an axis: the menu of a pie, doughnut or pyramid offers none, the menu of
// every chart with axes does.
TEST_F(MenuGraficoTest, OnlyAChartWithAxesOffersAGoalLineTheGridAndTheAxes)
{
    abrir();
    // The first six types alternate between charts without axes and charts with them. The items
    // must therefore disappear and come back, not merely keep the state an earlier type left.
    const struct {
        const char* tipo;
        bool meta;
    } tipos[] = {{"mnuPizza", false},  {"mnuBarras", true},   {"mnuRosca", false}, {"mnuLinhas", true},
                 {"mnuPiramide", false}, {"mnuArea", true}, {"mnuBarrasHorizontais", true}, {"mnuDispersao", true}};
    for (const auto& t : tipos) {
        SCOPED_TRACE(t.tipo);
        abrirMenu();
        item(t.tipo)->trigger();
        // The menu is opened again because the command changes the chart, while the items shown
        // are worked out when the menu opens.
        soltar(grafico(), ChartMouseArgs::RightButton, 0);
        for (const char* nome : {"mnuLinhaMeta", "mnuExibirGrade", "mnuEixoX", "mnuEixoY", "mnu16"})
            EXPECT_EQ(item(nome)->isVisible(), t.meta) << nome;
        // The type and the palette are marked as a choice of one.
        EXPECT_TRUE(item(t.tipo)->isChecked());
        ASSERT_NE(item(t.tipo)->actionGroup(), nullptr);
        EXPECT_TRUE(item(t.tipo)->actionGroup()->isExclusive());
        ASSERT_NE(item("mnuPaleta1")->actionGroup(), nullptr);
        EXPECT_TRUE(item("mnuPaleta1")->actionGroup()->isExclusive());
        janela->mnuObjeto()->hide();
    }
}

// A change of type can need the data arranged differently, so it refills the chart; a palette
// changes colours alone and does not. The chart is emptied beforehand so that a refill, or the
// lack of one, can be seen.
TEST_F(MenuGraficoTest, TypeAndPaletteCommandsStoreApplyAndOnlyATypeRefills)
{
    abrir();
    ChartControl* g = grafico();
    // Types 1 and 3 are the stacked ones. The last two rows give the same type with 3D off and on,
    // showing that 3D follows the menu's check and not the type.
    const struct {
        const char* item;
        qint32 codigo;
        int gallery;
        int stacked;
        bool tresD;
    } tipos[] = {
        {"mnuBarrasEmpilhadas", 3, 2, 1, true}, {"mnuArea", 1, 3, 1, false},       {"mnuBarras", 2, 2, 0, true},
        {"mnuBarrasHorizontais", 4, 20, 0, false}, {"mnuLinhas", 5, 1, 0, false},  {"mnuPizza", 6, 5, 0, true},
        {"mnuPiramide", 7, 14, 0, false},       {"mnuRosca", 8, 13, 0, false},     {"mnuDispersao", 9, 4, 0, false},
        {"mnuDispersao", 9, 4, 0, true},
    };
    for (const auto& t : tipos) {
        SCOPED_TRACE(t.item);
        abrirMenu();
        // Setting the check does not emit triggered(), so the 3D command does not run. The type
        // command that follows has to read the check itself.
        item("mnu3D")->setChecked(t.tresD);
        // Emptied in each pass, so the three points counted below can come from this command's
        // refill alone.
        g->ClearData(charts::ClearAllData);
        item(t.item)->trigger();
        EXPECT_EQ(slot(Grafico).Tipo_Grafico, t.codigo);
        EXPECT_EQ(linha(Grafico).Tipo_Grafico, t.codigo);
        EXPECT_EQ(g->Gallery(), t.gallery);
        EXPECT_EQ(g->Stacked(), t.stacked);
        EXPECT_EQ(g->Chart3D(), t.tresD);
        // Refilled: one data line is one series, whatever the type.
        EXPECT_EQ(g->NValues(), 3);
    }
    const char* const paletas[] = {"Default.Windows",  "Nature.Sky",       "Default.EarthTones", "Default.ModernBusiness",
                                   "DarkPastels.Pastels", "Mesa.Mesa",     "Nature.Adventure",   "ChartFX5.ChartFX5",
                                   "HighContrast.HighContrast", "Vivid.Vivid"};
    // Emptied once for the whole loop: with no refill, the series count stays 0 through all ten
    // palettes.
    g->ClearData(charts::ClearAllData);
    for (qint32 codigo = 10; codigo >= 1; --codigo) {
        SCOPED_TRACE(codigo);
        abrirMenu();
        janela->Menu(QStringLiteral("mnuPaleta%1").arg(codigo))->trigger();
        EXPECT_EQ(slot(Grafico).Paleta_Grafico, codigo);
        EXPECT_EQ(linha(Grafico).Paleta_Grafico, codigo);
        EXPECT_EQ(g->Palette(), QString::fromLatin1(paletas[codigo - 1]));
        EXPECT_EQ(g->NSeries(), 0);
    }
    EXPECT_TRUE(caixas().isEmpty());
}

// The check shown when the menu opens is the old state, and the command turns it round. The new
// value has to reach the slot, the stored row and the chart together.
TEST_F(MenuGraficoTest, OptionCommandsStoreTheReverseOfTheCheckAndSetTheChart)
{
    const struct {
        const char* item;
        bool clsObjetos::*campo;
        bool clsPaineis_Objetos::*coluna;
        // Checks the whole effect on the chart, which may be more than one setting: 3D also sets
        // the depth to 20, or to 0 when off, and horizontal labels mean an angle of 0 instead of
        // 90.
        std::function<bool(ChartControl&, bool)> aplicado;
    } opcoes[] = {
        {"mnu3D", &clsObjetos::Visao_3D, &clsPaineis_Objetos::Visao_3D,
         [](ChartControl& g, bool v) { return g.View3D() == v && g.View3DDepth() == (v ? 20 : 0); }},
        {"mnuGradiente", &clsObjetos::Gradiente, &clsPaineis_Objetos::Gradiente,
         [](ChartControl& g, bool v) { return g.Scheme() == (v ? 3 : 0); }},
        {"mnuLegenda", &clsObjetos::Legenda, &clsPaineis_Objetos::Legenda,
         [](ChartControl& g, bool v) { return g.LegendBox() == v && !g.SerLegBox(); }},
        {"mnuInteracao", &clsObjetos::Interacao, &clsPaineis_Objetos::Interacao,
         [](ChartControl& g, bool v) { return g.Highlight().Enabled() == v; }},
        {"mnuExibirGrade", &clsObjetos::Exibir_Grade, &clsPaineis_Objetos::Exibir_Grade,
         [](ChartControl& g, bool v) { return g.DataEditor() == v; }},
        {"mnuExibirEtiquetas", &clsObjetos::Exibir_Valores, &clsPaineis_Objetos::Exibir_Valores,
         [](ChartControl& g, bool v) { return g.PointLabels() == v; }},
        {"mnuExibirLinhasX", &clsObjetos::Exibir_Linhas_X, &clsPaineis_Objetos::Exibir_Linhas_X,
         [](ChartControl& g, bool v) { return g.AxisX().Gridlines() == v && !g.AxisX().Interlaced(); }},
        {"mnuEtiquetaHorizontal", &clsObjetos::Etiqueta_Horizontal, &clsPaineis_Objetos::Etiqueta_Horizontal,
         [](ChartControl& g, bool v) { return g.AxisX().LabelAngle() == (v ? 0 : 90); }},
        {"mnuExibirLinhasY", &clsObjetos::Exibir_Linhas_Y, &clsPaineis_Objetos::Exibir_Linhas_Y,
         [](ChartControl& g, bool v) { return g.AxisY().Gridlines() == v && !g.AxisY().Interlaced(); }},
    };
    // Design mode: the interaction option still sets the highlight at once.
    abrir(true);
    ChartControl* g = grafico();
    for (const auto& o : opcoes) {
        SCOPED_TRACE(o.item);
        // The second round undoes the first, so both directions are covered whatever value was
        // stored to begin with.
        for (int vez = 0; vez < 2; ++vez) {
            abrirMenu();
            const bool v = !item(o.item)->isChecked();
            EXPECT_EQ(v, !(slot(Grafico).*o.campo));
            // Interlacing is switched on before each command so that the two grid line options can
            // be seen to switch it off. If it were off already, their checks would prove nothing
            // about that.
            g->AxisX().setInterlaced(true);
            g->AxisY().setInterlaced(true);
            item(o.item)->trigger();
            EXPECT_EQ(slot(Grafico).*o.campo, v);
            EXPECT_EQ(linha(Grafico).*o.coluna, v);
            EXPECT_TRUE(o.aplicado(*g, v)) << v;
        }
    }
    EXPECT_TRUE(caixas().isEmpty());
}

TEST_F(MenuGraficoTest, TheItemLimitTakesWholeCountsOnlyAndRefills)
{
    abrir();
    // In Brazilian Portuguese the comma is the decimal sign, which the answer "2,5" below depends
    // on.
    janela->Graficos().setLocale(QLocale(QStringLiteral("pt_BR")));
    // Each row starts from the limit the one above left. A blank, letters, a cancel, a negative
    // number and one too large for 32 bits keep the old limit. "0" lifts it and all three points
    // return, after which "2,5" stores 2. A limit of 50 exceeds the three items, so all of them
    // are drawn.
    const struct {
        std::optional<QString> resposta;
        qint32 limite;
        int pontos;
    } respostas[] = {
        {QStringLiteral("2"), 2, 2},   {QStringLiteral(" "), 2, 2},  {QStringLiteral("abc"), 2, 2},
        {std::nullopt, 2, 2},          {QStringLiteral("0"), 0, 3},  {QStringLiteral("2,5"), 2, 2},
        {QStringLiteral("-3"), 2, 2},  {QStringLiteral("99999999999"), 2, 2}, {QStringLiteral("50"), 50, 3},
    };
    qint32 anterior = 0;
    for (const auto& r : respostas) {
        SCOPED_TRACE(r.resposta.value_or(QStringLiteral("(cancel)")).toStdString());
        abrirMenu();
        services.requests.clear();
        // The answer is queued before the command runs, because the command asks and goes on
        // within trigger(). An empty optional stands for a cancelled box.
        services.inputBoxAnswers.enqueue(r.resposta);
        item("mnuNumeroMaximo")->trigger();
        const auto perguntas = services.requestsOf(QStringLiteral("inputBox"));
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_EQ(perguntas.first().text, modSistema::ObterTexto(Texto::InformeNumeroMaximoItens));
        EXPECT_EQ(perguntas.first().title, modSistema::ObterTexto(Texto::NumeroMaximoItens));
        // The box offers the limit now in force as its default, so a user who just confirms
        // changes nothing.
        EXPECT_EQ(perguntas.first().arguments, QStringList{QString::number(anterior)});
        EXPECT_EQ(slot(Grafico).TopMaximo, r.limite);
        EXPECT_EQ(linha(Grafico).TopMaximo, r.limite);
        EXPECT_EQ(grafico()->NValues(), r.pontos);
        EXPECT_TRUE(caixas().isEmpty());
        anterior = r.limite;
    }
}

// Goal lines lie over the chart and need no data from the view, so choosing one stores its id and
// redraws the lines alone. The chart is emptied first, and the series count of 0 in each step
// shows that no refill took place.
TEST_F(MenuGraficoTest, GoalCommandsDrawTheChosenGoalWithoutARefill)
{
    // Two values on axis 2: the first step must draw two lines, both on that axis, where Mensal
    // gives a single line on axis 0.
    const qint32 anual = meta(QStringLiteral("Anual"), QStringLiteral("100;200"), QStringLiteral("X"), 2);
    const qint32 mensal = meta(QStringLiteral("Mensal"), QStringLiteral("50"));
    abrir();
    ChartControl* g = grafico();
    g->ClearData(charts::ClearAllData);
    const struct {
        int elemento; // 0: "Nenhuma"
        qint32 meta;
        int linhas;
        // Element numbers count from 1, so 2 is the second goal item. The last step comes after a
        // goal was drawn, so that "Nenhuma" has a line to remove; it stores id 1.
        int eixo;
    } passos[] = {{1, anual, 2, 2}, {2, mensal, 1, 0}, {0, 1, 0, 0}};
    for (const auto& p : passos) {
        SCOPED_TRACE(p.elemento);
        // Opened anew in each step, since this replaces the goal items that metas() returns.
        abrirMenu();
        if (p.elemento == 0)
            item("mnuNenhumaLinhaMeta")->trigger();
        else
            metas()[p.elemento - 1]->trigger();
        EXPECT_EQ(slot(Grafico).ID_Meta, p.meta);
        EXPECT_EQ(linha(Grafico).ID_Meta, p.meta);
        ASSERT_EQ(g->ConstantLines().Count(), p.linhas);
        for (int i = 0; i < p.linhas; ++i) {
            EXPECT_EQ(g->ConstantLines().at(i).axis(), p.eixo);
        }
        EXPECT_EQ(g->NSeries(), 0);
    }
}

TEST_F(MenuGraficoTest, CopyAndExportWorkOnTheChartOfTheMenu)
{
    abrir();
    abrirMenu();
    // Cleared first, so that a picture found afterwards can have come from the copy command alone.
    QApplication::clipboard()->clear();
    item("mnuCopiar")->trigger();
    // An empty clipboard gives an image of no size, so equal sizes prove both that a picture was
    // copied and that it covers the whole chart.
    EXPECT_EQ(QApplication::clipboard()->image().size(), grafico()->size());
    item("mnuExportarGrafico")->trigger();
    EXPECT_EQ(services.requestsOf(QStringLiteral("saveFileName")).size(), 1);
    EXPECT_TRUE(caixas().isEmpty());
}

} // namespace
} // namespace charts_test

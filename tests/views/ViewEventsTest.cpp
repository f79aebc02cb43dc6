/*
 * Drives the views of a sample dashboard through menu, mouse and keyboard, and checks what reaches
 * the database, the controls and the recorded message boxes. The helper layout() turns the stored
 * layout rows into comparable text, and celulaDe() finds a point to click or hover over. Order
 * matters in many steps: a view becomes the host's current control before a menu item is
 * triggered, recorded boxes are cleared between cases, and view pointers are fetched again after
 * the dashboard is reopened.
 */
#include "views/PainelVendas.h"

#include "common/EsperaAvisos.h"

#include "core/modSistema.h"
#include "pivot/PivotError.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/Services.h"
#include "views/ViewController.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using pivotcontrol::Quadrixtended;
using platform::Variant;

namespace views_test {
namespace {

using namespace painel;

// The layout rows of a view in row order: VarName (through the field row), area, place,
// visibility and ranking text ("Null" for Null).
QStringList layout(qint32 id)
{
    QStringList linhas;
    // The left join keeps a layout row whose field row is gone; it would appear with an empty name
    // instead of dropping out of the list unnoticed.
    auto rs = sql(QStringLiteral("SELECT f.VarName, c.Posicao, c.Ordem, c.Visivel, c.Ordenacao FROM Paineis_Objetos_Config c "
                                 "LEFT JOIN Fonte_Dados_Campos f ON f.ID_Fonte_Dados_Campo = c.ID_Fonte_Dados_Campo "
                                 "WHERE c.ID_Painel_Objeto = ? ORDER BY c.ID_Painel_Objeto_Config"),
                  {Variant(id)});
    for (; !rs->isEOF(); rs->MoveNext()) {
        // Null and empty text must stay distinct, because the two ways of storing a layout differ
        // in just that: one leaves [Null], the other [].
        const Variant ordenacao = rs->value(4);
        linhas << QStringLiteral("%1 %2 %3 %4 [%5]")
                      .arg(rs->value(0).toString(), rs->value(1).toString())
                      .arg(rs->value(2).toInt())
                      .arg(rs->value(3).toBool() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                      .arg(ordenacao.isNull() ? QStringLiteral("Null") : ordenacao.toString());
    }
    return linhas;
}

// The centre of the first data cell of the view whose data field has that Name.
QPoint celulaDe(Quadrixtended* visao, const char* dado)
{
    pivotgrid::PivotGrid* grade = qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo());
    for (int c = 0; c < visao->ColCount(); ++c) {
        const pivot::Field campo = visao->GetDataFieldFromColumn(c);
        // A column may have no data field, so the null check has to come before the name is read.
        if (!campo.isNull() && campo.Name() == QLatin1String(dado))
            return grade->cellRect(0, c).center();
    }
    // The failure is recorded without ending the test; the caller goes on with the point (0, 0).
    ADD_FAILURE() << "no cell of " << dado;
    return {};
}

TEST_F(PainelVendasTest, InvertDoubleClickAndStoreWriteTheLayoutThatTheNextOpeningRestores)
{
    Quadrixtended* a = visao('A');
    // Without row fields a double click writes nothing.
    host->SincronizarCampos(1);
    // The baseline is read after a synchronisation, so any write by the double click below would
    // show as a difference from it.
    const QStringList guardado = layout(A);
    a->GetFieldbyName(QStringLiteral("Regiao")).setOrientation(pivot::PageArea);
    QTest::mouseDClick(grade(a)->viewport(), Qt::LeftButton, Qt::NoModifier, celulaDe(a, "Valor"));
    EXPECT_EQ(layout(A), guardado);
    a->GetFieldbyName(QStringLiteral("Regiao")).setOrientation(pivot::RowArea);
    // Regiao has to be a row field again before the inversion, which is expected to send it to the
    // columns.
    a->GetFieldbyName(QStringLiteral("Regiao")).setPosition(0);

    host->setControle(a);
    host->Menu(QStringLiteral("mnuInverter"))->trigger();
    // The inversion puts Regiao in the columns (2C) and Produto in the rows (1L); page and data
    // fields keep their areas. Only the row field gets a ranking text, "0, 0" as long as no
    // ranking is set.
    EXPECT_EQ(layout(A), QStringList({QStringLiteral("ID7_Regiao 2C 1 shown []"), QStringLiteral("ID7_Produto 1L 1 shown [0, 0]"),
                                      QStringLiteral("ID7_Ano 3F 1 shown []"), QStringLiteral("ID7_Valor 4D 1 shown []"),
                                      QStringLiteral("ID7_Qtd 4D 2 shown []")}));
    // Storing the layout also leaves the fields collapsed.
    EXPECT_FALSE(a->GetFieldbyName(QStringLiteral("Produto")).Expanded());

    // A double click anywhere stores the ranking of the first row field in the short form.
    const pivot::Field produto = a->RowFields().Item(0);
    // RankOn 0 with RankStyle 1 is stored as 1,1: the RankOn value is written one higher than the
    // grid holds it, so an unranked field can have 0 there.
    produto.setRankOn(0);
    produto.setRankStyle(1);
    QTest::mouseDClick(grade(a)->viewport(), Qt::LeftButton, Qt::NoModifier, celulaDe(a, "Valor"));
    // This path writes the ranking without a space and Null for the fields that have none.
    EXPECT_EQ(layout(A), QStringList({QStringLiteral("ID7_Regiao 2C 1 shown [Null]"), QStringLiteral("ID7_Produto 1L 1 shown [1,1]"),
                                      QStringLiteral("ID7_Ano 3F 1 shown [Null]"), QStringLiteral("ID7_Valor 4D 1 shown [Null]"),
                                      QStringLiteral("ID7_Qtd 4D 2 shown [Null]")}));
    host->SincronizarCampos(1);
    // Synchronising replaces the short form by the long one, with a space after the comma and
    // empty text instead of Null. This is the form the reopening below reads.
    EXPECT_EQ(layout(A), QStringList({QStringLiteral("ID7_Regiao 2C 1 shown []"), QStringLiteral("ID7_Produto 1L 1 shown [1, 1]"),
                                      QStringLiteral("ID7_Ano 3F 1 shown []"), QStringLiteral("ID7_Valor 4D 1 shown []"),
                                      QStringLiteral("ID7_Qtd 4D 2 shown []")}));

    abrir();
    // The old pointer belongs to the previous opening and must not be used after abrir().
    a = visao('A');
    EXPECT_EQ(a->GetFieldbyName(QStringLiteral("Produto")).Orientation(), pivot::RowArea);
    EXPECT_EQ(a->GetFieldbyName(QStringLiteral("Regiao")).Orientation(), pivot::ColumnArea);
    // The stored "1, 1" comes back as RankOn 0 and RankStyle 1, so reading undoes the shift by one
    // made when storing.
    EXPECT_EQ(a->GetFieldbyName(QStringLiteral("Produto")).RankOn(), 0);
    EXPECT_EQ(a->GetFieldbyName(QStringLiteral("Produto")).RankStyle(), 1);
    // Inverting again brings the areas back.
    host->setControle(a);
    host->Menu(QStringLiteral("mnuInverter"))->trigger();
    EXPECT_EQ(a->GetFieldbyName(QStringLiteral("Regiao")).Orientation(), pivot::RowArea);
    EXPECT_EQ(layout(A).first(), QStringLiteral("ID7_Regiao 1L 1 shown [0, 0]"));
    // The user's own field move stores too.
    QSignalSpy pivo(a, &Quadrixtended::Pivot);
    // Changing the area in code does not announce a user's move, so the grid's signal is emitted
    // by hand. The view must pass it on exactly once and store the layout.
    a->GetFieldbyName(QStringLiteral("Ano")).setOrientation(pivot::ColumnArea);
    emit grade(a)->Pivot();
    EXPECT_EQ(pivo.count(), 1);
    // Ano joins the column area behind Produto, hence place 2 of area 2C. Its row is still the
    // third, because moving a field does not reorder the rows.
    EXPECT_EQ(layout(A).at(2), QStringLiteral("ID7_Ano 2C 2 shown []"));
}

TEST_F(PainelVendasTest, HidingTheTotalsStoresTheChoiceAndTheMenuAlwaysReversesIt)
{
    Quadrixtended* a = visao('A');
    // The second pass starts from the state the first one stored, so it shows that the same menu
    // item undoes its own choice.
    for (bool ocultos : {true, false}) {
        SCOPED_TRACE(ocultos ? "hide" : "show");
        // The field is expanded first so that the collapse checked at the end of the pass can be
        // seen.
        a->GetFieldbyName(QStringLiteral("Regiao")).setExpanded(true);
        clicar(a, Qt::RightButton);
        // The check mark shows the state before this pass changes it: unset when the totals are
        // about to be hidden, set when they are about to return.
        EXPECT_EQ(host->Menu(QStringLiteral("mnuOcultarTotais"))->isChecked(), !ocultos);
        host->Menu(QStringLiteral("mnuOcultarTotais"))->trigger();
        host->mnuObjeto()->hide();
        // The choice must be in both places, the slot in memory and the table, or the running
        // window and the next opening would disagree.
        EXPECT_EQ(host->PosicaoInicial(host->IndicePosicaoInicial(A, false)).Ocultar_Totais, ocultos);
        auto rs = sql(QStringLiteral("SELECT Ocultar_Totais FROM Paineis_Objetos WHERE ID_Painel_Objeto = 10"));
        EXPECT_EQ(rs->value(0).toBool(), ocultos);
        // Hiding totals concerns the row, column and page fields. The footers of the data fields,
        // checked next, stay visible in both passes.
        for (const char* campo : {"Regiao", "Produto", "Ano"})
            EXPECT_EQ(a->GetFieldbyName(QString::fromLatin1(campo)).GroupFooterVisible(), !ocultos) << campo;
        for (const char* campo : {"Valor", "Qtd"})
            EXPECT_TRUE(a->GetFieldbyName(QString::fromLatin1(campo)).GroupFooterVisible()) << campo;
        EXPECT_FALSE(a->GetFieldbyName(QStringLiteral("Regiao")).Expanded());
    }
    // Expand and collapse act on every field and store nothing.
    host->setControle(a);
    host->Menu(QStringLiteral("mnuExpandir"))->trigger();
    // The loop takes in the data fields too, not just those that group.
    for (int i = 0; i < a->Fields().Count(); ++i)
        EXPECT_TRUE(a->Fields().Item(i).Expanded());
    host->Menu(QStringLiteral("mnuRecolher"))->trigger();
    for (int i = 0; i < a->Fields().Count(); ++i)
        EXPECT_FALSE(a->Fields().Item(i).Expanded());
    // No layout row exists at the end, so neither the totals choice nor expanding and collapsing
    // wrote one.
    EXPECT_EQ(layout(A), QStringList());
}

TEST_F(PainelVendasTest, DeleteHidesTheDataFieldUnderTheMouseAndStoresTheLayout)
{
    const struct {
        const char* caso;
        // A function rather than a fixed point, because the position can only be worked out once
        // the case has opened its own view.
        std::function<QPoint(Quadrixtended*)> onde;
        Qt::Key tecla;
        bool qtdVisivel;
        // Whether the layout is stored is separate from whether a field is hidden: Delete over a
        // heading hides nothing and yet stores.
        bool guarda;
    } casos[] = {
        {"Delete over a Qtd cell", [](Quadrixtended* v) { return celulaDe(v, "Qtd"); }, Qt::Key_Delete, false, true},
        {"Delete over a Regiao heading",
         [](Quadrixtended* v) { return qobject_cast<pivotgrid::PivotGrid*>(v->cubCubo())->rowHeadingRect(0, 1).center(); },
         Qt::Key_Delete, true, true},
        {"Delete beside the cells",
         [](Quadrixtended* v) {
             // Three pixels in from the bottom right corner lies outside the cells as long as the
             // table is smaller than its viewport.
             QWidget* vp = qobject_cast<pivotgrid::PivotGrid*>(v->cubCubo())->viewport();
             return QPoint(vp->width() - 3, vp->height() - 3);
         },
         Qt::Key_Delete, true, false},
        {"another key over a Qtd cell", [](Quadrixtended* v) { return celulaDe(v, "Qtd"); }, Qt::Key_Insert, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The stored layout goes before the dashboard is reopened; otherwise a Qtd field hidden by
        // an earlier case would come back hidden.
        sql(QStringLiteral("DELETE FROM Paineis_Objetos_Config"));
        abrir();
        Quadrixtended* a = visao('A');
        // The expanded field serves as a marker: a store collapses it, so finding it still
        // expanded confirms that none took place.
        a->GetFieldbyName(QStringLiteral("Regiao")).setExpanded(true);
        // The key acts on whatever lies under the mouse, so the pointer has to be moved before the
        // key is pressed.
        QTest::mouseMove(grade(a)->viewport(), c.onde(a));
        QTest::keyClick(grade(a), c.tecla);
        EXPECT_EQ(a->GetFieldbyName(QStringLiteral("Qtd")).Visible(), c.qtdVisivel);
        EXPECT_TRUE(a->GetFieldbyName(QStringLiteral("Valor")).Visible());
        if (c.guarda) {
            // Qtd holds the last layout row. A hidden field keeps its row, area and place, and
            // only its visibility changes, so the row reads "hidden" after Delete over a Qtd cell
            // and "shown" after Delete over a heading.
            EXPECT_EQ(layout(A).last(), QStringLiteral("ID7_Qtd 4D 2 %1 []").arg(c.qtdVisivel ? "shown" : "hidden"));
            EXPECT_FALSE(a->GetFieldbyName(QStringLiteral("Regiao")).Expanded());
        } else {
            EXPECT_EQ(layout(A), QStringList());
            EXPECT_TRUE(a->GetFieldbyName(QStringLiteral("Regiao")).Expanded());
        }
    }
}

// The object menu as a view shows it, in view and in design mode, with the package's markers.
TEST_F(PainelVendasTest, TheViewMenuShowsTheViewItemsTheMarkersAndTheFlagsOfTheView)
{
    // The items in this list must be visible in each case below, whatever the mode; mnu07 is in
    // neither list because it depends on the markers.
    const QStringList mostrados = {
        "mnuTipoObjeto", "mnu03", "mnuAplicarFiltros", "mnuIgnorarFiltros", "mnu04", "mnuRecolher", "mnuExpandir", "mnu05",
        "mnuOcultarTotais", "mnuInverter", "mnu06", "mnuFiltro", "mnuLimparFiltros", "mnuMarcador",
        "mnuConfigurarMarcadores", "mnuNenhumMarcador", "mnu08", "mnuExportar", "mnuImprimir", "mnuExibirGrafico", "mnu09",
        "mnuConverterGrafico", "mnu11", "mnuPropriedades", "mnu12", "mnuExcluir",
    };
    const QStringList ocultos = {
        "mnuTipo", "mnuPaleta", "mnu3D", "mnuGradiente", "mnuLegenda", "mnu13", "mnuInteracao", "mnuNumeroMaximo", "mnu18",
        "mnuLinhaMeta", "mnuExibirGrade", "mnuExibirEtiquetas", "mnu15", "mnuEixoX", "mnuEixoY", "mnu16", "mnuCopiar",
        "mnuExportarGrafico", "mnu17", "mnuPropriedadesGrafico", "mnu20",
    };
    // A chart's menu left its items the other way round.
    for (const QString& nome : mostrados)
        host->Menu(nome)->setVisible(false);
    for (const QString& nome : ocultos)
        host->Menu(nome)->setVisible(true);

    // Writes each marker entry as its text, a star if checked, and its tag: "Meta*#3" is the
    // checked marker with id 3. Element 0 of the control array is left out.
    auto opcoes = [&] {
        QStringList l;
        for (QObject* o : host->Controles().elements(QStringLiteral("mnuOpcaoMarcador"))) {
            auto* item = static_cast<QAction*>(o);
            if (host->Controles().entryOf(o)->index > 0)
                l << item->text() + (item->isChecked() ? QStringLiteral("*") : QString()) + QLatin1Char('#') +
                         host->TagDe(o);
        }
        return l;
    };
    const struct {
        const char* caso;
        bool edicao;
        bool marcadores;
        char visao;
        QStringList opcoes;
    } casos[] = {
        {"view mode without markers", false, false, 'C', {}},
        {"design mode with two markers", true, true, 'B', {"Margem#2", "Meta*#3"}},
        {"view mode, opened again", false, true, 'B', {"Margem#2", "Meta*#3"}},
    };
    // The markers are inserted just before the first case that needs them. The case ahead of it
    // must find the table empty, and the last one must find them without a second insertion.
    bool marcadoresGravados = false;
    // View B gets values that differ from the defaults, marker 3 and hidden totals, so the check
    // marks can only be right if the menu reads the slot of the view that was clicked.
    host->PosicaoInicial(host->IndicePosicaoInicial(B, false)).ID_Marcador = 3;
    host->PosicaoInicial(host->IndicePosicaoInicial(B, false)).Ocultar_Totais = true;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.marcadores && !marcadoresGravados) {
            sql(QStringLiteral("INSERT INTO Marcadores (ID_Marcador, Nome, Medida) VALUES (2, 'Margem', 'Valor'), (3, 'Meta', 'Qtd')"));
            marcadoresGravados = true;
        }
        // The mode is set before the click because the menu is prepared when it opens.
        host->modoEdicao = c.edicao;
        Quadrixtended* v = visao(c.visao);
        clicar(v, Qt::RightButton);
        EXPECT_EQ(host->Controle(), v);
        EXPECT_TRUE(host->mnuObjeto()->isVisible());
        for (const QString& nome : mostrados)
            EXPECT_TRUE(host->Menu(nome)->isVisible()) << nome.toStdString();
        for (const QString& nome : ocultos)
            EXPECT_FALSE(host->Menu(nome)->isVisible()) << nome.toStdString();
        EXPECT_EQ(host->Menu(QStringLiteral("mnu07"))->isVisible(), c.marcadores);
        EXPECT_EQ(opcoes(), c.opcoes);
        // In view mode these two items stay visible but cannot be chosen.
        for (const char* nome : {"mnuPropriedades", "mnuExcluir"})
            EXPECT_EQ(host->Menu(QString::fromLatin1(nome))->isEnabled(), c.edicao) << nome;
        // A view's tag holds its object id, which leads to the slot; the menu's check marks are
        // compared with that slot and not with fixed values.
        const clsObjetos& slot = host->PosicaoInicial(host->IndicePosicaoInicial(host->TagDe(v).toInt(), false));
        EXPECT_EQ(host->Menu(QStringLiteral("mnuAplicarFiltros"))->isChecked(), slot.Aplicar_Filtros);
        EXPECT_EQ(host->Menu(QStringLiteral("mnuIgnorarFiltros"))->isChecked(), slot.Ignorar_Filtros_Externos);
        EXPECT_EQ(host->Menu(QStringLiteral("mnuOcultarTotais"))->isChecked(), slot.Ocultar_Totais);
        EXPECT_EQ(host->Menu(QStringLiteral("mnuTipoObjeto"))->text(), QStringLiteral("Visão multidimensional"));
        host->mnuObjeto()->hide();
    }
    EXPECT_TRUE(caixas().isEmpty());
}

// The keyboard opens the menu of the view that has the focus, beside it: the Menu key, Shift+F10, or
// the context-menu event the system makes of the Menu key. F10 alone and the Menu key with Ctrl do not.
TEST_F(PainelVendasTest, TheMenuKeyAndShiftF10OpenTheFocusedViewsMenu)
{
    // The cases that open the menu use three different views, so a menu opened for the wrong one
    // would be noticed.
    const struct {
        const char* caso;
        char visao;
        std::function<void(QWidget*)> pedir;
        bool abre;
    } casos[] = {
        {"the Menu key", 'B', [](QWidget* w) { QTest::keyClick(w, Qt::Key_Menu); }, true},
        {"Shift+F10", 'A', [](QWidget* w) { QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier); }, true},
        {"the system's context-menu event",
         'C',
         [](QWidget* w) {
             // The event gives the keyboard as its reason, which sets it apart from a right click.
             // It is delivered before sendEvent returns, so it can live on the stack.
             QContextMenuEvent pedido(QContextMenuEvent::Keyboard, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
             QApplication::sendEvent(w, &pedido);
         },
         true},
        {"F10 alone", 'B', [](QWidget* w) { QTest::keyClick(w, Qt::Key_F10); }, false},
        {"Ctrl and the Menu key", 'B', [](QWidget* w) { QTest::keyClick(w, Qt::Key_Menu, Qt::ControlModifier); }, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Clearing the current control keeps the one left by an earlier case from passing the
        // check below.
        host->setControle(nullptr);
        Quadrixtended* v = visao(c.visao);
        pivotgrid::PivotGrid* g = grade(v);
        g->setFocus();
        c.pedir(g);
        EXPECT_EQ(host->mnuObjeto()->isVisible(), c.abre);
        if (!c.abre)
            continue;
        EXPECT_EQ(host->Controle(), v);
        // One item for views and one for charts are enough to tell that the menu was prepared for
        // a view before it appeared.
        EXPECT_TRUE(host->Menu(QStringLiteral("mnuExportar"))->isVisible());
        EXPECT_FALSE(host->Menu(QStringLiteral("mnuExportarGrafico"))->isVisible());
        // The menu lies on the view it belongs to (moved as far as the screen needs).
        const QRect lugar(v->mapToGlobal(QPoint(0, 0)), v->size());
        EXPECT_TRUE(lugar.intersects(host->mnuObjeto()->geometry()));
        host->mnuObjeto()->hide();
    }
}

// A left click on a view without rows and columns says why: no data at all, or filters that leave none.
TEST_F(PainelVendasTest, ALeftClickOnAnEmptyViewTellsAMissingSourceFromAnEmptyFilter)
{
    // Every Regiao item hidden in C (which passes nothing on): the grid's own empty-result error
    // reaches the window once, as text 333, and the grid adds no message of its own.
    for (const char* regiao : {"Norte", "Nordeste", "Sul", "Leste"})
        mostrar(visao('C'), "Regiao", regiao, false);
    // The grid's check, then the window's warning after it; no second one.
    ASSERT_TRUE(testing_support::EsperarAvisos([&] { return !caixas().isEmpty(); }));
    // Only hiding the fourth item leaves the view empty, so the four changes made above must raise
    // a single box.
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::SemResultadosFiltroSelecionado));
    services.requests.clear();

    // A click on a view with data says nothing.
    clicar(visao('A'), Qt::LeftButton);
    EXPECT_TRUE(caixas().isEmpty());

    // Opening the dashboard again restores the empty filter of C without a word.
    QFile::remove(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("8.cub")));
    abrir();
    // Queued events run first, so that a warning raised late by the opening would already be
    // recorded when the list is checked.
    QApplication::processEvents();
    EXPECT_FALSE(visivel(visao('C'), "Regiao", "Sul"));
    EXPECT_TRUE(caixas().isEmpty());
    // D has no data at all and gets text 334. C still carries the restored filter that hides its
    // four regions and gets 333, the same text the grid's own check led to.
    const struct {
        char visao;
        int texto;
    } casos[] = {{'D', 334}, {'C', 333}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.visao);
        clicar(visao(c.visao), Qt::LeftButton);
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(c.texto));
        EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(caixas().first().style, platform::vbExclamation | platform::vbOKOnly);
        // The box from the left click is removed so that the check after the right click sees only
        // what that click raised.
        services.requests.clear();
        // The right button still opens the menu.
        clicar(visao(c.visao), Qt::RightButton);
        EXPECT_TRUE(host->mnuObjeto()->isVisible());
        host->mnuObjeto()->hide();
        EXPECT_TRUE(caixas().isEmpty());
    }
}

TEST_F(PainelVendasTest, ThePrintPreviewIsLandscapeWithTheDashboardNameAndPageNumbers)
{
    struct Caso {
        const char* caso;
        std::function<void(QPrintPreviewDialog&)> executar;
        QStringList caixas;
    };
    int previas = 0;
    // Starts as portrait, so the landscape found at the end can only come from the printing code.
    QPageLayout::Orientation orientacao = QPageLayout::Portrait;
    const Caso casos[] = {
        {"a preview",
         [&](QPrintPreviewDialog& d) {
             ++previas;
             // Declared before the printer and so destroyed after it: the PDF is closed before its
             // folder is removed.
             QTemporaryDir pasta;
             QPrinter impressora(QPrinter::ScreenResolution);
             impressora.setOutputFormat(QPrinter::PdfFormat);
             impressora.setOutputFileName(pasta.filePath(QStringLiteral("previa.pdf")));
             // The runner receives the preview dialog in place of a user. Emitting this signal
             // makes the grid draw its pages on the test's own printer.
             emit d.paintRequested(&impressora);
             // Read after the drawing, since it is the drawing that sets the orientation on the
             // printer it is given.
             orientacao = impressora.pageLayout().orientation();
         },
         {}},
        {"no printer", [](QPrintPreviewDialog&) { throw pivot::PivotError(pivot::PivotError::NoPrinter, QStringLiteral("x")); },
         {modSistema::ObterTexto(Texto::VerifiqueImpressora)}},
        {"another failure", [](QPrintPreviewDialog&) { throw pivot::PivotError(pivot::PivotError::FileAccess, QStringLiteral("x")); },
         {}},
    };
    Quadrixtended* a = visao('A');
    // Of the two failures only the missing printer is told to the user, in one critical box; the
    // file access error ends without a message.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        pivotgrid::PivotGrid::setPreviewRunner(c.executar);
        host->setControle(a);
        host->Menu(QStringLiteral("mnuImprimir"))->trigger();
        // These settings are checked after the throwing previews as well. The value 2 corresponds
        // to the landscape page found on the painted printer below.
        EXPECT_EQ(a->PrinterOrientation(), 2);
        EXPECT_EQ(a->HeaderCaption(), QStringLiteral("Vendas"));
        EXPECT_EQ(a->FooterCaption(), QStringLiteral("Página &P de &PP"));
        // The job, and a PDF printer's file, are named after the dashboard.
        EXPECT_EQ(a->PrinterJobName(), QStringLiteral("Vendas"));
        QStringList textos;
        for (const auto& caixa : caixas()) {
            textos << caixa.text;
            EXPECT_EQ(caixa.title, modSistema::ObterTexto(Texto::Erro));
            EXPECT_EQ(caixa.style, platform::vbCritical | platform::vbOKOnly);
        }
        EXPECT_EQ(textos, c.caixas);
        services.requests.clear();
    }
    // The runner is shared by all grids. It must be reset before this test returns, because the
    // first case refers to local variables that end with it.
    pivotgrid::PivotGrid::setPreviewRunner({});
    EXPECT_EQ(previas, 1);
    EXPECT_EQ(orientacao, QPageLayout::Landscape);
}

// A dashboard named like a path, or like markup, prints under its own name: the job, the preview's title and the
// PDF's title (the document's name while the pages are drawn) carry it as it is, the page header too. Only the file
// the print dialog proposes, after the document's name as the dialog opens, is a plain name any folder takes.
TEST_F(PainelVendasTest, PrintingKeepsTheDashboardsNameAndProposesAPlainFileName)
{
    // The folder belongs to the test and not to the runner, because the PDF is read again after
    // printing has finished.
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("previa.pdf"));
    QString documento;
    QString titulo;
    QString depois;
    pivotgrid::PivotGrid::setPreviewRunner([&](QPrintPreviewDialog& d) {
        // Taken as the dialog opens, this is the name from which the proposed file name is made.
        documento = d.printer()->docName();
        titulo = d.windowTitle();
        QPrinter impressora(QPrinter::ScreenResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        emit d.paintRequested(&impressora);
        // Read after the pages are drawn: the full title holds only during the drawing, and the
        // plain name is back afterwards.
        depois = impressora.docName();
    });
    Quadrixtended* a = visao('A');
    // The slash, angle brackets, quotation marks and colon are characters that file systems may
    // refuse, and the tags would change the text if it were rendered as markup.
    host->caption = QStringLiteral("Vendas 2024/2025 <b style=\"color:red\">Sul</b>");
    host->setControle(a);
    host->Menu(QStringLiteral("mnuImprimir"))->trigger();
    pivotgrid::PivotGrid::setPreviewRunner({});
    // Each of those characters becomes one hyphen and nothing is dropped: "2024/2025" turns into
    // "2024-2025", and the quotation mark and bracket after "red" give two hyphens in a row.
    EXPECT_EQ(documento, QStringLiteral("Vendas 2024-2025 -b style=-color-red--Sul--b-"));
    EXPECT_EQ(depois, documento);
    EXPECT_EQ(titulo, host->caption);
    EXPECT_EQ(a->PrinterJobName(), host->caption);
    EXPECT_EQ(a->HeaderCaption(), host->caption);
    EXPECT_TRUE(caixas().isEmpty());

    QProcess pdfinfo;
    pdfinfo.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf});
    // Also fails if the program could not be started, so a machine without the tool stops here
    // with the hint instead of comparing an empty title.
    ASSERT_TRUE(pdfinfo.waitForFinished(60000)) << "pdfinfo (poppler-utils, scripts/deps.sh test)";
    // Stays empty if no title line is found, which makes the comparison below fail. The value is
    // what follows the six characters of "Title:", without its padding.
    QString tituloPdf;
    for (const QString& linha : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (linha.startsWith(QStringLiteral("Title:")))
            tituloPdf = linha.mid(6).trimmed();
    EXPECT_EQ(tituloPdf, host->caption);
}

} // namespace
} // namespace views_test

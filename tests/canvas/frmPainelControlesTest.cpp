/*
 * Exercises one dashboard window from outside, through its accessors and through mouse events sent
 * straight to it. The fixture builds a new window for each test after setting the scale and the
 * language, two globals that its places and texts depend on. That window starts hidden and not
 * marked as loaded, so a test that needs resizing, focus or the loaded state brings it about
 * itself. Designed places are given in twips while Qt works in pixels, with 15 twips to the pixel
 * throughout. The one test that needs a repository opens it and closes it again.
 */
#include "canvas/PictureControl.h"
#include "canvas/RepositorioTeste.h"
#include "canvas/frmPainel.h"
#include "charts/chartcontrol/ChartControl.h"
#include "common/FakeDashboardHost.h"
#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "repository/clsFonte_Dados.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

namespace {

using platform::TwipsPerPixel;

// A dashboard window straight after its load, at 15 twips per pixel.
class DashboardContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window is built, because twips() and the expected places count on 15
        // whatever the density of the real screen.
        TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        janela = new frmPainel();
    }
    void TearDown() override
    {
        // A QPointer does not own its window, so the window is deleted by hand. Events still
        // queued are then processed before the language and the scale are put back for the next
        // test.
        delete janela.data();
        QApplication::processEvents();
        modSistema::Idioma = 1;
        TwipsPerPixel::setOverride(0);
    }

    // The control's place in twips of the window.
    static QRect twips(const QWidget* w)
    {
        // The way back from pixels is exact only for twips that divide by 15: 2175 / 15 = 145
        // pixels, and 145 * 15 = 2175 again. A designed width of 2180 would not survive the round
        // trip, so new expected places should be multiples of 15.
        return QRect(w->x() * 15, w->y() * 15, w->width() * 15, w->height() * 15);
    }

    // Takes a point in window pixels and sends only the release, which is enough to bring up the
    // canvas menu. sendEvent returns after the window has handled the event, so the menu can be
    // hidden at once and does not stay open over the next click.
    void clicarDireito(const QPoint& ponto)
    {
        QMouseEvent solto(QEvent::MouseButtonRelease, QPointF(ponto), janela->mapToGlobal(QPointF(ponto)), Qt::RightButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(janela, &solto);
        janela->mnuPainel()->hide();
    }

    // Constructed with the fixture object, so it is in place before SetUp builds the window and
    // outlives the window deleted in TearDown.
    platform::ScriptedServices services;
    QPointer<frmPainel> janela;
};

TEST_F(DashboardContainerTest, TemplatesAreHiddenUntaggedAndPlacedAsDesigned)
{
    const struct {
        QString matriz;
        QRect lugar;
    } casos[] = {
        {QStringLiteral("cubCubo"), {240, 240, 2175, 1575}},
        {QStringLiteral("crtGrafico"), {240, 2040, 2175, 1575}},
        {QStringLiteral("picImagem"), {240, 4440, 1845, 1005}},
        {QStringLiteral("shpForma"), {840, 6000, 975, 975}},
        {QStringLiteral("lblTexto"), {240, 3840, 885, 480}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.matriz.toStdString());
        QWidget* modelo = janela->Elemento(c.matriz, 0);
        ASSERT_NE(modelo, nullptr);
        EXPECT_TRUE(modelo->isHidden());
        EXPECT_TRUE(janela->TagDe(modelo).isEmpty());
        EXPECT_EQ(twips(modelo), c.lugar);
        // Index 0 is the template; a new window has no copies yet, and asking for one answers null
        // instead of raising an error.
        EXPECT_EQ(janela->Elemento(c.matriz, 1), nullptr);
    }
    // The link text sizes itself to its caption from its designed corner.
    EXPECT_EQ(twips(janela->lblTextoLigacao(0)).topLeft(), QPoint(2280, 4440));
    EXPECT_EQ(janela->lblTextoLigacao(0)->size(), janela->lblTextoLigacao(0)->sizeHint());
    EXPECT_TRUE(janela->lblTextoLigacao(0)->font().underline());

    // Eight hidden handles of 5 x 5 pixels, element 0 first.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(janela->picHandle(i), nullptr);
        EXPECT_TRUE(janela->picHandle(i)->isHidden());
        EXPECT_EQ(janela->picHandle(i)->size(), QSize(5, 5));
    }
    // The handles end at index 7. An index past the end gives null here, unlike Menu(), which
    // throws for a name it does not know.
    EXPECT_EQ(janela->picHandle(8), nullptr);
    EXPECT_EQ(janela->tmrPopUpMenu()->interval(), 200);
    EXPECT_FALSE(janela->tmrPopUpMenu()->isActive());
    EXPECT_TRUE(janela->picGrafico()->isHidden());
    EXPECT_EQ(janela->HScroll1()->singleStep(), 500);
    EXPECT_EQ(janela->VScroll1()->pageStep(), 500);
    EXPECT_EQ(janela->HScroll1()->maximum(), std::numeric_limits<int>::max());
    EXPECT_TRUE(janela->EmModoEdicao());
    EXPECT_EQ(janela->Caption(), QString());
    EXPECT_EQ(janela->BackColor(), 0xFFFFFF);

    // Controls are listed once each; the templates stand before the handles loaded at window load.
    const ControlRegistry& controles = janela->Controles();
    EXPECT_LT(controles.indexOf(janela->lblTexto(0)), controles.indexOf(janela->picHandle(1)));
    EXPECT_LT(controles.indexOf(janela->picHandle(1)), controles.indexOf(janela->picHandle(7)));
    // Menu actions stand in the same registry as the widgets and are told apart by the menu flag,
    // so code that walks the registry meets both kinds.
    EXPECT_GE(controles.indexOf(janela->Menu(QStringLiteral("mnuExcluir"))), 0);
    EXPECT_TRUE(controles.at(controles.indexOf(janela->Menu(QStringLiteral("mnuExcluir")))).menu);
}

TEST_F(DashboardContainerTest, LanguageTextsReachEveryMenuItemAndBothTextTemplates)
{
    const struct {
        int idioma;
        QString item;
        QString legenda;
    } casos[] = {
        {1, QStringLiteral("mnuModoEdicao"), QStringLiteral("Modo de edição")},
        {1, QStringLiteral("mnuPaleta10"), QStringLiteral("Paleta 10")},
        {1, QStringLiteral("mnuNumeroMaximo"), QStringLiteral("Número máximo de itens...")},
        {1, QStringLiteral("mnuExibirLinhasY"), QStringLiteral("Exibir linhas")},
        {1, QStringLiteral("mnuPropriedadesGrafico"), QStringLiteral("Propriedades...")},
        {1, QStringLiteral("mnu3D"), QStringLiteral("3D")},
        {2, QStringLiteral("mnuModoEdicao"), QStringLiteral("Design mode")},
        {2, QStringLiteral("mnuPaleta3"), QStringLiteral("Palette 3")},
        {2, QStringLiteral("mnuDispersao"), QStringLiteral("Scatter")},
        {2, QStringLiteral("mnuExcluir"), QStringLiteral("Delete")},
        {2, QStringLiteral("mnu3D"), QStringLiteral("3D")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item.toStdString());
        // The language has to be chosen before the window is constructed, because the captions are
        // filled in while it is built. The two label checks below read ObterTexto under the same
        // language, so they follow the text table instead of repeating its wording.
        modSistema::Idioma = c.idioma;
        frmPainel outra;
        ASSERT_NE(outra.Menu(c.item), nullptr);
        EXPECT_EQ(outra.Menu(c.item)->text(), c.legenda);
        EXPECT_EQ(outra.lblTexto(0)->text(), modSistema::ObterTexto(Texto::TextoPadraoCaixaTexto));
        EXPECT_EQ(outra.lblTextoLigacao(0)->text(), modSistema::ObterTexto(Texto::TextoPadraoLigacao));
    }
    // Every named item with a number has its text; the kind caption is set per object later.
    modSistema::Idioma = 1;
    // The count keeps the loop from passing when it finds nothing to check.
    int comTexto = 0;
    for (int i = 0; i < janela->Controles().count(); ++i) {
        const ControlRegistry::Entry& e = janela->Controles().at(i);
        auto* acao = qobject_cast<QAction*>(e.object.data());
        // Without a text number: the two menus, the kind caption, "3D", separators and templates.
        static const QStringList semNumero = {QStringLiteral("mnuPainel"), QStringLiteral("mnuObjeto"),
                                              QStringLiteral("mnuTipoObjeto"), QStringLiteral("mnu3D")};
        // Widgets drop out because the cast to QAction gives null. Index 0 marks the template of a
        // control array, such as mnuOpcaoBases(0), while an item outside an array has index -1 and
        // stays in.
        if (!acao || acao->isSeparator() || e.index == 0 || semNumero.contains(e.name))
            continue;
        EXPECT_FALSE(acao->text().isEmpty()) << e.name.toStdString();
        ++comTexto;
    }
    // An exact count, so adding or removing a menu item that has a numbered text means changing
    // this figure too.
    EXPECT_EQ(comTexto, 66);
    EXPECT_FALSE(janela->Menu(QStringLiteral("mnuTipoObjeto"))->isEnabled());
    EXPECT_EQ(janela->mnuObjeto()->defaultAction(), janela->Menu(QStringLiteral("mnuTipoObjeto")));
    EXPECT_EQ(janela->mnuPainel()->defaultAction(), janela->mnuModoEdicao());
    EXPECT_TRUE(janela->Menu(QStringLiteral("mnuGradiente"))->isChecked());
    // The template of the data source items has to stay hidden, or the menu would show an entry
    // that stands for no source.
    EXPECT_FALSE(janela->Menu(QStringLiteral("mnuOpcaoBases(0)"))->isVisible());
}

// The test host of the controllers builds the window's two menus: every item the window has, in the same menu, of
// the same kind and caption, and any other name refused by both alike, so that a misspelt item fails a test on the
// test host as it fails the window.
TEST_F(DashboardContainerTest, TheTestHostHasTheWindowsMenuItemsAndRefusesAnyOtherAlike)
{
    FakeDashboardHost host;
    // Flattens each menu entry into one line of text in registry order. Comparing two such lists
    // then checks names, indexes, parent menus, kinds, captions and order in one step, and a
    // mismatch prints readable lines.
    const auto itens = [](const IDashboardHost& h) {
        QStringList lista;
        const ControlRegistry& controles = h.Controles();
        for (int i = 0; i < controles.count(); ++i) {
            const ControlRegistry::Entry& e = controles.at(i);
            if (!e.menu)
                continue;
            // An array element is reached only with its index in the name: the bare mnuOpcaoBases
            // is refused, as the list of bad names below shows, so "(0)" is added for index 0.
            const QAction* acao = h.Menu(e.index == 0 ? e.name + QStringLiteral("(0)") : e.name);
            const QObjectList menus = acao->associatedObjects();
            lista << QStringLiteral("%1(%2) in %3: checkable %4, separator %5, submenu %6, \"%7\"")
                         .arg(e.name)
                         .arg(e.index)
                         .arg(menus.isEmpty() ? QString() : menus.first()->objectName())
                         .arg(int(acao->isCheckable()))
                         .arg(int(acao->isSeparator()))
                         .arg(int(acao->menu() != nullptr))
                         .arg(acao->text());
        }
        return lista;
    };
    const QStringList daJanela = itens(*janela);
    // One known line is checked first, since two empty lists would also compare equal. The -1 is
    // the index of an item that belongs to no array.
    EXPECT_TRUE(daJanela.contains(QStringLiteral("mnuPaleta3(-1) in mnuPaleta: checkable 1, separator 0, submenu 0, "
                                                 "\"Paleta 3\"")))
        << daJanela.join(u'\n').toStdString();
    EXPECT_EQ(itens(host), daJanela);

    const IDashboardHost* hosts[] = {janela.data(), &host};
    for (const IDashboardHost* h : hosts) {
        // In turn: a misspelling, a wrong case, an array name without its index, an element not
        // loaded yet and an empty name. Lookup is therefore exact and case-sensitive.
        for (const char* nome : {"mnuExcluirr", "mnuexcluir", "mnuOpcaoBases", "mnuOpcaoBases(1)", ""}) {
            SCOPED_TRACE(std::string(h == &host ? "test host, " : "window, ") + nome);
            try {
                // Must throw. If it returns, ADD_FAILURE records that and the loop still tries the
                // remaining names.
                h->Menu(QString::fromLatin1(nome));
                ADD_FAILURE() << "an item the window does not have was found";
            } catch (const platform::RuntimeError& erro) {
                EXPECT_EQ(erro.number(), 730);
                EXPECT_EQ(erro.description(), QStringLiteral("Control '%1' not found").arg(QString::fromLatin1(nome)));
            }
        }
    }
}

TEST_F(DashboardContainerTest, ClicksOnTheBareCanvasFocusTheVerticalBarWhenItShows)
{
    janela->resize(800, 600);
    janela->show();
    janela->activateWindow();
    // focusWidget() reports focus only within the active window, and activateWindow() is merely a
    // request to the window system, so the window is also made active directly.
    QApplication::setActiveWindow(janela);
    auto clicar = [this](bool duplo) {
        const QPointF ponto(200, 200);
        QMouseEvent evento(duplo ? QEvent::MouseButtonDblClick : QEvent::MouseButtonRelease, ponto,
                           janela->mapToGlobal(ponto), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(janela, &evento);
    };
    for (bool duplo : {false, true}) {
        SCOPED_TRACE(duplo);
        // Hiding the bar and clearing its focus gives the double-click pass the same start as the
        // single click; otherwise the focus won in the first pass could carry over.
        janela->VScroll1()->hide();
        janela->VScroll1()->clearFocus();
        clicar(duplo);
        EXPECT_EQ(QApplication::focusWidget(), janela.data());
        janela->VScroll1()->show();
        clicar(duplo);
        EXPECT_EQ(QApplication::focusWidget(), janela->VScroll1());
    }
}

TEST_F(DashboardContainerTest, ActivatingAWindowStillLoadingLeavesTheQuickFiltersAlone)
{
    frmFiltrosRapidos* filtros = frmFiltrosRapidos::Instancia();
    // The quick filters window is a shared instance, so a window left in it by an earlier test is
    // cleared before the first activation.
    filtros->FormularioPainel = nullptr;
    janela->Form_Activate();
    EXPECT_EQ(filtros->FormularioPainel, nullptr);
    janela->setCarregado(true);
    janela->Form_Activate();
    EXPECT_EQ(filtros->FormularioPainel, janela.data());
}

TEST_F(DashboardContainerTest, RegistrySlotsAreAppendedRetiredAndNeverReused)
{
    // Slot 0 exists from the start with ID 0 and is not handed out, which is why the first new
    // slot below is 1.
    EXPECT_EQ(janela->PosicaoInicialLimite(), 0);
    EXPECT_EQ(janela->PosicaoInicial(0).ID, 0);

    // An id without a slot gets a new one, and again while its ID is not yet written.
    EXPECT_EQ(janela->IndicePosicaoInicial(7, false), 1);
    EXPECT_EQ(janela->IndicePosicaoInicial(7, false), 2);
    janela->PosicaoInicial(1).ID = 7;
    janela->PosicaoInicial(1).Ignorar_Filtros_Externos = true;
    EXPECT_EQ(janela->IndicePosicaoInicial(7, false), 1);
    EXPECT_TRUE(janela->IgnorarFiltrosExternos(1));
    EXPECT_FALSE(janela->IgnorarFiltrosExternos(2));

    // Retiring answers 0 found or not and never enlarges the registry.
    const struct {
        qint32 id;
        int limite;
    } apagar[] = {{7, 2}, {7, 2}, {99, 2}};
    // The first round clears the ID of slot 1. The second finds no 7 any more and the third never
    // had a 99, yet with the flag set neither appends a slot, so the limit stays at 2.
    for (const auto& a : apagar) {
        EXPECT_EQ(janela->IndicePosicaoInicial(a.id, true), 0);
        EXPECT_EQ(janela->PosicaoInicialLimite(), a.limite);
    }
    EXPECT_EQ(janela->PosicaoInicial(1).ID, 0);
    // The retired slot stays; the same id now gets a new slot at the end.
    janela->PosicaoInicial(2).ID = 8;
    EXPECT_EQ(janela->IndicePosicaoInicial(7, false), 3);
    EXPECT_EQ(janela->IndicePosicaoInicial(8, false), 2);

    // Slots 0 to 3 exist by now, so -1 and 4 are the nearest indexes outside on either side.
    for (int fora : {-1, 4}) {
        try {
            janela->PosicaoInicial(fora);
            ADD_FAILURE() << "slot " << fora;
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
}

TEST_F(DashboardContainerTest, ResizeLaysTheBarsAlongTheEdgesAndStopsWhenTheWindowIsTooSmall)
{
    const int espessura = 17; // 255 twips
    // Shown first because Qt holds back the resize event of a hidden widget until it is shown, and
    // the bars are laid out in answer to that event.
    janela->show();
    janela->resize(800, 600);
    EXPECT_EQ(janela->HScroll1()->geometry(), QRect(0, 600 - espessura, 800 - espessura, espessura));
    EXPECT_EQ(janela->VScroll1()->geometry(), QRect(800 - espessura, 0, espessura, 600 - espessura));

    // Narrower than a bar: the bars move to the edges, the width that would be negative stops the rest.
    janela->resize(10, 300);
    EXPECT_EQ(janela->HScroll1()->geometry(), QRect(0, 300 - espessura, 800 - espessura, espessura));
    EXPECT_EQ(janela->VScroll1()->geometry(), QRect(10 - espessura, 0, espessura, 600 - espessura));

    // Lower than a bar: the horizontal bar takes the width, the vertical bar keeps its height.
    janela->resize(400, 10);
    EXPECT_EQ(janela->HScroll1()->geometry(), QRect(0, 10 - espessura, 400 - espessura, espessura));
    EXPECT_EQ(janela->VScroll1()->geometry(), QRect(400 - espessura, 0, espessura, 600 - espessura));
}

TEST_F(DashboardContainerTest, RightClickOnTheCanvasListsTheDataSourcesAfresh)
{
    canvas_test::abrirRepositorioVazio();
    janela->resize(800, 600);
    janela->show();

    clicarDireito(QPoint(20, 30));
    // The click point is kept in twips: 20 * 15 = 300 and 30 * 15 = 450.
    EXPECT_EQ(janela->PontoCliqueX(), 300);
    EXPECT_EQ(janela->PontoCliqueY(), 450);
    EXPECT_FALSE(janela->Menu(QStringLiteral("mnu02"))->isVisible());
    // An upper bound of 0 means that only the template is there; the reserved source gets no item,
    // and with nothing to list mnu02 is hidden as well.
    EXPECT_EQ(janela->Controles().upperBound(QStringLiteral("mnuOpcaoBases")), 0);

    auto& fontes = clsFonte_Dados::instance();
    for (const char* nome : {"Vendas", "Estoque"}) {
        fontes.Nome = QString::fromLatin1(nome);
        ASSERT_TRUE(fontes.Incluir());
    }
    // Twice: the items are rebuilt, not added again.
    for (int vez = 0; vez < 2; ++vez) {
        clicarDireito(QPoint(40, 10));
        EXPECT_TRUE(janela->Menu(QStringLiteral("mnu02"))->isVisible());
        const QList<QObject*> itens = janela->Controles().elements(QStringLiteral("mnuOpcaoBases"));
        // The template at index 0 plus one item for each of the two sources. A second click that
        // added instead of rebuilding would give 5.
        ASSERT_EQ(itens.size(), 3);
        // Vendas was stored first and has the lower id, yet Estoque comes first, so the place in
        // the menu says nothing about the id; the tag carries it.
        EXPECT_EQ(static_cast<QAction*>(itens[1])->text(), QStringLiteral("Estoque"));
        EXPECT_EQ(static_cast<QAction*>(itens[2])->text(), QStringLiteral("Vendas"));
        EXPECT_TRUE(static_cast<QAction*>(itens[1])->isVisible());
        // Ids 2 and 3: row 1 of the template is the reserved source.
        EXPECT_EQ(janela->TagDe(itens[1]), QStringLiteral("3"));
        EXPECT_EQ(janela->TagDe(itens[2]), QStringLiteral("2"));
    }
    EXPECT_EQ(janela->PontoCliqueX(), 600);
    // A menu item whose tag holds an id is no object of the dashboard.
    EXPECT_EQ(janela->IndiceGeral(2), -1);
    EXPECT_EQ(janela->IndiceGeral(0), -1);
    // The fixture's TearDown does not close the connection, so the test that opened it does.
    modADO::Fecha_Conexao_ADO();
}

} // namespace

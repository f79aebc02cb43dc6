#include "canvas/DesignFixture.h"

#include "canvas/DesignController.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/CollapsiblePane.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

using canvas_test::Lugar;
using platform::TwipsPerPixel;

class ScrollAndPictureTest : public canvas_test::DesignFixture {
protected:
    void TearDown() override
    {
        delete janela.data();
        delete principal.data();
        modSistema::LinhaComando.clear();
        DesignFixture::TearDown();
    }

    // The main window, with the command line counted as handled so it shows no start page.
    void abrirPrincipal()
    {
        modSistema::LinhaComando = QStringLiteral("%1");
        principal = new frmPrincipal();
        principal->show();
        QApplication::processEvents();
    }

    void girarRoda(QWidget* alvo, int distancia)
    {
        const QPointF ponto(5, 5);
        QWheelEvent evento(ponto, alvo->mapToGlobal(ponto), QPoint(), QPoint(0, distancia), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
        QApplication::sendEvent(alvo, &evento);
    }

    QPointer<frmPrincipal> principal;
};

TEST_F(ScrollAndPictureTest, EachBarPlacesTheVisibleObjectsAtTheirOriginLessItsValueAndStoresIt)
{
    // 20 twips a pixel: every place below is a whole pixel.
    TwipsPerPixel::setOverride(20);
    const qint32 forma = incluir({QStringLiteral("shpForma"), {300, 400, 1000, 1000}});
    const qint32 oculto = incluir({QStringLiteral("lblTexto"), {300, 400, 1000, 400}, {}, false, false});
    abrir(QPoint(16, 16));
    QWidget* visivel = objeto(forma);
    QWidget* escondido = objeto(oculto);

    const struct {
        const char* coluna;
        bool horizontal;
        int origem;
    } barras[] = {{"Barra_Horizontal", true, 300}, {"Barra_Vertical", false, 400}};
    for (const auto& b : barras) {
        SCOPED_TRACE(b.coluna);
        QScrollBar* barra = b.horizontal ? janela->HScroll1() : janela->VScroll1();
        // The object's place on the bar's axis, in twips.
        auto lugarDe = [&](const QWidget* w) { return (b.horizontal ? w->x() : w->y()) * 20; };
        EXPECT_FALSE(barra->hasTracking());
        EXPECT_EQ(barra->singleStep(), 500);

        barra->setValue(500);
        EXPECT_EQ(lugarDe(visivel), b.origem - 500);
        EXPECT_EQ(lugarDe(escondido), b.origem);
        EXPECT_EQ(painel(b.coluna).toInt(), 500);

        // A selected object loses its handles, not its selection.
        selecionar(visivel);
        ASSERT_TRUE(janela->picHandle(0)->isVisible());
        barra->setValue(700);
        EXPECT_TRUE(janela->picHandle(0)->isHidden());
        EXPECT_EQ(desenho().ControleSelecionado(), visivel);
        EXPECT_EQ(lugarDe(visivel), b.origem - 700);
        EXPECT_EQ(painel(b.coluna).toInt(), 700);

        // The same value again is no change: nothing moves and nothing is written.
        modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET %1 = 777").arg(QLatin1String(b.coluna)));
        visivel->move(33, 33);
        barra->setValue(700);
        EXPECT_EQ(visivel->pos(), QPoint(33, 33));
        EXPECT_EQ(painel(b.coluna).toInt(), 777);
        barra->setValue(0);
        EXPECT_EQ(lugarDe(visivel), b.origem);
    }
    // With the bar at 500 an object stored at 300 sits at -200, partly outside the window.
    janela->HScroll1()->setValue(500);
    EXPECT_EQ(visivel->x() * 20, -200);
}

TEST_F(ScrollAndPictureTest, TheRangeIsTheDashboardsExtentAtOpenAndHoldsValuesBeyondSixteenBits)
{
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Barra_Horizontal = 40000, Exibir_Barras = 1"));
    const qint32 forma = incluir({QStringLiteral("shpForma"), {100000, 1500, 1500, 1500}});
    abrirPrincipal();
    principal->resize(3300, 900);
    QApplication::processEvents();
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
    const auto abertos = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(abertos.size(), 1);
    janela = static_cast<frmPainel*>(abertos.first());
    ASSERT_GE(janela->width(), 3000);

    // The object sits at its unscrolled place less the value (the slot holds it as loaded, in whole pixels).
    const qint32 origem = janela->PosicaoInicial(janela->IndicePosicaoInicial(forma, false)).X_Inicial;
    EXPECT_NEAR(origem, 100000, 7);
    // The bars end where the object comes clear of the other bar.
    const int largura = (janela->width() - janela->VScroll1()->width()) * 15;
    EXPECT_EQ(janela->HScroll1()->maximum(), origem + 1500 - largura);
    EXPECT_EQ(janela->HScroll1()->value(), 40000);
    EXPECT_EQ(painel("Barra_Horizontal").toInt(), 40000);
    EXPECT_EQ(objeto(forma)->x(), TwipsPerPixel::toPixelsX(origem - 40000));
    janela->HScroll1()->setValue(30000);
    EXPECT_EQ(objeto(forma)->x(), TwipsPerPixel::toPixelsX(origem - 30000));
    janela->HScroll1()->setValue(90000);
    EXPECT_EQ(janela->HScroll1()->value(), janela->HScroll1()->maximum());
    EXPECT_EQ(painel("Barra_Horizontal").toInt(), janela->HScroll1()->value());
    EXPECT_TRUE(janela->rect().intersects(objeto(forma)->geometry()));
}

// A stored value past the dashboard's end comes back to it when the dashboard opens.
TEST_F(ScrollAndPictureTest, AStoredValuePastTheDashboardComesBackToItsEnd)
{
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Barra_Horizontal = 30000, Barra_Vertical = 30000, Exibir_Barras = 0"));
    const qint32 forma = incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    abrirPrincipal();
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
    janela = static_cast<frmPainel*>(shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")).value(0));
    ASSERT_NE(janela, nullptr);
    for (QScrollBar* barra : {janela->HScroll1(), janela->VScroll1()}) {
        EXPECT_EQ(barra->maximum(), 0);
        EXPECT_EQ(barra->value(), 0);
        EXPECT_TRUE(barra->isHidden());
    }
    EXPECT_EQ(objeto(forma)->pos(), QPoint(100, 100));
    EXPECT_EQ(painel("Barra_Horizontal").toInt(), 0);
    EXPECT_EQ(painel("Barra_Vertical").toInt(), 0);
}

// Both bars measured together: a bar shows when wanted or when the objects reach past the room the
// other bar leaves, its range is how far they reach past that room, and its page is that room.
TEST(MedirBarrasTest, EachBarShowsWhenWantedOrNeededAndReachesTheFarthestObject)
{
    using Barras = DesignController::Barras;
    const QSize area(12000, 9000);
    const QSize espessura(255, 240);
    const struct {
        const char* caso;
        QPoint fim;
        bool sempre;
        Barras barras;
    } casos[] = {
        {"fits", {9000, 6000}, false, {{0, false, 12000}, {0, false, 9000}}},
        {"fits, always wanted", {9000, 6000}, true, {{0, true, 11745}, {0, true, 8760}}},
        {"fits exactly", {12000, 9000}, false, {{0, false, 12000}, {0, false, 9000}}},
        {"a little past the right edge", {12500, 6000}, false, {{500, true, 12000}, {0, false, 8760}}},
        {"past the right edge, the horizontal bar pushes the bottom past", {12500, 8900}, false,
         {{755, true, 11745}, {140, true, 8760}}},
        {"beyond twice the area", {40000, 6000}, false, {{28000, true, 12000}, {0, false, 8760}}},
        {"past both edges", {40000, 40000}, false, {{28255, true, 11745}, {31240, true, 8760}}},
        {"always wanted, past both edges", {40000, 40000}, true, {{28255, true, 11745}, {31240, true, 8760}}},
        {"no object", {0, 0}, false, {{0, false, 12000}, {0, false, 9000}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(DesignController::MedirBarras(c.fim, area, espessura, c.sempre), c.barras);
    }
}

// Shrinking the window, scrolling to the end and enlarging it again: the range follows the window,
// the bar goes when the dashboard fits and the dashboard comes back into view.
TEST_F(ScrollAndPictureTest, TheRangeFollowsTheWindowWhateverItsSizeWasBefore)
{
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Exibir_Barras = 0"));
    const qint32 forma = incluir({QStringLiteral("shpForma"), {9000, 1500, 3000, 1500}});
    abrir(QPoint(3, 43), QSize(1000, 500));
    janela->setCarregado(true);
    desenho().AjustarBarras();
    const auto mudar = [&](int largura) {
        janela->resize(largura, 500);
        QApplication::processEvents();
    };
    QScrollBar* barra = janela->HScroll1();
    EXPECT_TRUE(barra->isHidden());
    EXPECT_EQ(barra->maximum(), 0);

    mudar(300);
    ASSERT_TRUE(barra->isVisible());
    EXPECT_TRUE(janela->VScroll1()->isHidden());
    EXPECT_EQ(barra->maximum(), 12000 - 300 * 15);
    barra->setValue(barra->maximum());
    EXPECT_TRUE(janela->rect().contains(objeto(forma)->geometry()));

    mudar(1000);
    EXPECT_TRUE(barra->isHidden());
    EXPECT_EQ(barra->maximum(), 0);
    EXPECT_EQ(barra->value(), 0);
    EXPECT_EQ(objeto(forma)->x(), 600);
    EXPECT_EQ(painel("Barra_Horizontal").toInt(), 0);
    // The wheel has nothing more to scroll.
    janela->VScroll1()->setValue(5000);
    EXPECT_EQ(janela->VScroll1()->value(), 0);

    // Half enlarged: the range is what still lies past the window.
    mudar(700);
    EXPECT_TRUE(barra->isVisible());
    EXPECT_EQ(barra->maximum(), 12000 - 700 * 15);
    barra->setValue(barra->maximum());
    EXPECT_EQ(objeto(forma)->geometry().right(), 699);
}

// Each bar's thumb is the share of the dashboard in view, whatever the window's size, and a click in the track
// beside it moves a window's length, up to the dashboard's end.
TEST_F(ScrollAndPictureTest, TheThumbIsTheShareInViewAndAClickBesideItMovesAPage)
{
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Exibir_Barras = 0"));
    // 12000 twips wide at 15 a pixel: 800 pixels, twice or four times the window.
    incluir({QStringLiteral("shpForma"), {9000, 1500, 3000, 1500}});
    abrir(QPoint(3, 43), QSize(400, 300));
    janela->setCarregado(true);
    desenho().AjustarBarras();
    QScrollBar* barra = janela->HScroll1();
    const auto polegar = [&] {
        QStyleOptionSlider opcao;
        opcao.initFrom(barra);
        opcao.orientation = Qt::Horizontal;
        opcao.minimum = barra->minimum();
        opcao.maximum = barra->maximum();
        opcao.pageStep = barra->pageStep();
        opcao.singleStep = barra->singleStep();
        opcao.sliderPosition = barra->sliderPosition();
        opcao.sliderValue = barra->value();
        opcao.subControls = QStyle::SC_All;
        const QRect trilho = barra->style()->subControlRect(QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarGroove, barra);
        const QRect corpo = barra->style()->subControlRect(QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarSlider, barra);
        return std::pair{double(corpo.width()) / trilho.width(), corpo};
    };
    for (const int largura : {400, 200}) {
        SCOPED_TRACE(largura);
        janela->resize(largura, 300);
        QApplication::processEvents();
        ASSERT_TRUE(barra->isVisible());
        barra->setValue(0);
        const int sala = largura * 15;
        EXPECT_EQ(barra->pageStep(), sala);
        EXPECT_EQ(barra->maximum(), 12000 - sala);
        EXPECT_NEAR(polegar().first, double(sala) / 12000, 0.05);

        // A click in the track right of the thumb.
        for (const int esperado : {sala, std::min(2 * sala, barra->maximum())}) {
            const QPoint ponto(std::min(barra->width() - 20, polegar().second.right() + 6), barra->height() / 2);
            QMouseEvent aperta(QEvent::MouseButtonPress, ponto, barra->mapToGlobal(ponto), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(barra, &aperta);
            QMouseEvent solta(QEvent::MouseButtonRelease, ponto, barra->mapToGlobal(ponto), Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(barra, &solta);
            EXPECT_EQ(barra->value(), esperado);
            EXPECT_EQ(painel("Barra_Horizontal").toInt(), esperado);
        }
    }
}

// Whatever the stored choice, a bar shows while the dashboard reaches past the window in its direction,
// and at its end the farthest object is in view; a dashboard that fits shows none.
TEST_F(ScrollAndPictureTest, ADashboardLargerThanTheWindowGetsBarsThatReachItsFarthestObject)
{
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Exibir_Barras = 0"));
    abrirPrincipal();
    principal->resize(1000, 700);
    QApplication::processEvents();
    const struct {
        const char* caso;
        Lugar lugar;
        bool horizontal, vertical;
    } casos[] = {
        {"fits", {1500, 1500, 1500, 1500}, false, false},
        {"past the right edge, beyond twice the window", {60000, 1500, 3000, 1500}, true, false},
        {"past the bottom edge", {1500, 30000, 1500, 3000}, false, true},
        {"past both", {40000, 40000, 1500, 1500}, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis_Objetos"));
        const qint32 forma = incluir({QStringLiteral("shpForma"), c.lugar});
        ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
        const auto abertos = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
        ASSERT_EQ(abertos.size(), 1);
        janela = static_cast<frmPainel*>(abertos.first());
        QApplication::processEvents();
        EXPECT_FALSE(janela->mnuExibirBarras()->isChecked());
        EXPECT_EQ(janela->HScroll1()->isVisible(), c.horizontal);
        EXPECT_EQ(janela->VScroll1()->isVisible(), c.vertical);
        // While both bars show, the square between them is painted, above whatever lies beneath.
        const QWidget* canto = janela->findChild<QWidget*>(QStringLiteral("cantoBarras"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(canto, nullptr);
        EXPECT_EQ(canto->isVisible(), c.horizontal && c.vertical);
        if (c.horizontal && c.vertical) {
            const QRect quadrado(janela->VScroll1()->x(), janela->HScroll1()->y(), janela->VScroll1()->width(),
                                 janela->HScroll1()->height());
            EXPECT_EQ(canto->geometry(), quadrado);
            EXPECT_EQ(janela->childAt(quadrado.center()), canto);
        }
        // Each bar shown at its end.
        for (QScrollBar* barra : {janela->HScroll1(), janela->VScroll1()})
            barra->setValue(barra->isVisible() ? barra->maximum() : 0);
        QRect area = janela->rect();
        if (janela->VScroll1()->isVisible())
            area.setRight(janela->VScroll1()->x() - 1);
        if (janela->HScroll1()->isVisible())
            area.setBottom(janela->HScroll1()->y() - 1);
        EXPECT_TRUE(area.contains(objeto(forma)->geometry()));
        // Switched off, a bar the dashboard needs stays.
        janela->Menu(QStringLiteral("mnuExibirBarras"))->trigger();
        janela->Menu(QStringLiteral("mnuExibirBarras"))->trigger();
        EXPECT_EQ(janela->HScroll1()->isVisible(), c.horizontal);
        EXPECT_EQ(janela->VScroll1()->isVisible(), c.vertical);
        QPointer<QWidget> sub = janela->parentWidget();
        sub->close();
        delete sub.data();
        QApplication::processEvents();
    }
}

TEST_F(ScrollAndPictureTest, EachWholeWheelNotchScrollsOneThousandTwipsWithTheBarsShownOrHidden)
{
    const qint32 forma = incluir({QStringLiteral("shpForma"), {1500, 3000, 1500, 1500}});
    abrir();
    QApplication::setActiveWindow(janela);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), janela.data());
    QScrollBar* barra = janela->VScroll1();
    barra->setValue(500);
    ASSERT_TRUE(barra->isHidden());

    // Forward, in three parts of a notch: one step toward 0, stopped at 0.
    girarRoda(janela, 40);
    girarRoda(janela, 40);
    EXPECT_EQ(barra->value(), 500);
    girarRoda(janela, 40);
    EXPECT_EQ(barra->value(), 0);
    EXPECT_EQ(objeto(forma)->y(), 200);
    EXPECT_EQ(painel("Barra_Vertical").toInt(), 0);
    // Two notches backward in one event: still one step.
    girarRoda(janela, -240);
    EXPECT_EQ(barra->value(), 1000);
    EXPECT_EQ(objeto(forma)->y(), TwipsPerPixel::toPixelsY(2000));
    EXPECT_EQ(painel("Barra_Vertical").toInt(), 1000);

    // Over a shown bar the wheel takes the same step, not the bar's own.
    janela->Menu(QStringLiteral("mnuExibirBarras"))->trigger();
    ASSERT_TRUE(barra->isVisible());
    girarRoda(barra, -120);
    EXPECT_EQ(barra->value(), 2000);
    girarRoda(janela->HScroll1(), 120);
    EXPECT_EQ(barra->value(), 1000);
    EXPECT_EQ(janela->HScroll1()->value(), 0);
}

TEST_F(ScrollAndPictureTest, ShowingTheBarsTogglesBothAndStoresItWithoutMovingAnything)
{
    const qint32 forma = incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    abrir();
    janela->HScroll1()->setValue(500);
    janela->VScroll1()->setValue(1000);
    const QPoint lugar = objeto(forma)->pos();
    QAction* item = janela->mnuExibirBarras();
    ASSERT_FALSE(item->isChecked());

    const struct {
        const char* caso;
        bool viaMenu;
        bool exibidas;
    } passos[] = {{"menu shows", true, true}, {"menu hides", true, false}, {"code shows", false, true}};
    for (const auto& p : passos) {
        SCOPED_TRACE(p.caso);
        if (p.viaMenu)
            item->trigger();
        else
            janela->mnuExibirBarras_Click();
        EXPECT_EQ(item->isChecked(), p.exibidas);
        EXPECT_EQ(janela->HScroll1()->isVisible(), p.exibidas);
        EXPECT_EQ(janela->VScroll1()->isVisible(), p.exibidas);
        EXPECT_EQ(painel("Exibir_Barras").toBool(), p.exibidas);
        EXPECT_EQ(janela->HScroll1()->value(), 500);
        EXPECT_EQ(janela->VScroll1()->value(), 1000);
        EXPECT_EQ(objeto(forma)->pos(), lugar);
    }
}

TEST_F(ScrollAndPictureTest, FullScreenTogglesTheMainWindowsHeaderAndTree)
{
    abrirPrincipal();
    principal->PrepararAreaTrabalho();
    ASSERT_NE(modSistema::BarraLateralEsquerda, nullptr);
    abrir();
    QAction* item = janela->Menu(QStringLiteral("mnuTelaCheia"));
    ASSERT_EQ(TwipsPerPixel::toTwipsY(principal->picCabecalho()->height()), 975);
    // The item's mark shows the state, however it was toggled, each time its menu opens.
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    QMenu* menu = nullptr;
    for (QObject* dono : item->associatedObjects())
        menu = menu ? menu : qobject_cast<QMenu*>(dono);
    ASSERT_NE(menu, nullptr);

    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(principal->picCabecalho()->height(), 0);
    EXPECT_TRUE(modSistema::BarraLateralEsquerda->isCollapsed());
    EXPECT_TRUE(item->isChecked());
    janela->mnuTelaCheia_Click();
    QApplication::processEvents();
    EXPECT_EQ(TwipsPerPixel::toTwipsY(principal->picCabecalho()->height()), 975);
    EXPECT_FALSE(modSistema::BarraLateralEsquerda->isCollapsed());
    EXPECT_TRUE(item->isChecked());
    emit menu->aboutToShow();
    EXPECT_FALSE(item->isChecked());
}

TEST_F(ScrollAndPictureTest, CopyPutsTheDrawnClientAreaInTheCaptureBoxAndOnTheClipboard)
{
    const qint32 forma = incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    abrir(QPoint(3, 43), QSize(640, 480));
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));

    janela->Menu(QStringLiteral("mnuCopiarImagem"))->trigger();
    const QImage copiada = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copiada.size(), QSize(640, 480));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    // The shape is drawn where it stands, on the dashboard's white.
    EXPECT_EQ(copiada.pixelColor(objeto(forma)->geometry().center()), QColor(255, 0, 0));
    EXPECT_EQ(copiada.pixelColor(600, 400), QColor(255, 255, 255));
    auto* caixa = static_cast<QLabel*>(janela->picGrafico());
    EXPECT_EQ(caixa->pixmap().size(), QSize(640, 480));
    EXPECT_TRUE(caixa->isHidden());

    // With the bars shown the picture is the dashboard alone: it ends where they begin.
    janela->Menu(QStringLiteral("mnuExibirBarras"))->trigger();
    ASSERT_TRUE(janela->VScroll1()->isVisible());
    ASSERT_TRUE(janela->HScroll1()->isVisible());
    janela->Menu(QStringLiteral("mnuCopiarImagem"))->trigger();
    const QImage semBarras = QGuiApplication::clipboard()->image();
    EXPECT_EQ(semBarras.size(), QSize(janela->VScroll1()->x(), janela->HScroll1()->y()));
    EXPECT_EQ(semBarras.pixelColor(semBarras.width() - 1, semBarras.height() - 1), QColor(255, 255, 255));
}

TEST_F(ScrollAndPictureTest, ExportWritesByTheNamesEndingAndSaysWhenNothingWasWritten)
{
    incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    abrir(QPoint(3, 43), QSize(640, 480));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());

    const struct {
        const char* nome;  // nullptr: the dialog is cancelled
        QByteArray formato; // what the file reads as; empty when none may be written
        int texto;          // the message shown, 0 for none
    } casos[] = {
        {"x.png", "png", 337},   {"y.JPG", "jpeg", 337}, {"z.jpeg", "", 464},
        {"w.webp", "", 464},     {"falta/v.png", "", 464}, {nullptr, "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome ? c.nome : "cancelled");
        services.requests.clear();
        const QString arquivo = c.nome ? pasta.filePath(QString::fromLatin1(c.nome)) : QString();
        services.fileAnswers.enqueue(arquivo);
        janela->Menu(QStringLiteral("mnuExportarImagem"))->trigger();

        const auto dialogos = services.requestsOf(QStringLiteral("saveFileName"));
        ASSERT_EQ(dialogos.size(), 1);
        EXPECT_EQ(dialogos[0].title, modSistema::ObterTexto(Texto::ExportarImagemPainel));
        EXPECT_TRUE(dialogos[0].fileDialog.filter.contains(QStringLiteral("*.png")));
        EXPECT_TRUE(dialogos[0].fileDialog.fileName.isEmpty());

        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        if (c.texto == 0) {
            EXPECT_TRUE(caixas.isEmpty());
            continue;
        }
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, modSistema::ObterTexto(c.texto));
        EXPECT_EQ(caixas[0].title, modSistema::ObterTexto(c.texto == 337 ? Texto::Informacao : Texto::Atencao));
        EXPECT_EQ(caixas[0].style & 0x70, c.texto == 337 ? platform::vbInformation : platform::vbExclamation);
        if (c.formato.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(arquivo));
            continue;
        }
        QImageReader leitor(arquivo);
        EXPECT_EQ(leitor.format(), c.formato);
        EXPECT_EQ(leitor.size(), QSize(640, 480));
    }
}

// The picture's dialog starts where the other exports start, the folder of the last file exported (kept in
// Lumetra.ini), and a picture written makes its folder the next export's; a name that wrote nothing does not.
TEST_F(ScrollAndPictureTest, ExportStartsInTheExportFolderAndRemembersTheFolderOfAPictureWritten)
{
    incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    abrir(QPoint(3, 43), QSize(320, 240));
    QTemporaryDir primeira, segunda;
    ASSERT_TRUE(primeira.isValid() && segunda.isValid());
    const auto exportar = [&](const QString& arquivo) {
        services.requests.clear();
        services.fileAnswers.enqueue(arquivo);
        janela->Menu(QStringLiteral("mnuExportarImagem"))->trigger();
        const auto dialogos = services.requestsOf(QStringLiteral("saveFileName"));
        return dialogos.isEmpty() ? QStringLiteral("no dialog") : dialogos.first().fileDialog.folder;
    };
    modSistema::GravarIni(QStringLiteral("Export Folder"), primeira.path());
    EXPECT_EQ(exportar(segunda.filePath(QStringLiteral("painel.png"))), primeira.path());
    EXPECT_TRUE(QFileInfo::exists(segunda.filePath(QStringLiteral("painel.png"))));
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("Export Folder")), segunda.path());
    EXPECT_EQ(exportar(primeira.filePath(QStringLiteral("painel.webp"))), segunda.path());
    EXPECT_EQ(exportar(QString()), segunda.path());
}

} // namespace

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
        EXPECT_EQ(barra->pageStep(), 500);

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

TEST_F(ScrollAndPictureTest, TheRangeIsTheWindowAtOpenAndHoldsValuesBeyondSixteenBits)
{
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Barra_Horizontal = 40000, Exibir_Barras = 1"));
    const qint32 forma = incluir({QStringLiteral("shpForma"), {41000, 1500, 1500, 1500}});
    abrirPrincipal();
    principal->resize(3300, 900);
    QApplication::processEvents();
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
    const auto abertos = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(abertos.size(), 1);
    janela = static_cast<frmPainel*>(abertos.first());
    ASSERT_GE(janela->width(), 3000);

    EXPECT_EQ(janela->HScroll1()->maximum(), janela->width() * 15);
    EXPECT_EQ(janela->VScroll1()->maximum(), janela->height() * 15);
    EXPECT_EQ(janela->HScroll1()->value(), 40000);
    EXPECT_EQ(painel("Barra_Horizontal").toInt(), 40000);
    // The object sits at its unscrolled place less the value (the slot holds it as loaded, in whole pixels).
    const qint32 origem = janela->PosicaoInicial(janela->IndicePosicaoInicial(forma, false)).X_Inicial;
    EXPECT_NEAR(origem, 41000, 7);
    EXPECT_EQ(objeto(forma)->x(), TwipsPerPixel::toPixelsX(origem - 40000));
    janela->HScroll1()->setValue(30000);
    EXPECT_EQ(objeto(forma)->x(), TwipsPerPixel::toPixelsX(origem - 30000));
    janela->HScroll1()->setValue(45000);
    EXPECT_EQ(janela->HScroll1()->value(), std::min(45000, janela->width() * 15));
    EXPECT_EQ(painel("Barra_Horizontal").toInt(), janela->HScroll1()->value());
}

// A bar shows when it is always wanted or when the objects reach past the client area; its range,
// never below what it had, brings the farthest object into view clear of the other bar.
TEST(MedirBarraTest, ABarShowsWhenWantedOrNeededAndReachesTheFarthestObject)
{
    using Barra = DesignController::Barra;
    const struct {
        const char* caso;
        int fim, visivel, maximo, espessura;
        bool sempre;
        Barra barra;
    } casos[] = {
        {"fits", 9000, 12000, 12000, 255, false, {12000, false}},
        {"fits, always wanted", 9000, 12000, 12000, 255, true, {12000, true}},
        {"fits exactly", 12000, 12000, 12000, 255, false, {12000, false}},
        {"a little past the edge", 12500, 12000, 12000, 255, false, {12000, true}},
        {"beyond twice the area", 40000, 12000, 12000, 255, false, {28255, true}},
        {"no object", 0, 12000, 12000, 255, false, {12000, false}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(DesignController::MedirBarra(c.fim, c.visivel, c.maximo, c.espessura, c.sempre), c.barra);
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
    EXPECT_FALSE(item->isCheckable());
    ASSERT_EQ(TwipsPerPixel::toTwipsY(principal->picCabecalho()->height()), 975);

    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(principal->picCabecalho()->height(), 0);
    EXPECT_TRUE(modSistema::BarraLateralEsquerda->isCollapsed());
    janela->mnuTelaCheia_Click();
    QApplication::processEvents();
    EXPECT_EQ(TwipsPerPixel::toTwipsY(principal->picCabecalho()->height()), 975);
    EXPECT_FALSE(modSistema::BarraLateralEsquerda->isCollapsed());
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

} // namespace

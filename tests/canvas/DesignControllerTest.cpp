/*
 * Exercises design mode on a dashboard window: snapping, the eight handles, moving and resizing by
 * a frame, and the switch between viewing and editing. Tests store object rows first, since
 * opening the window is what loads them. A press then starts a drag, moves change only the frame,
 * and the release places the widget and saves its twips, which are read back from the repository.
 * Stored twips, client pixels and screen pixels all meet here; snapping works on screen pixels, so
 * expected values depend on where the window's client area lies and on its scroll position.
 */
#include "canvas/DesignFixture.h"
#include "canvas/PictureControl.h"
#include "charts/chartcontrol/ChartControl.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"

#include <QAction>
#include <QDir>
#include <QLabel>

namespace {

using canvas_test::Lugar;
using platform::TwipsPerPixel;

TEST(DesignGeometry, SnapTruncatesTowardZeroAndHandlesSitHalfAPixelInside)
{
    // Multiples of 8 are reached by cutting toward zero: 13 gives 8 and -13 gives -8, where
    // rounding down would give -16. 1023 holds 127 whole steps, hence 1016.
    const std::pair<int, int> encaixes[] = {{13, 8}, {-13, -8}, {7, 0}, {-7, 0}, {0, 0}, {16, 16}, {-16, -16}, {1023, 1016}};
    for (const auto& [v, esperado] : encaixes)
        EXPECT_EQ(DesignController::Encaixar(v), esperado) << v;

    // Handles of 75 twips (hw 37) at 15 twips a pixel (px 8 = 7.5 rounded to even) around
    // (1000, 1000)-(4000, 3000): corners, then edge middles, clockwise from the top-left.
    TwipsPerPixel::setOverride(15);
    CRect r;
    r.Left = 1000;
    r.Top = 1000;
    r.Right = 4000;
    r.Bottom = 3000;
    // Left is 1000 - 37 + 8 = 971 and right is 4000 - 37 - 8 = 3955; the middle is the centre 2500
    // less 37, so 2463. Vertically the same sums give 971, 1963 and 2955. Corners and edges move
    // inward by the 8, middles do not.
    const QPointF esperados[] = {{971, 971},   {2463, 971},  {3955, 971},  {3955, 1963},
                                 {3955, 2955}, {2463, 2955}, {971, 2955},  {971, 1963}};
    const auto lugares = DesignController::LugaresAlcas(r, 75, 75);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lugares[std::size_t(i)], esperados[i]) << "handle " << i;
    // An odd width puts the middle handles on a half twip.
    r.Right = 4001;
    // The centre of 1000 and 4001 is 2500.5, and less 37 that is 2463.5, so the places must be
    // kept as fractions rather than whole twips.
    EXPECT_EQ(DesignController::LugaresAlcas(r, 75, 75)[1].x(), 2463.5);
    // The override is process-wide and must not reach the following tests.
    TwipsPerPixel::setOverride(0);
}

class DesignModeTest : public canvas_test::DesignFixture {
protected:
    // The widget that receives a press on the object: a view's grid, the object itself otherwise.
    static QWidget* alvoDoClique(QWidget* controle)
    {
        // A view wraps a grid, and it is the grid's viewport that takes the mouse. A press sent to
        // the outer control would bypass the hit test that decides whether the view may be moved.
        if (auto* visao = qobject_cast<pivotcontrol::Quadrixtended*>(controle))
            return visao->findChild<pivotgrid::PivotGrid*>()->viewport();
        return controle;
    }
};

TEST_F(DesignModeTest, ShowHandlesPlacesTheEightHandlesAroundTheDroppedObject)
{
    // The numbers are whole pixels at 15 twips, 67, 200 and 133, so the widget and the drag
    // rectangle agree without rounding.
    const qint32 id = incluir({QStringLiteral("shpForma"), {1005, 1005, 3000, 1995}});
    abrir();
    QWidget* forma = objeto(id);
    selecionar(forma);
    ASSERT_EQ(desenho().ControleSelecionado(), forma);
    // The places come in twips and are converted to pixels below, in the same way the window is
    // expected to place its handles.
    const auto lugares = DesignController::LugaresAlcas(desenho().RetanguloArraste(), 75, 75);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        QWidget* alca = janela->picHandle(i);
        EXPECT_TRUE(alca->isVisible());
        EXPECT_EQ(alca->pos(), QPoint(TwipsPerPixel::toPixelsX(int(lugares[std::size_t(i)].x())),
                                     TwipsPerPixel::toPixelsY(int(lugares[std::size_t(i)].y()))));
    }
    // Corners on the rectangle's corners, half a pixel inside.
    EXPECT_EQ(janela->picHandle(0)->pos(), QPoint(65, 65));
    // The right edge is 1005 + 3000 = 4005, less 37 and 8 is 3960, or pixel 264; the bottom edge
    // 3000 becomes 2955, or pixel 197. Handle 0 stands at 976 twips, which rounds to pixel 65.
    EXPECT_EQ(janela->picHandle(4)->pos(), QPoint(264, 197));

    // Hiding the handles must leave the selection alone; only LimparSelecao forgets it.
    janela->ShowHandles(false);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(janela->picHandle(i)->isHidden());
    EXPECT_EQ(desenho().ControleSelecionado(), forma);
    janela->LimparSelecao();
    EXPECT_EQ(desenho().ControleSelecionado(), nullptr);
    // With nothing selected the handles are not placed, only shown or hidden.
    const QPoint antes = janela->picHandle(0)->pos();
    janela->ShowHandles(true);
    EXPECT_EQ(janela->picHandle(0)->pos(), antes);
}

TEST_F(DesignModeTest, PressAndReleaseSavesEveryKindRoundedThroughScreenPixels)
{
    // Left edges of 1000 twips lie between pixels 66 and 67: the round trip saves 1005.
    const QString tipos[] = {QStringLiteral("lblTexto"),  QStringLiteral("lblTextoLigacao"), QStringLiteral("picImagem"),
                             QStringLiteral("shpForma"),  QStringLiteral("crtGrafico"),      QStringLiteral("cubCubo")};
    QList<qint32> ids;
    // Objects are 900 twips high and start 1200 apart, so they do not overlap and a press reaches
    // the one meant.
    for (int i = 0; i < 6; ++i)
        ids << incluir({tipos[i], {1000, 1000 + 1200 * i, 1500, 900}});
    abrir();

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(tipos[i].toStdString());
        QWidget* controle = objeto(ids[i]);
        ASSERT_NE(controle, nullptr);
        const QPoint ponto = centro(controle);
        pressionar(alvoDoClique(controle), ponto);
        EXPECT_EQ(desenho().EstadoArraste(), DesignController::Movendo);
        EXPECT_EQ(desenho().ControleSelecionado(), controle);
        // The frame stands where the object is, in screen pixels.
        EXPECT_EQ(desenho().Moldura(), QRect(controle->mapToGlobal(QPoint(0, 0)), controle->size()));
        // Released where it was pressed, with no move between. The object is still saved, and it
        // is not snapped: its left edge stays at pixel 67, which is 67 * 15 = 1005.
        soltar(alvoDoClique(controle), ponto);
        EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
        EXPECT_TRUE(desenho().Moldura().isNull());

        const int y = 1000 + 1200 * i;
        // The same round trip for the top edge: the second object starts at 2200 twips, which is
        // nearest to pixel 147 and is saved as 2205.
        const int yGravado = TwipsPerPixel::toPixelsY(y) * 15;
        EXPECT_EQ(gravado(ids[i]), (Lugar{1005, yGravado, controle->width() * 15, controle->height() * 15}));
        EXPECT_EQ(controle->toolTip(), QStringLiteral("X: 1005, Y: %1").arg(yGravado));
        // The window's own slot has to follow the saved row, or the two would disagree about where
        // the object is.
        const clsObjetos& slot = janela->PosicaoInicial(janela->IndicePosicaoInicial(ids[i], false));
        EXPECT_EQ(slot.X_Inicial, 1005);
        EXPECT_EQ(slot.Y_Inicial, yGravado);
        EXPECT_TRUE(janela->picHandle(0)->isVisible());
    }

    // Outside design mode a press starts nothing and nothing is saved.
    janela->ModoEdicao(false);
    // Sets the rows back to 1000, a value a save would turn into 1005, so an unwanted save cannot
    // go unnoticed.
    modADO::ExecutaComando(QStringLiteral("UPDATE Paineis_Objetos SET Posicao_X = 1000"));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(tipos[i].toStdString());
        QWidget* controle = objeto(ids[i]);
        pressionar(alvoDoClique(controle), centro(controle));
        EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
        soltar(alvoDoClique(controle), centro(controle));
        EXPECT_EQ(gravado(ids[i]).x, 1000);
    }
    // The right button starts nothing either.
    janela->ModoEdicao(true);
    QWidget* texto = objeto(ids[0]);
    // Design mode is on again here, so only the button can explain that no drag starts.
    pressionar(texto, centro(texto), Qt::RightButton);
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
}

TEST_F(DesignModeTest, AViewMovesOnlyFromItsEmptyArea)
{
    // Must equal the password of the file written below and be in place before the window opens,
    // or the view would load empty and have no cell to press.
    modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
    {
        // The block ends the cube's life before the window reads the file it saved.
        pivot::PivotCube cubo;
        cubo.Fields().Add(QStringLiteral("Regiao"), QStringLiteral("Regiao"), pivot::RowArea);
        cubo.Fields().Add(QStringLiteral("Vendas"), QStringLiteral("Vendas"), pivot::DataArea);
        cubo.AddRow({QStringLiteral("Norte"), 10});
        cubo.AddRow({QStringLiteral("Sul"), 20});
        cubo.RecalcData();
        cubo.setPassword(modSistema::SenhaCubo);
        int opcoes = 3;
        ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")), &opcoes));
    }
    Objeto visao{QStringLiteral("cubCubo"), {600, 600, 7500, 6000}};
    // The source id ties the object to 7.cub.
    visao.fonte = 7;
    const qint32 id = incluir(visao);
    abrir();
    auto* controle = qobject_cast<pivotcontrol::Quadrixtended*>(objeto(id));
    ASSERT_NE(controle, nullptr);
    auto* grade = controle->findChild<pivotgrid::PivotGrid*>();
    QWidget* area = grade->viewport();

    // Cell rectangles are in viewport coordinates while presses take screen positions, hence the
    // mapping.
    const QPoint celula = area->mapToGlobal(grade->cellRect(0, 0).center());
    // Confirms that the point really is a data cell; otherwise the idle state below would prove
    // nothing.
    ASSERT_EQ(grade->hitAt(grade->cellRect(0, 0).center()).Kind, pivotgrid::HitRecord::DataCell);
    pressionar(area, celula);
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
    soltar(area, celula);

    // The view is 500 by 400 pixels and the cube has two rows, so the far corner lies beyond the
    // cells; the check below confirms it.
    const QPoint vazio(area->width() - 10, area->height() - 10);
    ASSERT_EQ(grade->hitAt(vazio).Kind, pivotgrid::HitRecord::Nothing);
    pressionar(area, area->mapToGlobal(vazio));
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Movendo);
    EXPECT_EQ(desenho().ControleSelecionado(), controle);
    soltar(area, area->mapToGlobal(vazio));
    // 600 twips are exactly 40 pixels, so a press without a move leaves the row unchanged.
    EXPECT_EQ(gravado(id), (Lugar{600, 600, 7500, 6000}));
    modSistema::SenhaCubo.clear();
}

TEST_F(DesignModeTest, TheFrameFollowsTheScreenGridAndTheDropStoresUnscrolledTwips)
{
    // The tooltip shows client twips while the row stores them with the scroll value added. In the
    // first case 200 - 3 is pixel 197, or 2955 twips, and 296 - 43 is 253, or 3795. In the second,
    // at 5 twips a pixel, 104 - 4 is 100, or 500 twips, and with the scroll of 1000 the row gets
    // 1500; 72 - 3 is 69, or 345.
    const struct {
        const char* caso;
        QPoint origem;      // the client area's top-left corner on the screen
        int twipsPorPixel;
        int horizontal;     // scroll values before the drag
        int vertical;
        Lugar inicial;
        QPoint destino;     // where the frame's corner is dragged to, screen pixels
        QString dica;
        Lugar esperado;
    } casos[] = {
        // Client area at x = 3: frame corners on multiples of 8 are client pixels 5, 13, 21 ...
        {"grid", {3, 43}, 15, 0, 0, {1500, 1500, 1500, 1500}, {200, 296}, QStringLiteral("X: 2955, Y: 3795"),
         {2955, 3795, 1500, 1500}},
        // Scrolled by 1000 twips: a drop at client 500 twips is stored at 1500.
        {"scrolled", {4, 3}, 5, 1000, 0, {2000, 1000, 500, 500}, {104, 72}, QStringLiteral("X: 500, Y: 345"),
         {1500, 345, 500, 500}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Set before the window opens, because the objects are placed with this ratio.
        TwipsPerPixel::setOverride(c.twipsPorPixel);
        modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis_Objetos"));
        const qint32 id = incluir({QStringLiteral("shpForma"), c.inicial});
        abrir(c.origem);
        // Scrolled before the corner is measured, so the drag starts from where the shape stands
        // on the screen at that moment.
        janela->HScroll1()->setValue(c.horizontal);
        janela->VScroll1()->setValue(c.vertical);
        QWidget* forma = objeto(id);
        const QPoint canto = forma->mapToGlobal(QPoint(0, 0));
        // The press is off the corner on purpose: the frame must keep this distance to the cursor
        // rather than jump to it.
        const QPoint clique = canto + QPoint(7, 5);
        pressionar(forma, clique);

        // Every frame on the way lies on the screen grid and keeps the object's size.
        for (int passo = 1; passo <= 10; ++passo) {
            // Ten even steps, the last one exactly on the destination. The destinations are
            // themselves multiples of 8, so snapping leaves the final frame where it was sent.
            const QPoint cursor = clique + (c.destino - canto) * passo / 10;
            mover(janela, cursor);
            const QRect moldura = desenho().Moldura();
            EXPECT_EQ(moldura.left() % 8, 0) << passo;
            EXPECT_EQ(moldura.top() % 8, 0) << passo;
            EXPECT_EQ(moldura.size(), forma->size());
            // The grid belongs to the screen, not to the window. With the client area at 3 the
            // frame's client position leaves a remainder of 5, with 4 a remainder of 4.
            EXPECT_EQ((moldura.left() - c.origem.x()) % 8, (8 - c.origem.x() % 8) % 8);
        }
        // Nothing moves before the drop.
        EXPECT_EQ(forma->mapToGlobal(QPoint(0, 0)), canto);
        EXPECT_EQ(desenho().Moldura().topLeft(), c.destino);
        // Same point as the last move, so the drop must land where the frame already stood.
        soltar(janela, clique + c.destino - canto);

        EXPECT_EQ(gravado(id), c.esperado);
        EXPECT_EQ(forma->toolTip(), c.dica);
        EXPECT_EQ(forma->mapToGlobal(QPoint(0, 0)), c.destino);
        const clsObjetos& slot = janela->PosicaoInicial(janela->IndicePosicaoInicial(id, false));
        EXPECT_EQ(slot.ID, id);
        EXPECT_EQ(slot.X_Inicial, c.esperado.x);
        EXPECT_EQ(slot.Y_Inicial, c.esperado.y);
        EXPECT_TRUE(janela->picHandle(4)->isVisible());
    }
}

TEST_F(DesignModeTest, TheFrameIsTwoPixelsInvertedOverWhateverLiesBeneath)
{
    const qint32 id = incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    // The origin is a multiple of 8, so client and screen positions have the same remainder.
    abrir(QPoint(16, 16));
    QWidget* forma = objeto(id);
    pressionar(forma, centro(forma));
    // Half a shape to the right and down: the frame crosses the red shape and the white canvas.
    mover(janela, centro(forma) + QPoint(56, 24));
    const QRect moldura = desenho().Moldura();
    // The shape stands at screen 116. Moved by 56 and 24 its corner would be at 172 and 140, which
    // snap to 168 and 136; less the origin of 16 that is client 152 and 120.
    ASSERT_EQ(moldura, QRect(janela->mapToGlobal(QPoint(152, 120)), QSize(100, 100)));
    // Grabbing the window draws its children too, which is how the frame's layer gets into the
    // image.
    const QImage tela = janela->grab().toImage();
    const QPoint canto = janela->mapFromGlobal(moldura.topLeft());
    // Inversion turns red into cyan and white into black. The frame is 100 pixels wide, offsets 0
    // to 99, so on the right the lines are at 98 and 99 while 97 keeps its own colour.
    const struct {
        QPoint ponto; // client pixels
        QColor cor;
    } pontos[] = {
        {canto, QColor(0, 255, 255)},                        // the top edge over the red shape
        {canto + QPoint(20, 1), QColor(0, 255, 255)},        // its second line
        {canto + QPoint(20, 2), QColor(255, 0, 0)},          // inside, the shape as it is
        {canto + QPoint(99, 90), QColor(0, 0, 0)},           // the right edge over the white canvas
        {canto + QPoint(98, 90), QColor(0, 0, 0)},
        {canto + QPoint(97, 90), QColor(255, 255, 255)},
        {QPoint(120, 120), QColor(255, 0, 0)},               // the shape has not moved
    };
    for (const auto& p : pontos)
        EXPECT_EQ(tela.pixelColor(p.ponto), p.cor) << p.ponto.x() << "," << p.ponto.y();
    // The frame's layer lets every press through to what lies beneath.
    auto* camada = janela->findChild<QWidget*>(QStringLiteral("DragFrameOverlay"));
    ASSERT_NE(camada, nullptr);
    EXPECT_TRUE(camada->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(camada->geometry(), janela->rect());
    soltar(janela, centro(forma));
    EXPECT_TRUE(camada->isHidden());
}

TEST_F(DesignModeTest, HandlesResizeNormaliseKeepOneGridStepAndStopAtTheWindowEdge)
{
    // A shape whose screen edges lie on the grid: client 105..205 px at x, screen 108..208.
    const Lugar inicial{1575, 1575, 1500, 1500};
    // Edges snap to the screen grid. Cursor 244 gives 240, past the right edge at 208, so the
    // sides swap and the width is 32 pixels, or 480 twips. Cursor 213 gives 208 and a width of 0,
    // which is saved as one grid step, 8 pixels or 120 twips. The corner at 262, 290 goes to 256,
    // 288, hence 148 by 140 pixels, or 2220 by 2100 twips.
    const struct {
        const char* caso;
        int alca;           // -1: a move of the whole shape
        QPoint cursor;      // screen pixels, last position before the release
        // Built from two points, a QRect includes the second one: 239 stands for an edge at 240.
        QRect moldura;      // the frame shown before the release (normalised)
        // The last two cases stop at the window, whose client area ends before screen pixel 803.
        // The edge snaps to 800, giving 800 - 108 = 692 pixels, or 10380 twips. The moved shape
        // may start at 703 at most, which snaps to 696; that is client 693, or 10395 twips.
        Lugar esperado;
    } casos[] = {
        {"left edge past the right edge", 7, {244, 200}, QRect(QPoint(208, 148), QPoint(239, 247)), {3075, 1575, 480, 1500}},
        {"left edge onto the right edge", 7, {213, 200}, QRect(QPoint(208, 148), QSize(0, 100)), {3075, 1575, 120, 1500}},
        {"top edge onto the bottom edge", 1, {150, 250}, QRect(QPoint(108, 248), QSize(100, 0)), {1575, 3075, 1500, 120}},
        {"corner", 4, {262, 290}, QRect(QPoint(108, 148), QPoint(255, 287)), {1575, 1575, 2220, 2100}},
        {"edge past the window", 3, {2000, 200}, QRect(QPoint(108, 148), QPoint(799, 247)), {1575, 1575, 10380, 1500}},
        {"move past the window", -1, {2000, 200}, QRect(QPoint(696, 152), QSize(100, 100)), {10395, 1635, 1500, 1500}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis_Objetos"));
        const qint32 id = incluir({QStringLiteral("shpForma"), inicial});
        // Position and size are fixed because the limits in the table are worked out from them.
        abrir(QPoint(3, 43), QSize(800, 600));
        QWidget* forma = objeto(id);
        ASSERT_EQ(forma->mapToGlobal(QPoint(0, 0)), QPoint(108, 148));
        if (c.alca < 0) {
            pressionar(forma, QPoint(150, 190));
            EXPECT_EQ(desenho().EstadoArraste(), DesignController::Movendo);
        } else {
            // Handles appear only once an object is selected, so a press on one needs this step
            // first.
            selecionar(forma);
            QWidget* alca = janela->picHandle(c.alca);
            ASSERT_TRUE(alca->isVisible());
            pressionar(alca, centro(alca));
            EXPECT_EQ(desenho().EstadoArraste(), DesignController::Redimensionando);
            EXPECT_EQ(desenho().AlcaAtiva(), c.alca);
            // The handles leave while the frame is dragged.
            EXPECT_TRUE(alca->isHidden());
        }
        mover(janela, c.cursor);
        // The frame may shrink to nothing during the drag; the smallest size of one grid step is
        // applied at the release.
        EXPECT_EQ(desenho().Moldura(), c.moldura);
        // The frame never leaves the window.
        EXPECT_LE(desenho().Moldura().right(), 802);
        soltar(janela, c.cursor);
        EXPECT_EQ(gravado(id), c.esperado);
        // The widget itself must match the row, including the enforced smallest size.
        EXPECT_EQ(QRect(forma->pos() * 15, forma->size() * 15),
                  QRect(c.esperado.x, c.esperado.y, c.esperado.largura, c.esperado.altura));
    }
}

TEST_F(DesignModeTest, ACanvasPressTakesTheFirstObjectInLoadOrderAndAnEmptyPressDropsTheSelection)
{
    // The shapes cover client pixels 100 to 199 and 150 to 249 both ways, so the point 160, 160
    // pressed below lies in both.
    const qint32 primeira = incluir({QStringLiteral("shpForma"), {1500, 1500, 1500, 1500}});
    const qint32 segunda = incluir({QStringLiteral("shpForma"), {2250, 2250, 1500, 1500}});
    abrir();
    objeto(segunda)->raise();

    // The window's own press (a spot a control lets through) hit-tests every object in load
    // order: the first one whose rectangle holds the point wins, not the topmost.
    const QPoint comum = janela->mapToGlobal(QPoint(160, 160));
    pressionar(janela, comum);
    EXPECT_EQ(desenho().ControleSelecionado(), objeto(primeira));
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Movendo);
    soltar(janela, comum);
    EXPECT_TRUE(janela->picHandle(0)->isVisible());

    // A press on the bare canvas hides the handles and forgets the selection.
    const QPoint vazio = janela->mapToGlobal(QPoint(600, 500));
    pressionar(janela, vazio);
    EXPECT_EQ(desenho().ControleSelecionado(), nullptr);
    EXPECT_TRUE(janela->picHandle(0)->isHidden());
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
    soltar(janela, vazio);

    // A drag whose release was lost: the next press on the bare canvas drops the selection,
    // the drag state stays until a release, which then saves nothing.
    const Lugar antes = gravado(segunda);
    QWidget* forma = objeto(segunda);
    pressionar(forma, centro(forma));
    // A move without a button stands for the lost release: the drag goes on, and the frame still
    // follows.
    mover(janela, centro(forma) + QPoint(80, 40), Qt::NoButton);
    // The left edge is at client 150, screen 153; moved by 80 it is 233, which snaps to 232.
    EXPECT_EQ(desenho().Moldura().topLeft(), QPoint(232, 232));
    pressionar(janela, vazio);
    EXPECT_EQ(desenho().ControleSelecionado(), nullptr);
    // Selection and drag state are separate: the press cleared the first and left the second, so a
    // release still has to end the drag.
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Movendo);
    soltar(janela, vazio);
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
    EXPECT_TRUE(desenho().Moldura().isNull());
    EXPECT_TRUE(janela->picHandle(0)->isHidden());
    EXPECT_EQ(gravado(segunda), antes);
    EXPECT_EQ(forma->pos(), QPoint(150, 150));
}

TEST_F(DesignModeTest, TheDragHoldsTheMouseWhicheverWidgetTheEventsReach)
{
    const qint32 texto = incluir({QStringLiteral("lblTexto"), {1500, 1500, 1500, 600}});
    const qint32 outro = incluir({QStringLiteral("lblTexto"), {6000, 1500, 1500, 600}});
    const qint32 visao = incluir({QStringLiteral("cubCubo"), {1500, 4500, 4500, 3000}});
    abrir();
    auto* grade = static_cast<pivotcontrol::Quadrixtended*>(objeto(visao));
    int soltos = 0;
    // Counts the releases the view reports, to show later whether one was kept from it.
    QObject::connect(grade, &pivotcontrol::Quadrixtended::MouseUp, janela, [&soltos] { ++soltos; });
    QWidget* rotulo = objeto(texto);
    const int inicio = rotulo->mapToGlobal(QPoint(0, 0)).x();
    const QPoint clique = centro(rotulo);
    pressionar(rotulo, clique);

    // Moves reaching another object, the window or a view all move the frame.
    QWidget* alvos[] = {objeto(outro), janela, alvoDoClique(grade)};
    int passo = 0;
    for (QWidget* alvo : alvos) {
        passo += 24;
        mover(alvo, clique + QPoint(passo, 0));
        // The start is screen 103, so steps of 24 give 127, 151 and 175, which snap to 120, 144
        // and 168 whichever widget received the move.
        EXPECT_EQ(desenho().Moldura().left(), DesignController::Encaixar(inicio + passo));
    }
    // The release over the view drops the text; the view never sees it.
    soltar(alvoDoClique(grade), clique + QPoint(passo, 0));
    EXPECT_EQ(soltos, 0);
    EXPECT_EQ(desenho().EstadoArraste(), DesignController::Parado);
    EXPECT_EQ(rotulo->mapToGlobal(QPoint(0, 0)).x(), DesignController::Encaixar(inicio + passo));
    // Screen 168 less the client area's left edge at 3 is 165 pixels, saved as 2475 twips.
    EXPECT_EQ(gravado(texto).x, (DesignController::Encaixar(inicio + passo) - 3) * 15);

    // Idle again: moves and releases go where they were sent.
    mover(janela, clique, Qt::NoButton);
    EXPECT_TRUE(desenho().Moldura().isNull());
    // The same release now arrives. This also proves that the count of 0 above came from the drag
    // and not from a dead connection.
    soltar(alvoDoClique(grade), clique);
    EXPECT_EQ(soltos, 1);
}

TEST_F(DesignModeTest, TheModeSwitchAppliesItsTableToEveryControlBothWays)
{
    // The set pairs objects that differ in one trait: pictures with and without a link, charts
    // with and without interaction, a plain text and a linked one.
    const qint32 visao = incluir({QStringLiteral("cubCubo"), {300, 300, 3000, 2000}});
    const qint32 texto = incluir({QStringLiteral("lblTexto"), {300, 2500, 1500, 500}});
    const qint32 ligacao = incluir({QStringLiteral("lblTextoLigacao"), {300, 3100, 1500, 500}, QStringLiteral("2")});
    const qint32 imagemLigada = incluir({QStringLiteral("picImagem"), {300, 3700, 900, 900}, QStringLiteral("http://x")});
    const qint32 imagemSolta = incluir({QStringLiteral("picImagem"), {1500, 3700, 900, 900}});
    const qint32 graficoInterativo = incluir({QStringLiteral("crtGrafico"), {3600, 300, 3000, 2000}, {}, true});
    const qint32 graficoParado = incluir({QStringLiteral("crtGrafico"), {3600, 2500, 3000, 2000}, {}, false});
    const qint32 forma = incluir({QStringLiteral("shpForma"), {6900, 300, 900, 900}});
    abrir();
    const qint32 todos[] = {visao, texto, ligacao, imagemLigada, imagemSolta, graficoInterativo, graficoParado, forma};
    auto* cubo = static_cast<pivotcontrol::Quadrixtended*>(objeto(visao));
    auto* imgLigada = static_cast<PictureControl*>(objeto(imagemLigada));
    auto* imgSolta = static_cast<PictureControl*>(objeto(imagemSolta));
    auto* interativo = static_cast<charts::ChartControl*>(objeto(graficoInterativo));
    auto* parado = static_cast<charts::ChartControl*>(objeto(graficoParado));
    const char* itensEdicao[] = {"mnuInserirVisao", "mnuInserirTexto", "mnuInserirTextoLigacao", "mnuInserirImagem",
                                 "mnuInserirForma", "mnuPropriedadesPainel"};
    const char* itensSempre[] = {"mnuModoEdicao", "mnuExibirBarras", "mnuTelaCheia", "mnuCopiarImagem", "mnuExportarImagem"};
    // A widget without a cursor of its own reports its parent's, so the shape alone would not
    // tell; this attribute says whether one was set on the widget itself.
    auto temPonteiro = [](const QWidget* w) { return w->testAttribute(Qt::WA_SetCursor); };

    // Asking for design mode twice shows that the request sets the mode and does not toggle it,
    // and the last step that the way back restores the viewing state.
    const struct {
        const char* caso;
        bool pedido;
        bool edicao;
    } passos[] = {{"view", false, false}, {"design", true, true}, {"design again", true, true}, {"view again", false, false}};
    for (const auto& p : passos) {
        SCOPED_TRACE(p.caso);
        // Filled before the switch, so that the empty tooltips checked at the end must be its
        // work.
        for (qint32 id : todos)
            objeto(id)->setToolTip(QStringLiteral("X: 1, Y: 2"));
        // Set to the opposite of what the switch should leave, so the check fails if the switch
        // does not write it.
        cubo->setAllowFiltering(p.edicao);
        janela->ModoEdicao(p.pedido);

        EXPECT_EQ(janela->EmModoEdicao(), p.edicao);
        EXPECT_EQ(janela->mnuModoEdicao()->isChecked(), p.edicao);
        for (const char* item : itensEdicao)
            EXPECT_EQ(janela->Menu(QString::fromLatin1(item))->isEnabled(), p.edicao) << item;
        for (const char* item : itensSempre)
            EXPECT_TRUE(janela->Menu(QString::fromLatin1(item))->isEnabled()) << item;
        EXPECT_EQ(cubo->AllowFiltering(), !p.edicao);
        EXPECT_EQ(cubo->AllowSplitters(), !p.edicao);
        EXPECT_EQ(cubo->AllowUserPivotFields(), !p.edicao);
        // The template at index 0 must change along with the loaded views.
        EXPECT_EQ(cubo->AllowFiltering(), janela->cubCubo(0)->AllowFiltering());
        EXPECT_EQ(temPonteiro(objeto(ligacao)), !p.edicao);
        if (!p.edicao) {
            EXPECT_EQ(objeto(ligacao)->cursor().shape(), Qt::PointingHandCursor);
        }
        EXPECT_FALSE(temPonteiro(objeto(texto)));
        // The border marks pictures in design mode whether or not they have a link, the template
        // included; the pointer below depends on the link as well.
        EXPECT_EQ(imgLigada->Border(), p.edicao);
        EXPECT_EQ(imgSolta->Border(), p.edicao);
        EXPECT_EQ(janela->picImagem(0)->Border(), p.edicao);
        EXPECT_EQ(temPonteiro(imgLigada), !p.edicao);
        EXPECT_FALSE(temPonteiro(imgSolta));
        // Highlighting needs both view mode and an interactive chart, while tips depend on the
        // mode alone.
        EXPECT_EQ(interativo->Highlight().Enabled(), !p.edicao);
        EXPECT_FALSE(parado->Highlight().Enabled());
        EXPECT_EQ(interativo->ShowTips(), !p.edicao);
        EXPECT_EQ(parado->ShowTips(), !p.edicao);
        for (qint32 id : todos)
            EXPECT_TRUE(objeto(id)->toolTip().isEmpty()) << id;
    }

    // The menu item toggles; leaving design mode forgets the selection and its handles.
    janela->mnuModoEdicao()->trigger();
    ASSERT_TRUE(janela->EmModoEdicao());
    selecionar(objeto(forma));
    ASSERT_TRUE(janela->picHandle(0)->isVisible());
    janela->mnuModoEdicao()->trigger();
    EXPECT_FALSE(janela->EmModoEdicao());
    EXPECT_FALSE(janela->mnuModoEdicao()->isChecked());
    EXPECT_EQ(desenho().ControleSelecionado(), nullptr);
    EXPECT_TRUE(janela->picHandle(0)->isHidden());
    // The handler called directly toggles as the menu item does. The selection was forgotten on
    // leaving, so coming back must show no handles.
    janela->mnuModoEdicao_Click();
    EXPECT_TRUE(janela->EmModoEdicao());
    EXPECT_TRUE(janela->picHandle(0)->isHidden());
}

} // namespace

/*
 * Checks a rectangle held as four edges, first by arithmetic alone and then against a live child
 * widget. The second test forces 15 twips to the pixel, so that every expected value can be worked
 * out by hand, and sets the override back to 0 at its end because it outlives the test.
 */
#include "canvas/CRect.h"
#include "platform/TwipsPerPixel.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

CRect retangulo(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    CRect r;
    r.Left = left;
    r.Top = top;
    r.Right = right;
    r.Bottom = bottom;
    return r;
}

TEST(CRect, SizesNormalisingAndPointsInside)
{
    CRect r = retangulo(300, 150, 1200, 900);
    EXPECT_EQ(r.Width(), 900);
    EXPECT_EQ(r.Height(), 750);
    r.setWidth(450);
    // A negative height is stored as it comes: 150 - 150 puts Bottom at 0, above Top, which leaves
    // NormalizeRect that pair to swap.
    r.setHeight(-150);
    EXPECT_EQ(r.Right, 750);
    EXPECT_EQ(r.Bottom, 0);
    r.NormalizeRect();
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Bottom, 150);
    EXPECT_EQ(r.Left, 300);

    // Left and top edges are inside, right and bottom edges outside.
    const struct {
        float x, y;
        bool dentro;
    } pontos[] = {
        {300, 0, true}, {749.5f, 149.5f, true}, {750, 10, false}, {400, 150, false}, {299.9f, 10, false}, {400, -1, false},
    };
    for (const auto& p : pontos) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(r.PtInRect(p.x, p.y), p.dentro);
    }
}

TEST(CRect, ControlsAndScreenCoordinates)
{
    platform::TwipsPerPixel::setOverride(15);
    QWidget janela;
    janela.resize(400, 300);
    QWidget controle(&janela);
    controle.setGeometry(10, 20, 30, 40);
    janela.show();

    CRect r;
    // Right is (10 + 30) * 15 = 600: the edge just past the control.
    r.SetRectToCtrl(&controle);
    EXPECT_EQ(r.Left, 150);
    EXPECT_EQ(r.Top, 300);
    EXPECT_EQ(r.Right, 600);
    EXPECT_EQ(r.Bottom, 900);

    // Placing normalises first.
    CRect invertido = retangulo(1500, 1200, 750, 300);
    // Left 750 / 15 = 50, width (1500 - 750) / 15 = 50.
    invertido.SetCtrlToRect(&controle);
    EXPECT_EQ(controle.geometry(), QRect(50, 20, 50, 60));

    // Twips of the window to screen pixels and back; a corner between pixels goes to the nearer one.
    CRect tela = retangulo(150, 300, 600, 907);
    // The control only leads to its window, whose origin the offsets count from.
    tela.TwipsToScreen(&controle);
    const QPoint origem = janela.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(tela.Left, origem.x() + 10);
    EXPECT_EQ(tela.Top, origem.y() + 20);
    EXPECT_EQ(tela.Bottom, origem.y() + 60);
    CRect meio = retangulo(0, 0, 22, 38);
    meio.TwipsToScreen(&controle);
    EXPECT_EQ(meio.Right - origem.x(), 1);  // 22 / 15 = 1.47
    EXPECT_EQ(meio.Bottom - origem.y(), 3); // 38 / 15 = 2.53
    // 907 went to pixel 60, so it returns as 900.
    tela.ScreenToTwips(&controle);
    EXPECT_EQ(tela.Left, 150);
    EXPECT_EQ(tela.Top, 300);
    EXPECT_EQ(tela.Right, 600);
    EXPECT_EQ(tela.Bottom, 900);
    platform::TwipsPerPixel::setOverride(0);
}

} // namespace

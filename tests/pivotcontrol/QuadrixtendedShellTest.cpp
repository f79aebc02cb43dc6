/*
 * Checks the control around a real grid: the geometry of its box and grid, the painted frame,
 * mouse presses on the margin and the parts it is built of. Sizes are given in pixels while the
 * control reckons in twips, so ShownControl fixes 15 twips a pixel, and the expected numbers hold
 * only at that ratio. The About test takes a scripted grid instead, because it needs one that can
 * fail on demand.
 */
#include "ControlTestSupport.h"

#include "pivotgrid/PivotGrid.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

using pivotcontrol::Quadrixtended;

namespace {

// qRgb sets full opacity, so the value can be compared directly with what QImage::pixel returns.
const QRgb kFrame = qRgb(0xE0, 0xE0, 0xE0);

struct ShownControl {
    Quadrixtended control;
    explicit ShownControl(QSize pixels, int borderStyle = 0)
    {
        // Ratio and border style come before the size, so that the layout is reckoned with both
        // already in force.
        platform::TwipsPerPixel::setOverride(15);
        control.setBorderStyle(borderStyle);
        control.resize(pixels);
        control.show();
        // Lets pending layout and paint events run before a test measures anything.
        QApplication::processEvents();
    }
    // The frame as painted, without the scroll bar that lies over its bottom strip.
    QImage frame()
    {
        // The bar stays hidden after the call, not just for the picture.
        control.HScroll1()->hide();
        return control.picCubo()->grab().toImage();
    }
};

TEST(QuadrixtendedShell, PictureBoxFillsTheControlAndTheGridSitsInsideItsMargins)
{
    struct Case {
        QSize pixels;
        int borderStyle;
        QRect grid;
    };
    // 6000 x 3000 twips: the grid gets 8 twips in, 30 twips narrower and 240 twips lower than the box.
    const Case cases[] = {
        {{400, 200}, 0, {1, 1, 398, 184}},
        {{400, 200}, 1, {1, 1, 398, 184}},
        {{700, 90}, 0, {1, 1, 698, 74}},
        // Smaller than the margins: the grid gets no size instead of a negative one.
        {{1, 10}, 0, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        ShownControl shown(c.pixels, c.borderStyle);
        // The picture is dropped; the call is made to hide the scroll bar and have the box painted
        // before measuring.
        shown.frame();
        EXPECT_EQ(shown.control.picCubo()->size(), c.pixels);
        EXPECT_EQ(shown.control.cubCubo()->geometry(), c.grid) << c.pixels.width() << "x" << c.pixels.height();
    }
}

TEST(QuadrixtendedShell, PaintsALightGreyFrameAlongTheInnerEdgesOfTheScaleArea)
{
    {
        ShownControl shown({400, 200});
        const QImage img = shown.frame();
        EXPECT_EQ(img.pixel(399, 100), kFrame);  // x = 5985 twips
        EXPECT_EQ(img.pixel(200, 199), kFrame);  // y = 2985 twips
        EXPECT_EQ(img.pixel(0, 100), kFrame);
        EXPECT_EQ(img.pixel(200, 0), kFrame);
        EXPECT_EQ(img.pixel(200, 195), qRgb(255, 255, 255));  // the white box below the hidden grid
    }
    {
        // A single-line border is drawn inside the outer size; the frame follows the smaller scale area.
        ShownControl shown({400, 200}, 1);
        // The border takes the outermost pixel on each side, so the frame moves in by one: from 0
        // to 1 on the left, from 399 to 398 on the right and from 199 to 198 at the bottom.
        const QImage img = shown.frame();
        EXPECT_NE(img.pixel(399, 100), kFrame);
        EXPECT_EQ(img.pixel(398, 100), kFrame);
        EXPECT_EQ(img.pixel(200, 198), kFrame);
        EXPECT_EQ(img.pixel(1, 100), kFrame);
    }
}

TEST(QuadrixtendedShell, PressesOnTheMarginReachTheHostInTwipsFromTheControlsCorner)
{
    ShownControl shown({400, 200});
    QStringList seen;
    pivot::connectDirect(&shown.control, &Quadrixtended::MouseDown, [&](pivot::MouseArgs* a) {
        seen << QStringLiteral("down %1 %2 %3 %4").arg(a->Button).arg(a->Shift).arg(a->X).arg(a->y);
    });
    pivot::connectDirect(&shown.control, &Quadrixtended::MouseUp, [&](pivot::MouseArgs* a) {
        seen << QStringLiteral("up %1 %2 %3 %4").arg(a->Button).arg(a->Shift).arg(a->X).arg(a->y);
    });
    QTest::mouseClick(shown.control.picCubo(), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 3));
    QTest::mouseClick(shown.control.picCubo(), Qt::RightButton, Qt::NoModifier, QPoint(399, 199));
    // Pixels times 15: (2, 3) gives 30 and 45, (399, 199) gives 5985 and 2985. The left button
    // arrives as 1 and the right as 2, the Shift key as 1.
    EXPECT_EQ(seen, (QStringList{"down 1 1 30 45", "up 1 1 30 45", "down 2 0 5985 2985", "up 2 0 5985 2985"}));
}

TEST(QuadrixtendedShell, ANewControlShowsNoGridAndEmbedsOneRealGrid)
{
    ShownControl shown({400, 200});
    EXPECT_TRUE(shown.control.cubCubo()->isHidden());
    // The cast fails for any other implementation of the grid interface, such as the scripted one.
    EXPECT_NE(qobject_cast<pivotgrid::PivotGrid*>(shown.control.cubCubo()), nullptr);
    EXPECT_EQ(shown.control.cubCubo()->parentWidget(), shown.control.picCubo());
    EXPECT_EQ(shown.control.HScroll1()->parentWidget(), shown.control.picCubo());
    EXPECT_EQ(shown.control.object(), shown.control.cubCubo());
}

TEST(QuadrixtendedShell, AboutShowsTheGridsAboutBoxAndPassesItsErrorOn)
{
    control_test::ScriptedControl c;
    c.control->About();
    EXPECT_EQ(c.grid->aboutShown, 1);
    // The scripted grid throws from its AboutBox, and About must let that error through to its
    // caller.
    c.grid->failing << "AboutBox";
    EXPECT_THROW(c.control->About(), platform::RuntimeError);
}

} // namespace

#include "platform/RuntimeError.h"
#include "platform/TwipsPerPixel.h"
#include "ui/clsAutoPositioner.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// A plain rectangle in twips.
struct Box : shell::TwipGeometry {
    Box(int l, int t, int w, int h) : l(l), t(t), w(w), h(h) {}
    int left() const override { return l; }
    int top() const override { return t; }
    int width() const override { return w; }
    int height() const override { return h; }
    void setLeft(int v) override { l = v; }
    void setTop(int v) override { t = v; }
    void setWidth(int v) override { w = v; }
    void setHeight(int v) override { h = v; }
    int l, t, w, h;
};

std::shared_ptr<Box> box(int l, int t, int w, int h) { return std::make_shared<Box>(l, t, w, h); }

TEST(AutoPositioner, KindsMeasureOnAddAndApplyOnRefresh)
{
    // One row per anchor: the control and reference before, the recorded distance, the reference
    // after its change, and the control after the refresh.
    const struct {
        int kind;
        Box control, before;
        int recorded;
        Box after, expected;
    } cases[] = {
        // Right edge: a button at 9000 in a window 10000 wide follows it to 12000 ...
        {0, {9000, 0, 600, 300}, {0, 0, 10000, 8000}, 1000, {0, 0, 12000, 8000}, {11000, 0, 600, 300}},
        // ... and stays put when the window becomes 500 wide (the left would be -500).
        {0, {9000, 0, 600, 300}, {0, 0, 10000, 8000}, 1000, {0, 0, 500, 8000}, {9000, 0, 600, 300}},
        // A control on a hidden tab (true left 1000) is measured from the visible tab.
        {0, {-74000, 0, 600, 300}, {0, 0, 5000, 8000}, 4000, {0, 0, 6000, 8000}, {2000, 0, 600, 300}},
        {1, {0, 7000, 600, 300}, {0, 0, 10000, 8000}, 1000, {0, 0, 10000, 9000}, {0, 8000, 600, 300}},
        {1, {0, 7000, 600, 300}, {0, 0, 10000, 8000}, 1000, {0, 0, 10000, 1000}, {0, 7000, 600, 300}},
        // Right margin 100 kept by the width.
        {2, {100, 0, 800, 300}, {0, 0, 1000, 8000}, 100, {0, 0, 1300, 8000}, {100, 0, 1100, 300}},
        {2, {100, 0, 800, 300}, {0, 0, 1000, 8000}, 100, {0, 0, 200, 8000}, {100, 0, 800, 300}},
        {3, {0, 500, 600, 2000}, {0, 0, 1000, 3000}, 500, {0, 0, 1000, 4000}, {0, 500, 600, 3000}},
        // Following the reference's edges, to negative places too.
        {4, {1500, 0, 600, 300}, {1000, 0, 10000, 8000}, 500, {-3000, 0, 10000, 8000}, {-2500, 0, 600, 300}},
        {5, {0, 1200, 600, 300}, {0, 1000, 10000, 8000}, 200, {0, -50, 10000, 8000}, {0, 150, 600, 300}},
        // An unknown kind is kept and does nothing.
        {6, {1500, 1200, 600, 300}, {0, 0, 10000, 8000}, 0, {0, 0, 100, 100}, {1500, 1200, 600, 300}},
    };
    for (const auto& c : cases) {
        auto control = std::make_shared<Box>(c.control);
        auto reference = std::make_shared<Box>(c.before);
        clsAutoPositioner positioner;
        positioner.AddAssignment(control, reference, c.kind);
        ASSERT_EQ(positioner.items().size(), 1);
        EXPECT_EQ(positioner.items()[0].lValue, c.recorded) << "kind " << c.kind;
        *reference = c.after;
        positioner.RefreshPositions();
        EXPECT_EQ(std::tie(control->l, control->t, control->w, control->h),
                  std::tie(c.expected.l, c.expected.t, c.expected.w, c.expected.h))
            << "kind " << c.kind << " reference width " << c.after.w;
    }
}

TEST(AutoPositioner, AnchorsOfOneControlApplyInInsertionOrder)
{
    // Top kept from the bottom (kind 1), then the height fills to a bottom margin (kind 3): the
    // height must see the top that the first anchor has just set.
    for (const bool topFirst : {true, false}) {
        auto control = box(0, 1000, 600, 3000);
        auto window = box(0, 0, 1000, 5000);
        clsAutoPositioner positioner;
        if (topFirst) {
            positioner.AddAssignment(control, window, 1);
            positioner.AddAssignment(control, window, 3);
        } else {
            positioner.AddAssignment(control, window, 3);
            positioner.AddAssignment(control, window, 1);
        }
        window->h = 8000;
        positioner.RefreshPositions();
        EXPECT_EQ(control->t, 4000);
        EXPECT_EQ(control->h, topFirst ? 3000 : 6000);
    }
}

TEST(AutoPositioner, AWindowResizedAndBackPutsEveryControlBackWhereItWas)
{
    // One control per kind in a window of 10000 x 8000; refreshing twice moves nothing more, and the
    // window's first size gives every control its first place again.
    auto window = box(0, 0, 10000, 8000);
    QList<std::shared_ptr<Box>> controls;
    clsAutoPositioner positioner;
    for (int kind = 0; kind <= 5; ++kind) {
        controls.append(box(1000 + 500 * kind, 700 + 300 * kind, 900, 600));
        positioner.AddAssignment(controls.last(), window, kind);
    }
    auto places = [&] {
        QList<std::tuple<int, int, int, int>> all;
        for (const auto& c : controls)
            all.append({c->l, c->t, c->w, c->h});
        return all;
    };
    const auto first = places();

    *window = Box(-200, -100, 14000, 11000);
    positioner.RefreshPositions();
    const auto moved = places();
    for (int kind = 0; kind <= 5; ++kind)
        EXPECT_NE(moved[kind], first[kind]) << "kind " << kind;
    positioner.RefreshPositions();
    EXPECT_EQ(places(), moved);

    *window = Box(0, 0, 10000, 8000);
    positioner.RefreshPositions();
    EXPECT_EQ(places(), first);
}

TEST(AutoPositioner, WidgetsAreMovedInTwips)
{
    platform::TwipsPerPixel::setOverride(15);
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    window.show();
    auto* button = new QPushButton(&window);
    button->setGeometry(300, 10, 80, 20);
    auto* body = new QWidget(&window);
    body->setGeometry(10, 40, 370, 200);

    clsAutoPositioner positioner;
    positioner.AddAssignment(button, &window, 0);
    positioner.AddAssignment(body, &window, 2);
    positioner.AddAssignment(body, &window, 3);
    const int frameWidth = window.frameGeometry().width() - window.width();
    EXPECT_EQ(positioner.items()[0].lValue, (400 + frameWidth - 300) * 15);

    window.resize(500, 360);
    positioner.RefreshPositions();
    EXPECT_EQ(button->geometry(), QRect(400, 10, 80, 20));
    EXPECT_EQ(body->geometry(), QRect(10, 40, 470, 260));

    // A control that is gone stops the refresh with an error; the anchors before it have acted.
    delete body;
    window.resize(460, 360);
    try {
        positioner.RefreshPositions();
        ADD_FAILURE() << "no error for a destroyed control";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::RuntimeError::ObjectRequired);
    }
    EXPECT_EQ(button->x(), 360);
    platform::TwipsPerPixel::setOverride(0);
}

} // namespace

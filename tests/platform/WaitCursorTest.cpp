#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using platform::WaitCursor;

namespace {

Qt::CursorShape shown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

// The hourglass shows while the guard lives and goes however the scope is left, a thrown failure included.
TEST(WaitCursor, ShowsTheHourglassAndPutsThePointerBackOnEveryWayOut)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "left by an exception" : "left normally");
        try {
            const WaitCursor hourglass;
            EXPECT_EQ(shown(), Qt::WaitCursor);
            if (fails)
                throw std::runtime_error("work failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// restore() puts the pointer back at once, and the end of the guard then leaves alone a pointer set by others.
TEST(WaitCursor, AnEarlyRestoreIsTheOnlyOne)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    {
        WaitCursor hourglass;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        hourglass.restore();
        EXPECT_EQ(shown(), Qt::CrossCursor);
        hourglass.restore();
        EXPECT_EQ(shown(), Qt::CrossCursor);
    }
    EXPECT_EQ(shown(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

/*
 * Checks three interface helpers: the error box, the cutting of text at a NUL, and the saving of a
 * picture. The box and saving tests create scripted services before the call. The helpers are not
 * handed that object, yet what they ask of the user is read from its request list, so an empty
 * list shows that nothing was asked.
 */
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "ui/mdlPublic.h"
#include "ui/mdlSaveAs.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ShowError, CriticalBoxWithFourLinesTitledByTheWindow)
{
    const struct {
        const char* caption;
        const char* title;
    } cases[] = {{"Vendas 2024", "Error in: Vendas 2024"}, {"", "Error in: "}};
    for (const auto& c : cases) {
        platform::ScriptedServices services;
        QWidget window;
        window.setWindowTitle(QString::fromUtf8(c.caption));
        mdlPublic::ShowError(&window, QStringLiteral("CapturarJanela"),
                             platform::RuntimeError(76, QStringLiteral("Path not found"), QStringLiteral("Lumetra")));
        ASSERT_EQ(services.requests.size(), 1);
        const auto& box = services.requests.first();
        EXPECT_EQ(box.kind, QStringLiteral("messageBox"));
        EXPECT_EQ(box.title, QString::fromUtf8(c.title));
        // The mask keeps just the icon bits of the style, so the buttons and the default button
        // are left out of the comparison.
        EXPECT_EQ(box.style & 0x70, platform::vbCritical);
        EXPECT_EQ(box.text.split(QLatin1Char('\n')),
                  (QStringList{QStringLiteral("Project: Lumetra"), QStringLiteral("Module: CapturarJanela"),
                               QStringLiteral("Number: 76"), QStringLiteral("Description: Path not found")}));
    }
}

TEST(TrimNull, CutsAtTheFirstNul)
{
    // The length is given because a read without one would stop at the NUL itself: 9 characters,
    // the NUL and 7 more make 17.
    EXPECT_EQ(mdlPublic::TrimNull(QString::fromUtf16(u"image/png\0garbage", 17)), QStringLiteral("image/png"));
    EXPECT_EQ(mdlPublic::TrimNull(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(mdlPublic::TrimNull(QString()), QString());
}

TEST(SavePictureAs, SavesByEndingAndRefusesQuietly)
{
    platform::ScriptedServices services;
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QWidget window;
    EXPECT_TRUE(mdlSaveAs::SavePictureAs(&window, image, QDir(dir.path()).filePath(QStringLiteral("d.PNG")), 100));
    // A refused ending is reported by the result alone; the empty request list below shows that no
    // box came up.
    EXPECT_FALSE(mdlSaveAs::SavePictureAs(&window, image, QDir(dir.path()).filePath(QStringLiteral("d.jpeg")), 100));
    EXPECT_EQ(QImage(QDir(dir.path()).filePath(QStringLiteral("d.PNG"))).size(), QSize(64, 48));
    EXPECT_TRUE(services.requests.isEmpty());
}

} // namespace

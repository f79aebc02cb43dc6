/*
 * Saves small generated pictures through PictureSaver and reads them back with Qt to check format,
 * size and pixels. gradient() supplies many colours, for palette reduction and JPEG quality;
 * blocks() supplies four, for exact comparison. The file's ending picks the format, and a refused
 * save must return false and leave the folder as it was, which files() shows.
 */
#include "platform/PictureSaver.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::PictureSaver;

namespace {

// 64 by 48 with a smooth gradient, so the GIF path must reduce far more than 256 colours.
QImage gradient()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    // The largest channel values are 252, 235 and 220, so none overflows, and the 3072 pixels all
    // differ in colour.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    }
    return image;
}

// Four flat blocks: few colours, so a palette format keeps every pixel.
QImage blocks()
{
    // RGB32 is also what the tests convert to after reading, so that both sides of a comparison
    // have the same format.
    QImage image(64, 48, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 32, 24, QColor(200, 30, 30));
    p.fillRect(32, 0, 32, 24, QColor(30, 200, 30));
    p.fillRect(0, 24, 32, 24, QColor(30, 30, 200));
    p.fillRect(32, 24, 32, 24, Qt::white);
    return image;
}

class PictureSaverTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Hidden entries are listed too, so that a leftover hidden file would show up.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    QTemporaryDir m_dir;
};

TEST_F(PictureSaverTest, EachEndingWritesItsFormatAtFullSize)
{
    // JPEG loses detail, so its case is spared the exact comparison. B.PNG and c.Gif check that
    // the ending is matched in any case.
    const struct {
        const char* name;
        const char* readerFormat;
        bool exactPixels;
    } cases[] = {
        {"a.bmp", "bmp", true}, {"a.jpg", "jpeg", false}, {"a.png", "png", true},
        {"a.gif", "gif", true}, {"a.tif", "tiff", true},  {"B.PNG", "png", true}, {"c.Gif", "gif", true},
    };
    const QImage source = blocks();
    for (const auto& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        ASSERT_TRUE(PictureSaver::save(source, file, 100)) << c.name;
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), QByteArray(c.readerFormat)) << c.name;
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), QSize(64, 48)) << c.name;
        if (c.exactPixels) {
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), source) << c.name;
        } else {
            // (16, 12) is the middle of the red block of 32 by 24, away from its edges, where JPEG
            // strays furthest from the source.
            const QColor centre = back.pixelColor(16, 12);
            EXPECT_NEAR(centre.red(), 200, 8) << c.name;
            EXPECT_NEAR(centre.green(), 30, 8) << c.name;
        }
    }
}

TEST_F(PictureSaverTest, GifOfManyColoursIsReducedToAPalette)
{
    const QImage source = gradient();
    ASSERT_TRUE(PictureSaver::save(source, path(QStringLiteral("g.gif")), 100));
    const QImage back(path(QStringLiteral("g.gif")));
    ASSERT_EQ(back.size(), QSize(64, 48));
    EXPECT_LE(back.colorCount(), 256);
    // Close to the original everywhere, though not exact.
    const QImage rgb = back.convertToFormat(QImage::Format_RGB32);
    long long error = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb a = rgb.pixel(x, y), b = source.pixel(x, y);
            error += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    }
    // The mean error per channel over 9216 values: a sum of 294911 gives 31 and passes, 294912
    // gives 32 and fails.
    EXPECT_LT(error / (64 * 48 * 3), 32);
}

TEST_F(PictureSaverTest, JpegQualityIsPassedOn)
{
    const QImage source = gradient();
    ASSERT_TRUE(PictureSaver::save(source, path(QStringLiteral("hi.jpg")), 100));
    ASSERT_TRUE(PictureSaver::save(source, path(QStringLiteral("lo.jpg")), 5));
    EXPECT_GT(QFileInfo(path(QStringLiteral("hi.jpg"))).size(), 2 * QFileInfo(path(QStringLiteral("lo.jpg"))).size());
}

TEST_F(PictureSaverTest, OtherEndingsAndUnwritablePlacesWriteNothing)
{
    const QImage source = blocks();
    // A folder takes the name taken.png, so no file can be put there.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken.png")));
    // The longer forms .jpeg and .tiff are refused although .jpg and .tif are accepted, and a bare
    // png has no ending at all.
    const QString refused[] = {
        path(QStringLiteral("a.jpeg")), path(QStringLiteral("a.tiff")), path(QStringLiteral("a.svg")),
        path(QStringLiteral("png")),    path(QStringLiteral("missing/a.png")), path(QStringLiteral("taken.png")),
    };
    for (const QString& file : refused)
        EXPECT_FALSE(PictureSaver::save(source, file, 100)) << file.toStdString();
    EXPECT_FALSE(PictureSaver::save(QImage(), path(QStringLiteral("empty.png")), 100));
    EXPECT_EQ(files(), QStringList{QStringLiteral("taken.png")});
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken.png"))).isDir());
}

TEST_F(PictureSaverTest, ReplacesAnExistingFileWhole)
{
    const QString file = path(QStringLiteral("p.png"));
    // The first picture has other pixels than the second, so anything left of it would fail the
    // comparison.
    ASSERT_TRUE(PictureSaver::save(gradient(), file, 100));
    ASSERT_TRUE(PictureSaver::save(blocks(), file, 100));
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_RGB32), blocks());
    EXPECT_EQ(files(), QStringList{QStringLiteral("p.png")});
}

} // namespace

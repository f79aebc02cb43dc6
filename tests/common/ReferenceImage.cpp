/*
 * Compares a picture pixel by pixel with a stored PNG and leaves pictures to look at when they
 * differ. Both are brought to ARGB32 first, so that a scan line can be read as an array of QRgb.
 * The update mode returns before the reference is read; a missing reference and a different size
 * are then ruled out in turn, because the pixel loop relies on both.
 */
#include "common/ReferenceImage.h"

#include "common/TestPaths.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace testing_support {

namespace {

// One channel is enough, alpha included, and the limit itself still passes: with 24, a distance of
// 24 is equal and 25 differs.
bool differs(QRgb a, QRgb b, int channel)
{
    return std::abs(qRed(a) - qRed(b)) > channel || std::abs(qGreen(a) - qGreen(b)) > channel
           || std::abs(qBlue(a) - qBlue(b)) > channel || std::abs(qAlpha(a) - qAlpha(b)) > channel;
}

bool save(const QImage& image, const QString& path)
{
    // QImage::save does not create folders, and the name may hold some.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

} // namespace

::testing::AssertionResult matchesReference(const QImage& actual, const QString& name, ImageTolerance tolerance)
{
    const QString referencePath = sourcePath(QStringLiteral("tests/data/%1.png").arg(name));
    const QImage picture = actual.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariable("LUMETRA_UPDATE_REFERENCE_IMAGES") == QLatin1String("1")) {
        if (!save(picture, referencePath))
            return ::testing::AssertionFailure() << "cannot write the reference " << referencePath.toStdString();
        return ::testing::AssertionSuccess() << "wrote the reference " << referencePath.toStdString();
    }

    const QString actualPath = buildPath(QStringLiteral("pictures/%1.actual.png").arg(name));
    const QString diffPath = buildPath(QStringLiteral("pictures/%1.diff.png").arg(name));
    // A file that is absent or cannot be decoded gives a null image, which stays null through the
    // conversion, so one check covers both.
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
    if (reference.isNull()) {
        save(picture, actualPath);
        return ::testing::AssertionFailure() << "no reference picture " << referencePath.toStdString() << "; the picture is in "
                                             << actualPath.toStdString()
                                             << " (LUMETRA_UPDATE_REFERENCE_IMAGES=1 makes it the reference)";
    }
    // The loop below runs over the reference's size and would read past the end of a smaller
    // picture.
    if (reference.size() != picture.size()) {
        save(picture, actualPath);
        return ::testing::AssertionFailure() << name.toStdString() << " is " << picture.width() << "x" << picture.height()
                                             << ", its reference " << reference.width() << "x" << reference.height()
                                             << "; the picture is in " << actualPath.toStdString();
    }

    QImage diff(reference.size(), QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < reference.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < reference.width(); ++x) {
            if (differs(a[x], r[x], tolerance.channel)) {
                ++differing;
                d[x] = qRgb(255, 0, 0);
            } else {
                // Squeezes the grey into 192 to 255 (black gives 192, white 192 + 63 = 255), pale
                // enough for the red to stand out.
                const int grey = 192 + qGray(r[x]) / 4;  // the reference, faded
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    // Multiplies as double, so a large picture cannot overflow int. At a maxFraction of 0.002, a
    // 100 x 100 picture passes with 20 differing pixels and fails with 21.
    const double fraction = double(differing) / (double(reference.width()) * reference.height());
    if (fraction <= tolerance.maxFraction)
        return ::testing::AssertionSuccess();
    save(picture, actualPath);
    save(diff, diffPath);
    return ::testing::AssertionFailure() << name.toStdString() << ": " << differing << " pixels ("
                                         << QString::number(fraction * 100, 'f', 3).toStdString() << "%) differ from "
                                         << referencePath.toStdString() << " by more than " << tolerance.channel
                                         << ", allowed " << QString::number(tolerance.maxFraction * 100, 'f', 3).toStdString()
                                         << "%; see " << actualPath.toStdString() << " and " << diffPath.toStdString();
}

} // namespace testing_support

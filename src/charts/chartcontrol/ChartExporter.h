#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QPrinter;

namespace charts {

class ChartModel;

// Pictures and files of a chart at a given size in pixels. Files are written atomically (a
// temporary file in the target folder, renamed when complete); every function returns false,
// leaving no partial file, when the size is unusable or the file cannot be written.
class ChartExporter {
public:
    static QImage renderImage(const ChartModel& model, const QSize& size);

    static bool writeBmp(const ChartModel& model, const QSize& size, const QString& path);
    static bool writePng(const ChartModel& model, const QSize& size, const QString& path);
    static bool writeJpeg(const ChartModel& model, const QSize& size, const QString& path, int quality = 100);
    // A placeable metafile that embeds the chart as a bitmap.
    static bool writeWmf(const ChartModel& model, const QSize& size, const QString& path);
    static bool writeSvg(const ChartModel& model, const QSize& size, const QString& path);
    static bool writePdf(const ChartModel& model, const QSize& size, const QString& path);
    // The bitmap on the clipboard.
    static bool copyToClipboard(const ChartModel& model, const QSize& size);
    // One page, the chart scaled to fit the printable area with its proportions kept.
    static bool print(const ChartModel& model, const QSize& size, QPrinter& printer);

    static bool usableSize(const QSize& size);

private:
    static bool writeBytes(const QString& path, const QByteArray& bytes);
    static bool writeImage(const QImage& image, const QString& path, const char* format, int quality);
};

} // namespace charts

/*
 * Draws a chart at a size in pixels and sends the result to a file, the clipboard or a printer.
 * The bitmap formats, the metafile and the clipboard share renderImage, whose null image stands
 * for failure and is tested before anything is passed on. SVG, PDF and printing hand the renderer
 * a painter on their own device instead, so the chart stays vector drawing where the renderer
 * draws vectors. File formats are built completely in memory and then go through writeBytes, so a
 * failed encoding never reaches the target path. No state is kept between calls.
 */
#include "charts/chartcontrol/ChartExporter.h"

#include "charts/chartcontrol/ChartModel.h"
#include "charts/chartcontrol/ChartRenderer.h"
#include "charts/chartcontrol/WmfWriter.h"
#include "platform/UserFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>

#include <exception>

namespace charts {

namespace {
// Limits the memory a picture can take: at four bytes a pixel, a square of this side already needs
// 1 GiB.
constexpr int MaxSide = 16384;
}

bool ChartExporter::usableSize(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxSide && size.height() <= MaxSide;
}

QImage ChartExporter::renderImage(const ChartModel& model, const QSize& size)
{
    if (!usableSize(size))
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // A new QImage holds uninitialised memory, so whatever the renderer leaves unpainted would
    // show as noise without this.
    image.fill(Qt::white);
    QPainter painter(&image);
    ChartRenderer::render(model, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

bool ChartExporter::writeBytes(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || bytes.isEmpty())
        return false;
    return platform::UserFile::write(path, bytes);
}

bool ChartExporter::writeImage(const QImage& image, const QString& path, const char* format, int quality)
{
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return false;
    return writeBytes(path, bytes);
}

bool ChartExporter::writeBmp(const ChartModel& model, const QSize& size, const QString& path)
{
    return writeImage(renderImage(model, size), path, "bmp", -1);
}

bool ChartExporter::writePng(const ChartModel& model, const QSize& size, const QString& path)
{
    return writeImage(renderImage(model, size), path, "png", -1);
}

bool ChartExporter::writeJpeg(const ChartModel& model, const QSize& size, const QString& path, int quality)
{
    // The other bitmap formats pass -1, which leaves the choice to the encoder. Here -1 is clamped
    // to 0, the strongest compression, and 150 becomes 100.
    return writeImage(renderImage(model, size), path, "jpeg", qBound(0, quality, 100));
}

bool ChartExporter::writeWmf(const ChartModel& model, const QSize& size, const QString& path)
{
    const QImage image = renderImage(model, size);
    if (image.isNull())
        return false;
    return writeBytes(path, WmfWriter::placeableWithBitmap(image));
}

bool ChartExporter::writeSvg(const ChartModel& model, const QSize& size, const QString& path)
{
    if (!usableSize(size) || path.isEmpty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // Matches the 96 dpi that ChartFont::toQFont assumes when it turns points into pixels.
    generator.setResolution(96);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    ChartRenderer::render(model, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // QSvgGenerator completes its document when painting ends, so the buffer must not be read
    // before this call.
    painter.end();
    return writeBytes(path, bytes);
}

bool ChartExporter::writePdf(const ChartModel& model, const QSize& size, const QString& path)
{
    if (!usableSize(size) || path.isEmpty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the bytes are used, so the PDF is finished by
        // then.
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Converts pixels at 96 dpi into points at 72 per inch: a chart 960 pixels wide gets a
        // page of 720 points, which is 960 units again at the writer's resolution. With no margins
        // the chart fills the page exactly.
        writer.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / 96.0, size.height() * 72.0 / 96.0),
                                     QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        ChartRenderer::render(model, painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
    }
    return writeBytes(path, bytes);
}

bool ChartExporter::copyToClipboard(const ChartModel& model, const QSize& size)
{
    const QImage image = renderImage(model, size);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (image.isNull() || !clipboard)
        return false;
    clipboard->setImage(image);
    return true;
}

bool ChartExporter::print(const ChartModel& model, const QSize& size, QPrinter& printer)
{
    if (!usableSize(size))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The smaller ratio makes both sides fit: a chart of 800 by 400 on a page of 4800 by 6400 is
    // scaled by 6, not 16. It starts at the top left corner of the painter and is not centred.
    const double scale = std::min(page.width() / size.width(), page.height() / size.height());
    painter.scale(scale, scale);
    ChartRenderer::render(model, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return painter.end();
}

} // namespace charts

/*
 * Exports a 360 x 240 chart by each output route and reads the result back, with Qt's own readers
 * or, for the metafile, field by field from the raw bytes. The chart's rendered image is the
 * reference that the bitmap and metafile pixels must match. Every file goes into a temporary
 * folder belonging to the one test, so the failure test can count what is left in it.
 */
#include "ChartFixtures.h"
#include "charts/chartcontrol/ChartControl.h"
#include "charts/chartcontrol/ChartExporter.h"
#include "charts/chartcontrol/WmfWriter.h"

#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace charts;

namespace {

// Each test gets its own folder, which QTemporaryDir deletes together with the fixture.
class ChartExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs without a
        // folder.
        ASSERT_TRUE(dir.isValid());
        chart.resize(360, 240);
        chart_test::plain(chart.model());
        chart_test::fill(chart.model(), {{10, 40, 25}});
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ChartControl chart;
};

// One record as its six-byte header gives it: the length counts 16-bit words and includes the
// header, and the offset is the header's byte position in the file.
struct WmfRecord {
    quint32 words;
    quint16 function;
    qint64 offset;
};

} // namespace

TEST_F(ChartExportTest, BitmapGoesToTheClipboardOrABmpFile)
{
    // Emptied first, so an image left there earlier cannot pass for the export. A null target
    // means the clipboard, a file name means a file.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(chart.Export(4, platform::Variant::null()));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(360, 240));
    // QImage's comparison also takes the pixel format into account, hence the conversion.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), chart.renderImage()) << "the copy is the chart as it looks";

    ASSERT_TRUE(chart.Export(4, platform::Variant(path("chart.bmp"))));
    QImageReader reader(path("chart.bmp"));
    EXPECT_EQ(reader.format(), "bmp");
    const QImage bmp = reader.read();
    EXPECT_EQ(bmp.size(), QSize(360, 240));
    EXPECT_EQ(bmp.convertToFormat(QImage::Format_RGB32), chart.renderImage());
}

TEST_F(ChartExportTest, MetafileIsPlaceableAndEmbedsTheBitmap)
{
    ASSERT_TRUE(chart.Export(5, platform::Variant(path("chart.wmf"))));
    QFile file(path("chart.wmf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QDataStream ds(bytes);
    // QDataStream reads big-endian unless told otherwise, while metafile fields are little-endian.
    ds.setByteOrder(QDataStream::LittleEndian);

    // Placeable header.
    quint16 words[10];
    for (quint16& w : words)
        ds >> w;
    quint16 checksum = 0;
    ds >> checksum;
    // The low word comes first. The cast before the shift keeps the high word out of the sign bit
    // of an int.
    EXPECT_EQ(words[0] | (quint32(words[1]) << 16), 0x9AC6CDD7u);
    EXPECT_EQ(words[3], 0);   // left
    EXPECT_EQ(words[4], 0);   // top
    EXPECT_EQ(words[5], 360); // right
    EXPECT_EQ(words[6], 240); // bottom
    EXPECT_EQ(words[7], 96);  // units per inch
    // The checksum is the exclusive or of the ten words before it, itself left out.
    quint16 x = 0;
    for (quint16 w : words)
        x ^= w;
    EXPECT_EQ(checksum, x);

    // Metafile header.
    quint16 type, headerSize, version, objects, members;
    quint32 sizeWords, maxRecord;
    // The fields take 2+2+2+4+2+4+2 = 18 bytes, which are the nine words expected as the header
    // size.
    ds >> type >> headerSize >> version >> sizeWords >> objects >> maxRecord >> members;
    EXPECT_EQ(type, 1);
    EXPECT_EQ(headerSize, 9);
    EXPECT_EQ(version, 0x0300);
    // The stored size counts words and leaves out the 22 bytes of the placeable header.
    EXPECT_EQ(qint64(sizeWords) * 2 + 22, bytes.size());

    // Records up to the end record; exactly one StretchDIB, the largest.
    std::vector<WmfRecord> records;
    // The first record starts at byte 40, after both headers.
    qint64 offset = 22 + 18;
    while (offset + 6 <= bytes.size()) {
        QDataStream rs(bytes.mid(offset, 6));
        rs.setByteOrder(QDataStream::LittleEndian);
        WmfRecord r{0, 0, offset};
        rs >> r.words >> r.function;
        // A record is never shorter than its own three-word header; a length of zero would keep
        // this loop on the same offset for ever.
        ASSERT_GE(r.words, 3u);
        records.push_back(r);
        offset += qint64(r.words) * 2;
        if (r.function == 0)
            break;
    }
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, 0x0000);
    EXPECT_EQ(records.back().words, 3u);
    // Nothing may follow the end record.
    EXPECT_EQ(offset, bytes.size());
    const auto dib = std::find_if(records.begin(), records.end(), [](const WmfRecord& r) { return r.function == 0x0F43; });
    ASSERT_NE(dib, records.end());
    EXPECT_EQ(dib->words, maxRecord);

    QDataStream rs(bytes.mid(dib->offset + 6));
    rs.setByteOrder(QDataStream::LittleEndian);
    quint32 rop;
    quint16 usage;
    // Heights come before widths and y before x. The fields are signed 16-bit, so no side can
    // exceed 32767.
    qint16 srcH, srcW, ySrc, xSrc, dstH, dstW, yDst, xDst;
    rs >> rop >> usage >> srcH >> srcW >> ySrc >> xSrc >> dstH >> dstW >> yDst >> xDst;
    EXPECT_EQ(rop, 0x00CC0020u);
    EXPECT_EQ(srcW, 360);
    EXPECT_EQ(srcH, 240);
    EXPECT_EQ(dstW, 360);
    EXPECT_EQ(dstH, 240);
    quint32 biSize, compression, imageSize;
    qint32 biWidth, biHeight;
    quint16 planes, bits;
    // Reads the first 24 of the bitmap header's 40 bytes, enough for the size, depth and length
    // checks.
    rs >> biSize >> biWidth >> biHeight >> planes >> bits >> compression >> imageSize;
    EXPECT_EQ(biSize, 40u);
    EXPECT_EQ(biWidth, 360);
    EXPECT_EQ(biHeight, 240) << "bottom-up rows";
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(compression, 0u);
    // A row takes 360 x 3 = 1080 bytes, already a multiple of four, so there is no padding:
    // 259,200 bytes in all.
    EXPECT_EQ(imageSize, 360u * 3 * 240);

    // The pixels are the chart's, last row first, in blue-green-red order.
    const QImage expected = chart.renderImage();
    // Skips the record header (6), the raster operation (4), the usage (2), eight 16-bit fields
    // (16) and the bitmap header (40).
    const qint64 pixels = dib->offset + 6 + 4 + 2 + 16 + 40;
    for (const QPoint& at : {QPoint(5, 5), QPoint(180, 200), QPoint(300, 120)}) {
        // The point (5, 5) lies in stored row 234, so its pixel starts at 234 x 1080 + 15 =
        // 252,735.
        const qint64 o = pixels + qint64(239 - at.y()) * 360 * 3 + at.x() * 3;
        const QColor got{int(quint8(bytes[o + 2])), int(quint8(bytes[o + 1])), int(quint8(bytes[o]))};
        EXPECT_EQ(got, expected.pixelColor(at)) << at.x() << "," << at.y();
    }
}

TEST_F(ChartExportTest, ImageVectorAndPrintFormatsReadBack)
{
    ASSERT_TRUE(chart.exportPng(path("c.png")));
    EXPECT_EQ(QImage(path("c.png")).size(), QSize(360, 240));
    ASSERT_TRUE(chart.exportJpeg(path("c.jpg"), 90));
    QImageReader jpeg(path("c.jpg"));
    EXPECT_EQ(jpeg.format(), "jpeg");
    // JPEG is lossy, so its size is compared and not its pixels.
    EXPECT_EQ(jpeg.size(), QSize(360, 240));

    ASSERT_TRUE(chart.exportSvg(path("c.svg")));
    QSvgRenderer svg(path("c.svg"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 360, 240));

    ASSERT_TRUE(chart.exportPdf(path("c.pdf")));
    QFile pdf(path("c.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));

    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF file needs no real printer; the size check further down rules out an
    // empty result.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("printed.pdf"));
    EXPECT_TRUE(chart.print(printer));
    EXPECT_GT(QFileInfo(path("printed.pdf")).size(), 500);
}

TEST_F(ChartExportTest, FailedExportsReturnFalseAndLeaveNothingBehind)
{
    // A file standing where a folder should be makes every target unwritable.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = path("blocker/chart.bmp");
    EXPECT_FALSE(chart.Export(4, platform::Variant(bad)));
    EXPECT_FALSE(chart.Export(5, platform::Variant(bad)));
    EXPECT_FALSE(chart.Export(5, platform::Variant::null())) << "a metafile needs a file name";
    // The path is writable here, so the refusal comes from the format code 7.
    EXPECT_FALSE(chart.Export(7, platform::Variant(path("x.bin"))));
    EXPECT_FALSE(chart.exportPng(bad));
    EXPECT_FALSE(chart.exportSvg(bad));
    EXPECT_FALSE(chart.exportPdf(bad));
    EXPECT_FALSE(QFileInfo::exists(path("x.bin")));

    // An existing file is replaced whole or not at all.
    ASSERT_TRUE(chart.exportPng(path("keep.png")));
    // Each attempt below aims at this good file with a size that cannot be written: a width of 0,
    // then 40000, beyond the metafile's 16-bit limit.
    const qint64 before = QFileInfo(path("keep.png")).size();
    EXPECT_FALSE(ChartExporter::writePng(chart.model(), QSize(0, 10), path("keep.png")));
    EXPECT_FALSE(ChartExporter::writeWmf(chart.model(), QSize(40000, 10), path("keep.png")));
    EXPECT_EQ(QFileInfo(path("keep.png")).size(), before);
    // The two are the blocker and keep.png.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary files are left";

    // One pixel past 32767, the largest side a signed 16-bit field holds.
    EXPECT_TRUE(WmfWriter::placeableWithBitmap(QImage(QSize(32768, 1), QImage::Format_RGB32)).isEmpty());
    EXPECT_TRUE(WmfWriter::placeableWithBitmap(QImage()).isEmpty());
}

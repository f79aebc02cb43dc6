#include "GridTestSupport.h"

#include "pivotgrid/GridExporter.h"
#include "pivotgrid/GridPrinter.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

using namespace pivotgrid;
using grid_test::SalesGrid;

namespace {

// One entry of a zip archive (an .xlsx), or an empty array when it is missing.
QByteArray zipEntry(const QString& archive, const char* name)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
        char buf[8192];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, int(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(PivotGridExport, SheetModelHeadingsMergesTotalsAndTitle)
{
    SalesGrid t;
    t.grid.setHeaderCaption("");
    struct Case {
        const char* what;
        bool totals, merge;
        int rows, cols, merges;
        const char* row3;
        const char* row4;
    };
    // 10 lines (4 totals) and 7 columns (1 total); 2 row-heading columns, 1 heading line.
    const Case cases[] = {
        {"everything, merged", true, true, 11, 9, 3 + 3, "North", ""},
        {"no totals, merged", false, true, 7, 8, 2, "", "South"},
        {"everything, repeated", true, false, 11, 9, 0, "North", "North"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sheet = GridExporter::build(t.grid, {c.totals, true, false, c.merge});
        EXPECT_EQ(sheet.rows, c.rows);
        EXPECT_EQ(sheet.cols, c.cols);
        EXPECT_EQ(int(sheet.merges.size()), c.merges);
        EXPECT_EQ(sheet.at(0, 0).text, "Region");
        EXPECT_EQ(sheet.at(0, 1).text, "City");
        EXPECT_EQ(sheet.at(0, 2).text, "01 Jan");
        EXPECT_EQ(sheet.at(1, 0).text, "East");
        EXPECT_EQ(sheet.at(3, 0).text, c.row3);
        EXPECT_EQ(sheet.at(4, 0).text, c.row4);
        EXPECT_TRUE(sheet.at(1, 2).isNumber);
        EXPECT_DOUBLE_EQ(sheet.at(1, 2).number, t.cube.DataValue(0, 0));
        EXPECT_EQ(sheet.at(1, 2).numberFormat, "#,##0");
    }
    // A total line spans the row-heading columns; the grand total is "Total".
    const auto sheet = GridExporter::build(t.grid, {true, false, false, true});
    EXPECT_EQ(sheet.at(2, 0).text, "East Total");
    EXPECT_EQ(sheet.at(10, 0).text, "Total");
    EXPECT_TRUE(sheet.at(1, 2).numberFormat.isEmpty());
    EXPECT_EQ(sheet.at(1, 2).text, QString::number(t.cube.DataValue(0, 0), 'g', 15));
    bool spansTotal = false;
    for (const auto& m : sheet.merges)
        spansTotal |= m.r0 == 2 && m.c0 == 0 && m.r1 == 2 && m.c1 == 1;
    EXPECT_TRUE(spansTotal);
    // A header caption becomes a title line over the whole width.
    t.grid.setHeaderCaption("Sales by region");
    const auto titled = GridExporter::build(t.grid, {true, true, false, true});
    EXPECT_EQ(titled.titleRows, 1);
    EXPECT_EQ(titled.at(0, 0).text, "Sales by region");
    EXPECT_EQ(titled.at(1, 0).text, "Region");
}

TEST(PivotGridExport, XlsxKeepsTextsAsTextsWithFormatsColoursAndMerges)
{
    SalesGrid t;
    QTemporaryDir dir;
    t.grid.setHeaderCaption("");
    t.city.DataItems().Item("Rome").setCaption("=SUM(A1:A9)");
    int fetches = 0;
    pivot::connectDirect(&t.grid, &IPivotGrid::FetchAttributes, [&](pivot::CellAttributes* a) {
        ++fetches;
        if (a->Row == 0 && a->Column == 0)
            a->BackColor = 0x0000FF;   // red marker
    });
    const QString file = dir.filePath("view.xls");   // the name's ending does not change the format
    t.grid.ExportToExcel(file, true, true, true, true);
    EXPECT_EQ(fetches, t.cube.RowCount() * t.cube.ColCount());
    const QString sheet = QString::fromUtf8(zipEntry(file, "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(zipEntry(file, "xl/sharedStrings.xml"));
    const QString styles = QString::fromUtf8(zipEntry(file, "xl/styles.xml"));
    const QString book = QString::fromUtf8(zipEntry(file, "xl/workbook.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(book.contains("name=\"Sheet1\""));
    EXPECT_TRUE(strings.contains("=SUM(A1:A9)"));
    EXPECT_FALSE(sheet.contains("<f>"));
    EXPECT_TRUE(strings.contains("North Total"));
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A3:B3\"/>"));   // "East Total" over both heading columns
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0\""));
    EXPECT_TRUE(styles.contains("FFFF0000"));   // the listener's red fill
    // The first data cell is a number cell.
    const QRegularExpression c2(R"(<c r="C2"[^>]*>(<v>[^<]*</v>))");
    const auto m = c2.match(sheet);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_FALSE(m.captured(0).contains("t=\"s\""));
}

// Sums of values with two decimals carry noise in their last bits; the exported numbers are the
// decimals the data had, in the sheet model and in the file.
TEST(PivotGridExport, NumbersLeaveWithoutTheNoiseOfTheirSums)
{
    PivotGrid grid;
    pivot::PivotCube& cube = *grid.cube();
    cube.Fields().Add("Country", "Country", pivot::RowArea);
    cube.Fields().Add("Sales", "Sales", pivot::DataArea).setNumberFormat("#,##0.00");
    QVariantList rows;
    for (int i = 0; i < 38; ++i)
        rows << QVariant(QVariantList{"Argentina", 0.99});
    // Far more noise than 15 digits hide: 85.13999999999993.
    for (int i = 0; i < 86; ++i)
        rows << QVariant(QVariantList{"Brazil", 0.99});
    for (double v : {13.86, 23.76, 0.1, 0.2})
        rows << QVariant(QVariantList{"Denmark", v});
    for (double v : {2000.0, 326.6, 0.1, 0.1})
        rows << QVariant(QVariantList{"Italy", v});
    cube.AddRowEx(rows);
    cube.setAutoDataRefresh(true);
    const struct {
        const char* country;
        double value;
        const char* written;
    } cases[] = {{"Argentina", 37.62, "37.62"}, {"Brazil", 85.14, "85.14"}, {"Denmark", 37.92, "37.92"},
                 {"Italy", 2326.8, "2326.8"}};
    const auto sheet = GridExporter::build(grid, {false, false, false, true});
    QTemporaryDir dir;
    const QString file = dir.filePath("view.xlsx");
    grid.ExportToExcel(file, false, false, false, true);
    const QString xml = QString::fromUtf8(zipEntry(file, "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(xml.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        int r = 0;
        while (r < sheet.rows && sheet.at(r, 0).text != QLatin1String(c.country))
            ++r;
        ASSERT_LT(r, sheet.rows);
        EXPECT_EQ(sheet.at(r, 1).number, c.value);
        EXPECT_EQ(sheet.at(r, 1).text, QString::fromLatin1(c.written));
        EXPECT_TRUE(xml.contains(QStringLiteral("<v>%1</v>").arg(QString::fromLatin1(c.written))));
    }
}

TEST(PivotGridExport, HtmlEscapesTextsAndSpansHeadings)
{
    SalesGrid t;
    QTemporaryDir dir;
    t.grid.setHeaderCaption("Q1 <draft> & \"final\"");
    t.city.DataItems().Item("Rome").setCaption("<b>Rome</b> & 'co'");
    const QString file = dir.filePath("view.html");
    t.grid.ExportToHTML(file, true, true, true, true);
    const QString html = readText(file);
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains("&lt;b&gt;Rome&lt;/b&gt; &amp; &#39;co&#39;"));
    EXPECT_FALSE(html.contains("<b>Rome"));
    EXPECT_TRUE(html.contains("Q1 &lt;draft&gt; &amp; &quot;final&quot;"));
    EXPECT_TRUE(html.contains("<th rowspan=\"3\""));   // South over its three cities
    EXPECT_TRUE(html.contains("colspan=\"2\""));       // totals over both heading columns
    EXPECT_TRUE(html.contains(t.cube.TextValue(0, 0)));
    EXPECT_TRUE(html.contains("background-color: #FFFFFF"));
    // Plain numbers and no colours.
    t.grid.ExportToHTML(file, false, false, false, false);
    const QString plain = readText(file);
    EXPECT_FALSE(plain.contains("rowspan"));
    EXPECT_FALSE(plain.contains("background-color"));
    EXPECT_FALSE(plain.contains("North Total"));
    EXPECT_TRUE(plain.contains(">" + QString::number(t.cube.DataValue(0, 0), 'g', 15) + "<"));
}

TEST(PivotGridExport, AFailedWriteThrows75AndKeepsTheTarget)
{
    SalesGrid t;
    QTemporaryDir dir;
    EXPECT_EQ(grid_test::errorOf([&] { t.grid.ExportToHTML(dir.filePath("missing/x.html"), true, true, true, true); }), 75);
    EXPECT_EQ(grid_test::errorOf([&] { t.grid.ExportToExcel(dir.filePath("missing/x.xlsx"), true, true, true, true); }), 75);
    // A target that is a folder cannot be replaced: the folder stays, no temporary file is left behind.
    QDir(dir.path()).mkdir("taken.html");
    EXPECT_EQ(grid_test::errorOf([&] { t.grid.ExportToHTML(dir.filePath("taken.html"), true, true, true, true); }), 75);
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.html")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST(PivotGridPrint, PageTextsAndPagesToPdf)
{
    struct Case {
        const char* caption;
        int page, pages;
        const char* text;
    };
    const Case cases[] = {
        {"P\xc3\xa1gina &P de &PP", 2, 7, "P\xc3\xa1gina 2 de 7"},
        {"&PP pages", 1, 12, "12 pages"},
        {"no marks", 3, 4, "no marks"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridPrinter::pageText(QString::fromUtf8(c.caption), c.page, c.pages), QString::fromUtf8(c.text));

    SalesGrid t;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("one.pdf"));
    const int pages = t.grid.printTo(printer);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(printer.docName(), "Lumetra Dorodado Zarodoriruzo");
    // Forced breaks every 2 columns and 3 rows: 4 column pages x 4 row pages.
    t.grid.setColPageBreak(2);
    t.grid.setRowPageBreak(3);
    QPrinter paged(QPrinter::HighResolution);
    paged.setOutputFormat(QPrinter::PdfFormat);
    paged.setOutputFileName(dir.filePath("paged.pdf"));
    EXPECT_EQ(t.grid.printTo(paged), 16);
    EXPECT_GT(QFileInfo(dir.filePath("paged.pdf")).size(), QFileInfo(dir.filePath("one.pdf")).size());
}

TEST(PivotGridPrint, PreviewLaysOutPagesThroughTheDialog)
{
    SalesGrid t;
    int drawn = -1;
    QString title;
    PivotGrid::setPreviewRunner([&](QPrintPreviewDialog& dialog) {
        title = dialog.windowTitle();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QTemporaryDir dir;
        printer.setOutputFileName(dir.filePath("preview.pdf"));
        emit dialog.paintRequested(&printer);
        drawn = QFileInfo(dir.filePath("preview.pdf")).size() > 0 ? 1 : 0;
    });
    t.grid.setPrinterJobName("Lumetra Dorodado Zarodoriruzo");
    t.grid.setPrinterOrientation(2);
    t.grid.PrintPreview();
    PivotGrid::setPreviewRunner(nullptr);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(title, "Lumetra Dorodado Zarodoriruzo");
}

TEST(PivotGridPrint, PrintExWithoutAPrinterThrowsTheNoPrinterError)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    SalesGrid t;
    try {
        t.grid.PrintEx(false, 0, 0);
        FAIL() << "no error";
    } catch (const pivot::PivotError& e) {
        EXPECT_EQ(e.number(), int(0x80010108));
        EXPECT_EQ(e.description(), "No printer available");
        EXPECT_EQ(e.source(), "PivotGrid");
    }
}

TEST(PivotGridPrint, PrintedCellsRaiseFetchAttributesOncePerPage)
{
    SalesGrid t;
    QTemporaryDir dir;
    int calls = 0;
    pivot::connectDirect(&t.grid, &IPivotGrid::FetchAttributes, [&](pivot::CellAttributes*) { ++calls; });
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("cells.pdf"));
    t.grid.setIncludeColorsInPrintout(false);
    t.grid.printTo(printer);
    EXPECT_EQ(calls, t.cube.RowCount() * t.cube.ColCount());
}

TEST(PivotGridPrint, LandscapePageWithHeaderAndFooter)
{
    SalesGrid t;
    t.grid.setPrinterOrientation(2);
    t.grid.setHeaderCaption("Sales by region");
    t.grid.setFooterCaption(QString::fromUtf8("Página &P de &PP"));
    t.grid.setPrintColFieldNames(true);
    t.cube.setTotalsBackColor(0xEEE2D8);
    t.cube.setHeadingsBackColor(0xF7EFE9);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QDir::currentPath() + "/screenshots/pivotgrid_print.pdf";
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    printer.setOutputFileName(pdf);
    EXPECT_EQ(t.grid.printTo(printer), 1);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

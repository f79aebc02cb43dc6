#include "GridTestSupport.h"

#include "common/ChildProcess.h"
#include "common/NumeroNoLocal.h"
#include "pivotgrid/GridExporter.h"
#include "pivotgrid/GridPrinter.h"
#include "sources/files/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

#include <limits>
#include <vector>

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

// Sales of three countries, each a sum of values with two decimals.
struct CountrySales {
    const char* country;
    double value;
    const char* written;
};
const CountrySales kCountrySales[] = {
    {"Argentina", 37.62, "37.62"}, {"Brazil", 85.14, "85.14"}, {"Denmark", 37.92, "37.92"}, {"Italy", 2326.8, "2326.8"}};

void fillCountrySales(PivotGrid& grid)
{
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
}

// The country sales exported to the workbook named by the argument, in a process of its own started under
// the locale the parent chose, the way the program starts.
const testing_support::ChildRoutine exportCountrySales("exportCountrySales", [](const QStringList& arguments) {
    PivotGrid grid;
    fillCountrySales(grid);
    grid.setExportTitle(QString::fromUtf8("Vendas por país"));
    try {
        grid.ExportToExcel(arguments.value(0), true, true, true, true);
    } catch (const pivot::PivotError&) {
        return 1;
    }
    return 0;
});

// Python's openpyxl reading a workbook: its sheet's name, then one line per cell that holds a number or a text and
// per column width. The interpreter is Debian's, which scripts/deps.sh gives openpyxl.
QStringList readWithOpenpyxl(const QString& file, QString* error)
{
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PYTHONIOENCODING", "utf-8");
    reader.setProcessEnvironment(environment);
    reader.start(python, {"-c",
                          "import sys, openpyxl\n"
                          "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                          "print(sheet.title)\n"
                          "for row in sheet.iter_rows():\n"
                          "    for cell in row:\n"
                          "        if type(cell.value) in (int, float, str):\n"
                          "            print(cell.coordinate, repr(cell.value))\n"
                          "for column, dimension in sorted(sheet.column_dimensions.items()):\n"
                          "    print('width', column, repr(float(dimension.width)))\n",
                          file});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        *error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString();
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A line of a view as each of its exports must hold it: its item, its number, its text as the grid shows it, the
// number as the workbook's XML writes it and as Python writes the double openpyxl reads from it.
struct ExportedLine {
    QString country;
    double number = 0;
    QString text, written, read;
};

// Exports the view every way a user takes it (the sheet its exports are built from, the workbook, the page) and
// finds each line, after the heading, in each, and in the workbook as the program's reader and openpyxl read it.
void expectLinesInEveryExport(PivotGrid& grid, const QTemporaryDir& dir, bool totals, bool formatted,
                              const std::vector<ExportedLine>& expected)
{
    const auto sheet = GridExporter::build(grid, {totals, formatted, false, true});
    const QString xlsx = dir.filePath("view.xlsx"), html = dir.filePath("view.html");
    grid.ExportToExcel(xlsx, totals, formatted, false, true);
    grid.ExportToHTML(html, totals, formatted, false, true);
    const QString xml = QString::fromUtf8(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    const QString page = readText(html);
    const QList<sources::files::SheetTable> tables = sources::files::XlsxReader::read(xlsx, false);
    ASSERT_EQ(tables.size(), 1);
    QString error;
    const QStringList lines = readWithOpenpyxl(xlsx, &error);
    ASSERT_FALSE(lines.isEmpty()) << "openpyxl refused the workbook: " << error.toStdString();
    for (int i = 0; i < int(expected.size()); ++i) {
        const ExportedLine& e = expected[std::size_t(i)];
        SCOPED_TRACE(e.country.toStdString());
        ASSERT_EQ(sheet.at(1 + i, 0).text, e.country);
        EXPECT_EQ(sheet.at(1 + i, 1).number, e.number);
        EXPECT_EQ(sheet.at(1 + i, 1).text, e.text);
        EXPECT_TRUE(page.contains(">" + e.text + "<")) << page.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<v>%1</v>").arg(e.written))) << xml.toStdString();
        bool read = false;
        for (const QList<platform::Variant>& row : tables.first().rows)
            if (row.size() == 2 && row.at(0).toString() == e.country) {
                EXPECT_EQ(row.at(1).toDouble(), e.number);
                read = true;
            }
        EXPECT_TRUE(read);
        EXPECT_TRUE(lines.contains(QStringLiteral("B%1 %2").arg(2 + i).arg(e.read))) << lines.join(" | ").toStdString();
    }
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
    EXPECT_TRUE(book.contains("name=\"view\""));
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
    fillCountrySales(grid);
    const auto& cases = kCountrySales;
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

// Sums taken exactly, of sixteen digits and past 2^53 cents: the sheet holds the double nearest to each and every digit
// it has as its text; the workbook gives that double back to a spreadsheet (with 17 digits where the 16 the writer
// prints do not); the page shows the exact decimal, plain or formatted in the user's locale.
TEST(PivotGridExport, ExactSumsLeaveWithEveryDigit)
{
    PivotGrid grid;
    pivot::PivotCube& cube = *grid.cube();
    cube.Fields().Add("Country", "Country", pivot::RowArea);
    cube.Fields().Add("Sales", "Sales", pivot::DataArea).setNumberFormat("#,##0.00");
    QVariantList rows;
    rows << QVariant(QVariantList{"Argentina", 12345678901234.56});
    for (int i = 0; i < 123; ++i)
        rows << QVariant(QVariantList{"Brazil", 9876543210987.65});
    rows << QVariant(QVariantList{"Brazil", 0.35});
    cube.AddRowEx(rows);
    cube.setAutoDataRefresh(true);
    grid.setHeaderCaption("");
    const struct {
        const char* country;
        double value;
        const char* plain;
        const char* shown;   // with C's separators
        const char* read;    // as the workbook holds it, and as Python writes the double it reads
    } cases[] = {
        {"Argentina", 12345678901234.56, "12345678901234.56", "12,345,678,901,234.56", "12345678901234.56"},
        {"Brazil", 1214814814951481.25, "1214814814951481.3", "1,214,814,814,951,481.30", "1214814814951481.2"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(cube.DataValue(i, 0), cases[i].value) << cases[i].country;
    QTemporaryDir dir;
    for (const bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "plain");
        std::vector<ExportedLine> expected;
        for (const auto& c : cases)
            expected.push_back({QLatin1String(c.country), c.value,
                                formatted ? numeroNoLocal(c.shown) : QString::fromLatin1(c.plain),
                                QLatin1String(c.read), QLatin1String(c.read)});
        expectLinesInEveryExport(grid, dir, true, formatted, expected);
    }
}

// A sum holding a number of 2^62 units or more at its measure's decimals has no exact decimal: the sheet holds it to
// the 15 significant digits of the general rule, as a number, as a plain text and as the grid shows it, in the
// user's locale as in C, in the workbook and the page alike; the sum beside it keeps every digit it has.
TEST(PivotGridExport, ASumBeyondTheUnitsLeavesWithTheDigitsOfItsDouble)
{
    const struct {
        const char* country;
        std::vector<double> values;
        double number;       // as the sheet and the workbook hold it
        const char* plain;
        const char* shown;   // with C's separators
        const char* read;    // as the workbook holds it, and as Python writes the double it reads
    } cases[] = {
        {"Argentina", {123456789012345680.0}, 1.23456789012346e17, "1.23456789012346e+17", "123,456,789,012,346,000.00",
         "1.23456789012346e+17"},
        {"Brazil", {12345678901234.56, 0.35}, 12345678901234.91, "12345678901234.91", "12,345,678,901,234.91",
         "12345678901234.91"},
        {"Chile", {3.3e20}, 3.3e20, "3.3e+20", "330,000,000,000,000,000,000.00", "3.3e+20"},
        {"Denmark", {4700000000000.12, -1e17}, -9.99953e16, "-9.99953e+16", "-99,995,300,000,000,000.00",
         "-9.99953e+16"},
    };
    QTemporaryDir dir;
    for (const int threads : {1, 8}) {
        PivotGrid grid;
        pivot::PivotCube& cube = *grid.cube();
        cube.setWorkerThreads(threads);
        cube.Fields().Add("Country", "Country", pivot::RowArea);
        cube.Fields().Add("Sales", "Sales", pivot::DataArea).setNumberFormat("#,##0.00");
        QVariantList rows;
        for (const auto& c : cases)
            for (const double v : c.values)
                rows << QVariant(QVariantList{c.country, v});
        cube.AddRowEx(rows);
        cube.setAutoDataRefresh(true);
        grid.setHeaderCaption("");
        for (const bool formatted : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << (formatted ? "formatted" : "plain"));
            std::vector<ExportedLine> expected;
            for (const auto& c : cases)
                expected.push_back({QLatin1String(c.country), c.number,
                                    formatted ? numeroNoLocal(c.shown) : QString::fromLatin1(c.plain),
                                    QString::fromLatin1(c.read).toUpper(), QLatin1String(c.read)});
            expectLinesInEveryExport(grid, dir, false, formatted, expected);
        }
    }
}

// The program runs under its users' locale, where the C library writes "37,62": a workbook written there must
// still hold numbers and widths that a spreadsheet reads, ours and another one.
TEST(PivotGridExport, AWorkbookWrittenUnderTheUsersLocaleReadsBackAsNumbers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("vendas.xlsx");
    QProcessEnvironment ptBR;
    for (const char* name : {"LC_ALL", "LANG"})
        ptBR.insert(name, "pt_BR.UTF-8");
    ASSERT_EQ(testing_support::runChild("exportCountrySales", {file}, ptBR), 0);

    const QList<sources::files::SheetTable> tables = sources::files::XlsxReader::read(file, false);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first().name, QString::fromUtf8("Vendas por país$"));
    QString error;
    const QStringList lines = readWithOpenpyxl(file, &error);
    ASSERT_FALSE(lines.isEmpty()) << "openpyxl (python3-openpyxl, scripts/deps.sh test) refused the workbook: "
                                  << error.toStdString();
    EXPECT_EQ(lines.first(), QString::fromUtf8("Vendas por país"));
    for (const CountrySales& c : kCountrySales) {
        SCOPED_TRACE(c.country);
        bool read = false;
        for (const QList<platform::Variant>& row : tables.first().rows)
            if (row.size() == 2 && row.at(0).toString() == QLatin1String(c.country)) {
                EXPECT_EQ(row.at(1).type(), platform::Variant::Type::Double);
                EXPECT_EQ(row.at(1).toDouble(), c.value);
                read = true;
            }
        EXPECT_TRUE(read);
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^B\\d+ %1$").arg(QRegularExpression::escape(c.written)))).size(), 1)
            << lines.join(" | ").toStdString();
    }
    // Every column has a width, and a fractional one came through.
    const QStringList widths = lines.filter(QRegularExpression("^width [A-Z]+ \\d+\\.\\d+$"));
    EXPECT_EQ(widths.size(), 2) << lines.join(" | ").toStdString();
}

// A sum that overflowed and one that is undefined (infinities of both signs) show as the grid's texts for them, in
// the grid and in both exports; the workbook stays one that a spreadsheet opens, and nothing reads "inf" or "nan".
TEST(PivotGridExport, OverflowsAndUndefinedValuesLeaveAsTheGridShowsThem)
{
    const QString infinity = QStringLiteral("\u221E");
    PivotGrid grid;
    pivot::PivotCube& cube = *grid.cube();
    cube.Fields().Add("Country", "Country", pivot::RowArea);
    cube.Fields().Add("Sales", "Sales", pivot::DataArea).setNumberFormat("#,##0.00");
    const double inf = std::numeric_limits<double>::infinity();
    QVariantList rows;
    for (const auto& [country, value] : {std::pair{"Brazil", 1e308}, std::pair{"Brazil", 1e308},
                                         std::pair{"Chile", inf}, std::pair{"Chile", -inf},
                                         std::pair{"Denmark", 2.5}})
        rows << QVariant(QVariantList{country, value});
    cube.AddRowEx(rows);
    cube.setAutoDataRefresh(true);
    grid.setHeaderCaption("");
    // The grid: Brazil, Chile, Denmark, the total.
    QStringList shown;
    pivot::connectDirect(&grid, &IPivotGrid::FetchAttributes, [&](pivot::CellAttributes* a) { shown << a->Text; });
    grid.resize(400, 300);
    grid.Refresh();
    EXPECT_EQ(shown, (QStringList{infinity, "#NUM!", QLocale().toString(2.5, 'f', 2), "#NUM!"}));
    QTemporaryDir dir;
    for (const bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "plain");
        const QString xlsx = dir.filePath("view.xlsx");
        grid.ExportToExcel(xlsx, true, formatted, false, true);
        QString error;
        const QStringList lines = readWithOpenpyxl(xlsx, &error);
        ASSERT_FALSE(lines.isEmpty()) << "openpyxl refused the workbook: " << error.toStdString();
        EXPECT_TRUE(lines.contains("B2 '" + infinity + "'")) << lines.join(" | ").toStdString();
        EXPECT_TRUE(lines.contains("B3 '#NUM!'")) << lines.join(" | ").toStdString();
        EXPECT_TRUE(lines.contains("B4 2.5")) << lines.join(" | ").toStdString();
        EXPECT_TRUE(lines.contains("B5 '#NUM!'")) << lines.join(" | ").toStdString();
        const QString sheet = QString::fromUtf8(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
        EXPECT_FALSE(sheet.contains("INF", Qt::CaseInsensitive) || sheet.contains("NAN", Qt::CaseInsensitive));
        const QString html = dir.filePath("view.html");
        grid.ExportToHTML(html, true, formatted, false, true);
        const QString page = readText(html);
        EXPECT_TRUE(page.contains(">" + infinity + "<")) << page.toStdString();
        EXPECT_EQ(page.count(">#NUM!<"), 2) << page.toStdString();
        EXPECT_FALSE(page.contains(">inf", Qt::CaseInsensitive) || page.contains(">nan", Qt::CaseInsensitive));
    }
}

// The sheet and the page are called after the title the export was given, else after the file.
TEST(PivotGridExport, TheSheetAndThePageTakeTheTitleOrTheFilesName)
{
    SalesGrid t;
    QTemporaryDir dir;
    t.grid.setHeaderCaption("");
    const struct {
        const char* title;
        const char* file;
        const char* sheet;
        const char* page;
    } cases[] = {
        {"Vis\xc3\xa3o geral de vendas", "a.xlsx", "Vis\xc3\xa3o geral de vendas", "Vis\xc3\xa3o geral de vendas"},
        {"", "Vendas 2024.xlsx", "Vendas 2024", "Vendas 2024"},
        {"Q1 <draft> & 'final'", "b.xlsx", "Q1 <draft> & 'final", "Q1 &lt;draft&gt; &amp; &#39;final&#39;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        t.grid.setExportTitle(QString::fromUtf8(c.title));
        const QString xlsx = dir.filePath(QString::fromUtf8(c.file));
        t.grid.ExportToExcel(xlsx, true, true, true, true);
        const QString book = QString::fromUtf8(zipEntry(xlsx, "xl/workbook.xml"));
        const QList<sources::files::SheetTable> tables = sources::files::XlsxReader::read(xlsx, false);
        ASSERT_EQ(tables.size(), 1) << book.toStdString();
        EXPECT_EQ(tables.first().name, QString::fromUtf8(c.sheet) + "$");
        const QString html = dir.filePath(QFileInfo(xlsx).completeBaseName() + ".html");
        t.grid.ExportToHTML(html, true, true, true, true);
        EXPECT_TRUE(readText(html).contains("<title>" + QString::fromUtf8(c.page) + "</title>"));
    }
}

TEST(PivotGridExport, SheetNamesAreWhatAWorkbookAccepts)
{
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Vendas", "Vendas"},
        {"2024/25: [Q1]*?", "2024 25 Q1"},
        {"'Citado'", "Citado"},
        {"Um nome de painel muito mais longo que trinta e um", "Um nome de painel muito mais lo"},
        {"history", "history 1"},
        {"", "Sheet1"},
        {"???", "Sheet1"},
        // 30 characters and one outside the basic plane: it stays whole.
        {"\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1"
         "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1"
         "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xf0\x9f\x93\x88x",
         "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1"
         "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1"
         "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xf0\x9f\x93\x88"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridExporter::sheetName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name)) << c.title;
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

// The page setup shows the margins in the unit where the program runs; what it was changed to stays for
// the pages drawn after.
TEST(PivotGridPrint, PagesAreSetUpInTheLocalesUnitAndThePageSetupIsKept)
{
    const QLocale before;
    const struct {
        QLocale locale;
        QPageLayout::Unit unit;
        double margin;
    } cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), QPageLayout::Millimeter, 12.7},
        {QLocale(QLocale::English, QLocale::UnitedStates), QPageLayout::Inch, 0.5},
        {QLocale(QLocale::German, QLocale::Germany), QPageLayout::Millimeter, 12.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(GridPrinter::pageUnit(c.locale), c.unit);
        QLocale::setDefault(c.locale);
        SalesGrid t;
        t.grid.setPrinterOrientation(2);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("page.pdf"));
        t.grid.printTo(printer);
        EXPECT_EQ(printer.pageLayout().units(), c.unit);
        EXPECT_NEAR(printer.pageLayout().margins().left(), c.margin, 1e-9);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        // What the page setup changed stays.
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        t.grid.printTo(printer);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 20, 1e-9);
    }
    QLocale::setDefault(before);
}

// A caption the screen cuts is printed whole: the columns widen to their texts in the print fonts, and an item
// over several columns is one cell across them.
TEST(PivotGridPrint, CaptionsCutOnScreenArePrintedWhole)
{
    SalesGrid t;
    const QString region = QStringLiteral("Northern Territories and Islands");
    const QString month = QStringLiteral("January of the opening year");
    t.region.DataItems().Item("North").setCaption(region);
    t.month.DataItems().Item("01 Jan").setCaption(month);
    t.channel.setOrientation(pivot::ColumnArea);
    t.region.setWidth(40 * 15);
    for (int c = 0; c < t.cube.ColCount(); ++c)
        t.grid.setColWidth(c, 30 * 15);
    QApplication::processEvents();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("cut.pdf"));
    t.grid.setColPageBreak(4);
    const int pages = t.grid.printTo(printer);
    ASSERT_GT(pages, 1);

    QProcess pdftotext;
    pdftotext.start(QStandardPaths::findExecutable("pdftotext"), {dir.filePath("cut.pdf"), "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext (poppler-utils, scripts/deps.sh test)";
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(region)) << text.toStdString();
    // Over its channels, besides in the caption of its total.
    EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(month) + "(?! Total)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
}

// The preview is titled by the job, whose name the pages carry as the document's while they are drawn; between the
// drawings, when the print dialog proposes its file, the document bears the print file name (the job's when none).
TEST(PivotGridPrint, PreviewLaysOutPagesThroughTheDialog)
{
    for (const char* file : {"", "Vendas 2024-2025"}) {
        SCOPED_TRACE(file);
        SalesGrid t;
        int drawn = -1;
        QString title, before, during, after;
        PivotGrid::setPreviewRunner([&](QPrintPreviewDialog& dialog) {
            title = dialog.windowTitle();
            before = dialog.printer()->docName();
            QPrinter printer(QPrinter::ScreenResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            QTemporaryDir dir;
            printer.setOutputFileName(dir.filePath("preview.pdf"));
            emit dialog.paintRequested(&printer);
            after = printer.docName();
            drawn = QFileInfo(dir.filePath("preview.pdf")).size() > 0 ? 1 : 0;
            // The title the PDF was written with.
            QProcess pdfinfo;
            pdfinfo.start(QStandardPaths::findExecutable("pdfinfo"), {"-enc", "UTF-8", dir.filePath("preview.pdf")});
            ASSERT_TRUE(pdfinfo.waitForFinished(60000)) << "pdfinfo (poppler-utils, scripts/deps.sh test)";
            for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n'))
                if (line.startsWith("Title:"))
                    during = line.mid(6).trimmed();
        });
        t.grid.setPrinterJobName("Vendas 2024/2025");
        t.grid.setPrintFileName(QString::fromLatin1(file));
        t.grid.setPrinterOrientation(2);
        t.grid.PrintPreview();
        PivotGrid::setPreviewRunner(nullptr);
        const QString proposed = *file ? QString::fromLatin1(file) : QStringLiteral("Vendas 2024/2025");
        EXPECT_EQ(drawn, 1);
        EXPECT_EQ(title, "Vendas 2024/2025");
        EXPECT_EQ(before, proposed);
        EXPECT_EQ(during, "Vendas 2024/2025");
        EXPECT_EQ(after, proposed);
    }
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

// Sized to fit, a grid narrower than the landscape page grows to fill its width (at most to twice its
// size) and one wider shrinks onto it; the header keeps its size either way. Not sized to fit, the grid
// keeps its own size.
TEST(PivotGridPrint, SizedToFitTheGridFillsThePagesWidth)
{
    // The page's width, the right end of its rightmost word, and the height of the header's word.
    struct Extent {
        double page = 0, right = 0, header = 0;
    };
    const auto print = [](bool fit, int columnWidth) {
        SalesGrid t;
        t.grid.setPrinterOrientation(2);
        t.grid.setPrinterSizeToFit(fit);
        t.grid.setHeaderCaption("Sales");
        for (int c = 0; c < t.cube.ColCount(); ++c)
            t.grid.setColWidth(c, columnWidth * 15);
        QApplication::processEvents();
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("fit.pdf"));
        EXPECT_EQ(t.grid.printTo(printer), 1);
        QProcess pdftotext;
        pdftotext.start(QStandardPaths::findExecutable("pdftotext"), {"-bbox", dir.filePath("fit.pdf"), "-"});
        EXPECT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext (poppler-utils, scripts/deps.sh test)";
        const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
        Extent e;
        const QRegularExpressionMatch page = QRegularExpression(R"re(<page width="([\d.]+)")re").match(html);
        e.page = page.captured(1).toDouble();
        const QRegularExpression word(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        for (const QRegularExpressionMatch& m : word.globalMatch(html)) {
            e.right = std::max(e.right, m.captured(2).toDouble());
            if (m.captured(4) == "Sales")
                e.header = m.captured(3).toDouble() - m.captured(1).toDouble();
        }
        return e;
    };
    const Extent own = print(false, 50);
    const Extent grown = print(true, 50);
    const Extent shrunk = print(true, 200);
    ASSERT_GT(own.page, 0);
    EXPECT_LT(own.right, own.page * 0.75);
    // Half an inch of margin each side: the grid ends at the right margin.
    EXPECT_GT(grown.right, grown.page * 0.9);
    EXPECT_GT(shrunk.right, shrunk.page * 0.9);
    EXPECT_LE(shrunk.right, shrunk.page - 30);
    EXPECT_NEAR(grown.header, own.header, 0.5);
    EXPECT_NEAR(shrunk.header, own.header, 0.5);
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

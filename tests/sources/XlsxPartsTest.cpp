/*
 * Feeds hand-built workbook parts straight to XlsxReader::readParts, with no zip archive around
 * them, and checks the sheet tables that come back. workbook() assembles the part map; the first
 * two tests give it well-formed sheets and compare columns and rows, the last gives it damaged
 * ones and expects an OleDbError. The flag passed to readParts decides what the first row is: with
 * true it names the columns, with false it stays among the rows.
 */
#include "sources/OleDbError.h"
#include "sources/files/XlsxReader.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace platform;
using namespace sources;
using namespace sources::files;

namespace {

// A workbook of one sheet "S" whose sheet data, shared texts, styles and date system are given.
QHash<QString, QByteArray> workbook(const QByteArray& sheetData, const QByteArray& strings = {},
                                    const QByteArray& styles = {}, bool date1904 = false)
{
    QHash<QString, QByteArray> parts;
    parts.insert(QStringLiteral("xl/workbook.xml"),
                 QByteArray("<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">")
                     + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
                     + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>");
    // The sheet is found through this relationship: r:id rId7 in the workbook leads to the Id
    // here. The target begins with a slash, so it counts from the package root and means the part
    // stored below as xl/worksheets/s.xml.
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
                 "<Relationships><Relationship Id=\"rId7\" Target=\"/xl/worksheets/s.xml\"/></Relationships>");
    parts.insert(QStringLiteral("xl/worksheets/s.xml"), "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>");
    // An empty argument leaves the part out altogether, so the tests that pass none also show that
    // a workbook without shared texts or styles can be read.
    if (!strings.isEmpty())
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), "<sst>" + strings + "</sst>");
    if (!styles.isEmpty())
        parts.insert(QStringLiteral("xl/styles.xml"), "<styleSheet>" + styles + "</styleSheet>");
    return parts;
}

// A cell's s attribute is a zero-based index into cellXfs, not a format id: s=1 leads to format
// 164, a date, s=2 to 165, whose letters stand inside quotes, and s=3 to built-in format 14, which
// needs no numFmt entry.
const QByteArray kDateStyles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; dias&quot;\"/></numFmts>"
                               "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs>";

TEST(XlsxParts, CellsBecomeTheirValues)
{
    struct Case {
        const char* name;
        QByteArray cell;  // one <c> element in A2, under the header "h" in A1
        Variant expected;
        bool date1904 = false;
    };
    // Serial dates count days, with the time of day as the fraction: 45296 is 5 January 2024 and
    // .5 adds twelve hours. The 1904 system starts 1462 days later, so the same day is 45296 -
    // 1462 = 43834.
    const Case cases[] = {
        {"number", "<c r=\"A2\"><v>12.5</v></c>", Variant(12.5)},
        {"shared text with runs", "<c r=\"A2\" t=\"s\"><v>1</v></c>", Variant("ab")},
        {"inline text", "<c r=\"A2\" t=\"inlineStr\"><is><t>x y</t></is></c>", Variant("x y")},
        {"formula text", "<c r=\"A2\" t=\"str\"><f>A1</f><v>h</v></c>", Variant("h")},
        {"boolean", "<c r=\"A2\" t=\"b\"><v>1</v></c>", Variant(true)},
        {"error", "<c r=\"A2\" t=\"e\"><v>#DIV/0!</v></c>", Variant::null()},
        {"custom date format", "<c r=\"A2\" s=\"1\"><v>45296</v></c>", Variant(QDate(2024, 1, 5).startOfDay())},
        {"built-in date format", "<c r=\"A2\" s=\"3\"><v>45296.5</v></c>", Variant(QDateTime(QDate(2024, 1, 5), QTime(12, 0)))},
        {"quoted letters are no date", "<c r=\"A2\" s=\"2\"><v>3</v></c>", Variant(3.0)},
        {"1904 dates", "<c r=\"A2\" s=\"1\"><v>43834</v></c>", Variant(QDate(2024, 1, 5).startOfDay()), true},
        {"ISO date cell", "<c r=\"A2\" t=\"d\"><v>2024-01-05T00:00:00</v></c>", Variant(QDate(2024, 1, 5).startOfDay())},
        {"empty value", "<c r=\"A2\"><v></v></c>", Variant::null()},
    };
    // Index 0 is the header text; index 1 joins its runs "a" and "b" to "ab", and the phonetic
    // text between them must not get in.
    const QByteArray strings = "<si><t>h</t></si><si><r><t>a</t></r><rPh><t>phonetic</t></rPh><r><t>b</t></r></si>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = workbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\">" + c.cell + "</row>",
                                    strings, kDateStyles, c.date1904);
        const QList<SheetTable> tables = XlsxReader::readParts(parts, true);
        // Fatal, because the lines after it index the first table; the row count is guarded the
        // same way.
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(tables[0].name, QStringLiteral("S$"));
        EXPECT_EQ(tables[0].columns, QStringList{"h"});
        ASSERT_EQ(tables[0].rows.size(), 1);
        EXPECT_EQ(tables[0].rows[0].value(0), c.expected);
    }
}

TEST(XlsxParts, GapsAndMissingReferencesKeepCellsInPlace)
{
    // Row 3 is missing, the second cell of row 2 has no reference, column C is skipped.
    const auto parts = workbook("<row r=\"1\"><c><v>1</v></c><c><v>2</v></c><c r=\"D1\"><v>4</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c><v>6</v></c></row>"
                                "<row r=\"4\"><c r=\"D4\"><v>7</v></c></row>");
    // A cell without a reference follows the one before it, so row 1 fills A and B, and D1 leaves
    // C null. Each row is padded to the widest one, four columns, and the absent row 3 becomes a
    // row of nulls so that row 4 stays fourth.
    const QList<SheetTable> tables = XlsxReader::readParts(parts, false);
    ASSERT_EQ(tables.size(), 1);
    const auto& rows = tables[0].rows;
    ASSERT_EQ(rows.size(), 4);
    const Variant n = Variant::null();
    EXPECT_EQ(rows[0], (QList<Variant>{Variant(1.0), Variant(2.0), n, Variant(4.0)}));
    EXPECT_EQ(rows[1], (QList<Variant>{Variant(5.0), Variant(6.0), n, n}));
    EXPECT_EQ(rows[2], (QList<Variant>{n, n, n, n}));
    EXPECT_EQ(rows[3], (QList<Variant>{n, n, n, Variant(7.0)}));
}

TEST(XlsxParts, DamagedWorkbooksAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        QHash<QString, QByteArray> parts;
    };
    // Removing the sheet part leaves the workbook and its relationship still pointing to it, so
    // the reader meets a reference with nothing behind it.
    QHash<QString, QByteArray> noSheetPart = workbook("<row r=\"1\"><c><v>1</v></c></row>");
    noSheetPart.remove(QStringLiteral("xl/worksheets/s.xml"));
    QHash<QString, QByteArray> noWorkbook = workbook("");
    noWorkbook.remove(QStringLiteral("xl/workbook.xml"));
    // One shared text makes 0 the only valid index, so 5 is out of range. ZZZZ lies past XFD, the
    // last column of a sheet, and 2000000 past its last row, 1048576; rows count from 1, so 0 is
    // refused too.
    const Case cases[] = {
        {"broken xml", workbook("<row r=\"1\"><c><v>1</v></row>")},
        {"shared text out of range", workbook("<row r=\"1\"><c t=\"s\"><v>5</v></c></row>", "<si><t>a</t></si>")},
        {"shared text not a number", workbook("<row r=\"1\"><c t=\"s\"><v>x</v></c></row>", "<si><t>a</t></si>")},
        {"column beyond the sheet", workbook("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>")},
        {"row beyond the sheet", workbook("<row r=\"2000000\"><c><v>1</v></c></row>")},
        {"row zero", workbook("<row r=\"0\"><c><v>1</v></c></row>")},
        {"sheet part missing", noSheetPart},
        {"workbook part missing", noWorkbook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            XlsxReader::readParts(c.parts, true);
            // Reached only when readParts returns instead of throwing; the failure is recorded and
            // the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const OleDbError& e) {
            // The number is the same for each kind of damage; the description only has to be
            // there, so its wording can change without touching this test.
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

} // namespace

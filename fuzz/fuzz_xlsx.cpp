// The XML parts of an .xlsx workbook: the input is split at NUL bytes into the shared texts, the
// styles and one sheet of a workbook whose other parts are fixed. Reading must never crash.
#include "sources/OleDbError.h"
#include "sources/files/XlsxReader.h"

#include <cstdint>

using namespace sources;
using namespace sources::files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    QHash<QString, QByteArray> parts;
    parts.insert(QStringLiteral("xl/workbook.xml"),
                 "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                 "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
                 "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), pieces.value(0));
    if (pieces.size() > 1)
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), pieces.value(1));
    if (pieces.size() > 2)
        parts.insert(QStringLiteral("xl/styles.xml"), pieces.value(2));
    try {
        XlsxReader::readParts(parts, size % 2 == 0);
    } catch (const OleDbError&) {
    }
    return 0;
}

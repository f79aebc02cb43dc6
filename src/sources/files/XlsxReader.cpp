/*
 * Reads the sheets of an .xlsx workbook, which is a ZIP archive of XML parts, into tables of typed
 * values. read unpacks the needed parts into memory under size limits, and readParts works on that
 * hash alone. The sheet list, relations, shared texts and styles are read before the sheets,
 * because a cell may hold only an index into the texts and styles. readSheet gathers cells by
 * position, then lays them out as rows of equal width. Broken structure throws an OleDbError,
 * while a number or date that does not parse becomes null.
 */
#include "sources/files/XlsxReader.h"

#include "platform/VbCompat.h"
#include "sources/OleDbError.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

namespace sources::files {

namespace {

// The grid of an Excel 2007 sheet. These limits also bound the rows and columns that readSheet
// fills with nulls around a far-off cell.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

[[noreturn]] void unreadable(const QString& why)
{
    throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The workbook cannot be read: %1.").arg(why));
}

// Unpacks one archive entry. An entry that cannot be opened throws if required, else gives an
// empty array.
QByteArray readEntry(zip_t* archive, const char* name, bool required)
{
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) {
        if (required)
            unreadable(QStringLiteral("it has no part %1").arg(QString::fromUtf8(name)));
        return QByteArray();
    }
    QByteArray data;
    char buffer[65536];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
        // The limit counts bytes as they are unpacked, and is tested before appending, so data
        // never grows past it. The entry is closed first because unreadable does not return.
        if (data.size() + got > XlsxReader::MaxPartSize) {
            zip_fclose(file);
            unreadable(QStringLiteral("the part %1 is too large").arg(QString::fromUtf8(name)));
        }
        data.append(buffer, static_cast<qsizetype>(got));
    }
    zip_fclose(file);
    // zip_fread gives 0 at the end and a negative number on an error; both end the loop, so only
    // this test tells a damaged part from a whole one.
    if (got < 0)
        unreadable(QStringLiteral("the part %1 is damaged").arg(QString::fromUtf8(name)));
    return data;
}

QString attribute(const QXmlStreamReader& xml, const char* name)
{
    // A missing attribute gives an empty string, on which toInt reports failure; callers use this
    // to detect optional attributes.
    return xml.attributes().value(QLatin1String(name)).toString();
}

// Number formats that show a date or a time: the built-in ones and custom codes using d, m, y, h or s
// outside quoted text, escapes and brackets.
bool isDateFormat(int id, const QString& code)
{
    // Built-in formats are known by their id and need no code in the styles part, so the id is
    // tested before the empty code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Removes what may hold those letters without meaning a date: "[Red]0.00" leaves "0.00" and is
    // a number, while "[h]:mm" leaves ":mm" and is still a date.
    static const QRegularExpression strip(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]|_.|\\*."));
    QString bare = code;
    bare.remove(strip);
    // Only the first section (positive numbers) decides.
    bare = bare.section(QLatin1Char(';'), 0, 0).toLower();
    for (QChar c : bare) {
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') || c == QLatin1Char('h')
            || c == QLatin1Char('s'))
            return true;
    }
    return false;
}

// The column index (0 based) of a cell reference such as "AB12", or -1.
int columnOf(const QString& ref)
{
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            // Base 26 with A as 1: for "AB12", A gives 1, B gives 1 * 26 + 2 = 28, and the result
            // is 27. Stopping after three letters keeps the sum small, and the caller checks it
            // against the sheet's width.
            col = col * 26 + (c.unicode() - 'A' + 1);
            if (++letters > 3)
                return -1;
        } else {
            break;
        }
    }
    return letters == 0 ? -1 : col - 1;
}

// The text of the current element (<si> or <is>) without phonetic runs.
QString richText(QXmlStreamReader& xml)
{
    QString text;
    // Copied because name() is a view into the reader that changes with the next token. The reader
    // must stand on the opening tag at the call and is left on the matching end tag.
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Phonetic runs hold their own t elements with reading aids, which would otherwise be
            // mixed into the cell's text. Other runs are joined in order: "Ab" and "c" give "Abc".
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// The reader's loops also end on a parse error, so this has to follow each of them; without it a
// cut-off part would pass for a shorter one.
void checkXml(const QXmlStreamReader& xml, const QString& part)
{
    if (xml.hasError())
        unreadable(QStringLiteral("the part %1 is not valid XML (%2)").arg(part, xml.errorString()));
}

struct Sheet {
    QString name;
    QString part;
};

QString partPath(const QString& target)
{
    QString t = target;
    // ZIP entry names have no leading slash, so an absolute target only loses it.
    if (t.startsWith(QLatin1Char('/')))
        return t.mid(1);
    // Targets are relative to the folder of the workbook part.
    QString path = QStringLiteral("xl/") + t;
    // Both "worksheets/sheet1.xml" and "../xl/worksheets/sheet1.xml" become
    // "xl/worksheets/sheet1.xml", the form used as key in the parts hash. A ".." above the root is
    // dropped.
    QStringList out;
    for (const QString& piece : path.split(QLatin1Char('/'))) {
        if (piece == QLatin1String(".."))
            out.isEmpty() ? void() : out.removeLast();
        else if (!piece.isEmpty() && piece != QLatin1String("."))
            out.append(piece);
    }
    return out.join(QLatin1Char('/'));
}

SheetTable readSheet(const Sheet& sheet, const QByteArray& data, const QStringList& strings,
                     const QList<bool>& dateStyles, bool date1904, bool header)
{
    // A sheet part may leave out empty rows and cells, so values are kept by position. The sorted
    // keys later give the first and last row and the rightmost column; a repeated position keeps
    // its last value.
    QMap<int, QMap<int, platform::Variant>> cells;
    QXmlStreamReader xml(data);
    int rowIndex = -1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = attribute(xml, "r").toInt(&ok);
            // The r attribute counts from 1. A row without it follows the row before, and the
            // start value of -1 makes the first such row 0.
            rowIndex = ok ? r - 1 : rowIndex + 1;
            if (rowIndex < 0 || rowIndex >= kMaxRows)
                unreadable(QStringLiteral("sheet %1 has a row outside the sheet").arg(sheet.name));
            nextColumn = 0;
        } else if (xml.name() == QLatin1String("c") && rowIndex >= 0) {
            const QString ref = attribute(xml, "r");
            // A cell without a reference follows the one before it in its row. A reference that
            // columnOf cannot read gives -1 and is refused below.
            int col = ref.isEmpty() ? nextColumn : columnOf(ref);
            if (col < 0 || col >= kMaxColumns)
                unreadable(QStringLiteral("sheet %1 has a cell outside the sheet").arg(sheet.name));
            nextColumn = col + 1;
            const QString type = attribute(xml, "t");
            bool styleOk = false;
            const int style = attribute(xml, "s").toInt(&styleOk);
            // The style is an index into dateStyles. A cell with no style, or one outside the
            // list, is treated as a plain number.
            const bool isDate = styleOk && style >= 0 && style < dateStyles.size() && dateStyles[style];
            QString raw;
            bool hasValue = false;
            QString inlineText;
            // Consumes the cell up to its end tag, so the outer loop goes on with the next cell or
            // row.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
                    raw = xml.readElementText();
                    hasValue = true;
                } else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                    inlineText = richText(xml);
                    hasValue = true;
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            // A cell with formatting but no value is not stored, so it does not widen the table or
            // add rows.
            if (!hasValue)
                continue;
            platform::Variant value;
            // A shared text is stored as its index. An index outside the list throws, since a null
            // would hide that the workbook is damaged.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = raw.trimmed().toInt(&ok);
                if (!ok || i < 0 || i >= strings.size())
                    unreadable(QStringLiteral("sheet %1 names a shared text that does not exist").arg(sheet.name));
                value = platform::Variant(strings[i]);
            } else if (type == QLatin1String("inlineStr")) {
                value = platform::Variant(inlineText);
            } else if (type == QLatin1String("str")) {
                value = platform::Variant(raw);
            } else if (type == QLatin1String("b")) {
                value = platform::Variant(raw.trimmed() == QLatin1String("1"));
            } else if (type == QLatin1String("e")) {
                // An Excel error such as #DIV/0! has no value to load.
                value = platform::Variant::null();
            } else if (type == QLatin1String("d")) {
                const QDateTime dt = QDateTime::fromString(raw.trimmed(), Qt::ISODateWithMs);
                value = dt.isValid() ? platform::Variant(dt) : platform::Variant::null();
            } else {
                // Cells of any other type, or with none given, are numbers. Only here does the
                // style matter, as Excel keeps dates as day counts.
                bool ok = false;
                const double d = raw.trimmed().toDouble(&ok);
                if (!ok)
                    value = platform::Variant::null();
                else if (isDate)
                    value = platform::Variant(platform::VbCompat::serialToDate(date1904 ? d + 1462 : d));
                else
                    value = platform::Variant(d);
            }
            cells[rowIndex][col] = value;
        }
    }
    checkXml(xml, sheet.part);

    SheetTable table;
    table.name = sheet.name + QLatin1Char('$');
    // A sheet without values gives a table with no columns, which TableLoader::load skips. The XML
    // check above comes first, so a broken part is not taken for an empty sheet.
    if (cells.isEmpty())
        return table;
    int width = 0;
    for (const auto& row : cells)
        width = std::max(width, row.lastKey() + 1);
    auto rowOf = [&](const QMap<int, platform::Variant>& row) {
        // Columns are counted from A, not from the first one used: data starting in C leaves A and
        // B as null columns, and all rows come out equally wide.
        QList<platform::Variant> out(width, platform::Variant::null());
        for (auto it = row.begin(); it != row.end(); ++it)
            out[it.key()] = it.value();
        return out;
    };
    const int first = cells.firstKey();
    const int last = cells.lastKey();
    // Rows above the first value are left out, but gaps below it are kept: values in rows 3 and 5
    // give three rows, the middle one all null. With a header, row 3 supplies the names.
    for (int r = first; r <= last; ++r) {
        const QList<platform::Variant> values = cells.contains(r) ? rowOf(cells[r]) : QList<platform::Variant>(width, platform::Variant::null());
        if (header && r == first) {
            // Numeric headings are written with up to 15 digits, so a year stays "2024".
            for (const platform::Variant& v : values)
                table.columns.append(v.type() == platform::Variant::Type::Double ? QString::number(v.toDouble(), 'g', 15)
                                                                       : v.toString());
        } else {
            table.rows.append(values);
        }
    }
    return table;
}

} // namespace

QList<SheetTable> XlsxReader::readParts(const QHash<QString, QByteArray>& parts, bool header)
{
    if (!parts.contains(QStringLiteral("xl/workbook.xml")))
        unreadable(QStringLiteral("it has no part xl/workbook.xml"));

    // Sheets in workbook order, and the date system.
    QList<QPair<QString, QString>> sheetIds;  // name, relationship id
    bool date1904 = false;
    {
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = attribute(xml, "date1904");
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // The attribute is known by its namespace rather than its prefix, which a
                    // workbook may choose freely. The ending matches both the transitional and the
                    // strict form of the format.
                    if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("relationships")))
                        rid = a.value().toString();
                }
                sheetIds.append({attribute(xml, "name"), rid});
            }
        }
        checkXml(xml, QStringLiteral("xl/workbook.xml"));
    }

    // Leads from the relationship id of a sheet to the name of its part; the sheet list itself
    // holds no paths.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
                targets.insert(attribute(xml, "Id"), partPath(attribute(xml, "Target")));
        }
        checkXml(xml, QStringLiteral("xl/_rels/workbook.xml.rels"));
    }

    QStringList strings;
    if (parts.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            // Each si adds exactly one entry, even an empty one, because cells refer to the texts
            // by position.
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                strings.append(richText(xml));
        }
        checkXml(xml, QStringLiteral("xl/sharedStrings.xml"));
    }

    QList<bool> dateStyles;
    if (parts.contains(QStringLiteral("xl/styles.xml"))) {
        QHash<int, QString> codes;
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/styles.xml")));
        // xf elements also occur under cellStyleXfs. Only those in cellXfs are what a cell's style
        // index counts, so taking the others would shift every entry of dateStyles.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                // The format's element order puts the number formats before cellXfs, so the codes
                // are there when the xf elements look them up.
                if (xml.name() == QLatin1String("numFmt"))
                    codes.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode"));
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = attribute(xml, "numFmtId").toInt();
                    dateStyles.append(isDateFormat(id, codes.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        checkXml(xml, QStringLiteral("xl/styles.xml"));
    }

    QList<SheetTable> tables;
    QSet<QString> names;
    for (const auto& [name, rid] : sheetIds) {
        const Sheet sheet{name, targets.value(rid)};
        // Every listed sheet must lead to a part that was read; otherwise the whole workbook is
        // refused rather than returned with a sheet left out.
        if (name.isEmpty() || sheet.part.isEmpty() || !parts.contains(sheet.part))
            unreadable(QStringLiteral("the sheet \"%1\" has no part").arg(name));
        // Compared without case because SQLite ignores case in table names, and the second CREATE
        // TABLE would fail.
        if (names.contains(name.toLower()))
            unreadable(QStringLiteral("two sheets are named \"%1\"").arg(name));
        names.insert(name.toLower());
        tables.append(readSheet(sheet, parts.value(sheet.part), strings, dateStyles, date1904, header));
    }
    return tables;
}

QList<SheetTable> XlsxReader::read(const QString& path, bool header)
{
    if (!QFileInfo(path).isFile())
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The workbook \"%1\" cannot be found.").arg(path));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        unreadable(QStringLiteral("\"%1\" is not an Excel 2007 workbook").arg(path));
    QHash<QString, QByteArray> parts;
    // readEntry and the size check throw while the archive is open, so it is closed here before
    // the exception goes on.
    try {
        // Only the parts the reader uses: the workbook, its relations, texts, styles and sheets.
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        qint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            if (!name)
                continue;
            const QString n = QString::fromUtf8(name);
            if (n == QLatin1String("xl/workbook.xml") || n == QLatin1String("xl/_rels/workbook.xml.rels")
                || n == QLatin1String("xl/sharedStrings.xml") || n == QLatin1String("xl/styles.xml")
                || (n.startsWith(QLatin1String("xl/worksheets/")) && n.endsWith(QLatin1String(".xml")))) {
                const QByteArray part = readEntry(archive, name, true);
                // Limits the unpacked size of all parts together, since many parts can each stay
                // below their own limit. It is tested after each part, so at most one part is read
                // beyond it.
                total += part.size();
                if (total > MaxTotalSize)
                    unreadable(QStringLiteral("it unpacks to more than %1 MB").arg(MaxTotalSize / (1024 * 1024)));
                parts.insert(n, part);
            }
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    // Closes the archive without writing to it. The parts are copies in memory, so parsing no
    // longer needs it and may throw freely.
    zip_discard(archive);
    return readParts(parts, header);
}

} // namespace sources::files

/*
 * Reads the sheets of a binary .xls workbook through FreeXL into tables of typed values. read
 * opens the file, refuses one reported as password protected, then walks the sheets by index, and
 * each sheet must be selected before its size and cells are asked for, since those calls work on
 * the active sheet. Cells keep the types FreeXL reports, so cellsAreText stays false and
 * TableLoader does not parse them as text. A failure at workbook or sheet level throws, and the
 * Workbook destructor then closes the handle.
 */
#include "sources/files/XlsReader.h"

#include "sources/OleDbError.h"

#include <QDateTime>
#include <QFileInfo>

#include <freexl.h>

namespace sources::files {

namespace {

// Closes the workbook whatever way the reading ends.
class Workbook {
public:
    explicit Workbook(const QString& path)
    {
        // The constructor keeps the status instead of throwing, so read can put the error number
        // into its message.
        m_status = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    }
    ~Workbook()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    // A copy would close the same handle twice.
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int status() const { return m_status; }
    const void* handle() const { return m_handle; }

private:
    const void* m_handle = nullptr;
    int m_status = FREEXL_OK;
};

platform::Variant cellValue(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    // Integers become doubles, so a column where FreeXL reports some cells as integers and others
    // as doubles has one kind.
    case FREEXL_CELL_INT: return platform::Variant(static_cast<double>(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: return platform::Variant(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return platform::Variant(QString::fromUtf8(cell.value.text_value));
    case FREEXL_CELL_DATE: {
        // FreeXL hands dates over as text; one that does not parse becomes null.
        const QDate d = QDate::fromString(QString::fromLatin1(cell.value.text_value), Qt::ISODate);
        return d.isValid() ? platform::Variant(d.startOfDay()) : platform::Variant::null();
    }
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt = QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? platform::Variant(dt) : platform::Variant::null();
    }
    // A time without a date stays text, so a column mixing times and dates loads as TEXT.
    case FREEXL_CELL_TIME: return platform::Variant(QString::fromLatin1(cell.value.text_value));
    default: return platform::Variant::null();
    }
}

[[noreturn]] void unreadable(const QString& path, const QString& why)
{
    throw OleDbError(OleDbError::ProviderFailure,
                     QStringLiteral("The workbook \"%1\" cannot be read: %2.").arg(path, why));
}

} // namespace

QList<SheetTable> XlsReader::read(const QString& path, bool header)
{
    if (!QFileInfo(path).isFile())
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The workbook \"%1\" cannot be found.").arg(path));
    Workbook book(path);
    if (book.status() != FREEXL_OK)
        unreadable(path, QStringLiteral("it is not an Excel 97-2003 workbook (error %1)").arg(book.status()));
    unsigned int info = 0;
    // Only a query that succeeds and reports protection refuses the file; a failed query lets the
    // reading go on.
    if (freexl_get_info(book.handle(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        unreadable(path, QStringLiteral("it is protected by a password"));
    unsigned int sheets = 0;
    if (freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        unreadable(path, QStringLiteral("its sheets cannot be listed"));
    QList<SheetTable> tables;
    // FreeXL takes the sheet index as an unsigned short, and the upper bound keeps the cast from
    // wrapping to 0.
    for (unsigned int s = 0; s < sheets && s <= 0xFFFF; ++s) {
        const auto index = static_cast<unsigned short>(s);
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book.handle(), index, &name) != FREEXL_OK || !name)
            unreadable(path, QStringLiteral("sheet %1 has no name").arg(s + 1));
        if (freexl_select_active_worksheet(book.handle(), index) != FREEXL_OK)
            unreadable(path, QStringLiteral("sheet %1 cannot be opened").arg(s + 1));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(book.handle(), &rows, &columns) != FREEXL_OK)
            unreadable(path, QStringLiteral("sheet %1 has no size").arg(s + 1));
        SheetTable table;
        table.name = QString::fromUtf8(name) + QLatin1Char('$');
        for (unsigned int r = 0; r < rows; ++r) {
            QList<platform::Variant> cells;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                // An unreadable cell still adds a null, so the cells after it keep their columns.
                cells.append(freexl_get_cell_value(book.handle(), r, c, &cell) == FREEXL_OK ? cellValue(cell)
                                                                                             : platform::Variant::null());
            }
            // The header is row 0 of the sheet even when it is blank; TableLoader::columnNames
            // later fills in empty names.
            if (header && r == 0) {
                for (const platform::Variant& v : cells)
                    table.columns.append(v.toString());
            } else {
                table.rows.append(cells);
            }
        }
        tables.append(table);
    }
    return tables;
}

} // namespace sources::files

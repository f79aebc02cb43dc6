/*
 * Builds an Excel workbook in memory, saves it in a temporary folder and reads it back through a
 * connection as SQL tables. Sheets are collected first; `workbook()` then lays out globals and
 * sheets as one stream of records, and `compoundFile()` wraps that stream in the container of an
 * .xls file. The test compares column names, types and values with the cells it put in, so both
 * must change together.
 */
#include "sources/Connection.h"
#include "sources/OleDbError.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;
using namespace sources;

namespace {

// A small Excel 97-2003 workbook written byte by byte: a BIFF8 stream of records inside a
// compound document with one FAT sector, the stream and one directory sector.
class Biff8Writer {
public:
    // Rows and columns count from zero. Number and Date cells use `number`, a date being a day
    // serial; Text cells use `text`. The other member is ignored.
    struct Cell {
        int row;
        int column;
        enum { Number, Date, Text } kind;
        double number;
        QString text;
    };

    void addSheet(const QString& name, QList<Cell> cells) { m_sheets.append({name, std::move(cells)}); }

    // Text cells point at strings by index, so the distinct strings are gathered before any record
    // is written. The globals hold a zero in place of each sheet's offset until that sheet's start
    // is known.
    QByteArray workbook() const
    {
        QStringList strings;
        for (const auto& sheet : m_sheets) {
            for (const Cell& c : sheet.second) {
                if (c.kind == Cell::Text && !strings.contains(c.text))
                    strings.append(c.text);
            }
        }
        QByteArray globals;
        record(globals, 0x0809, bof(0x0005));
        // The cutoff is the 4096 in the compound header: a reader looks for anything smaller in a
        // mini stream, and this container has none.
        record(globals, 0x005C, QByteArray(4000, ' '));  // keeps the stream above the small-stream size
        record(globals, 0x0042, u16(1200));
        record(globals, 0x00E0, xf(0));   // XF 0: general
        record(globals, 0x00E0, xf(14));  // XF 1: the built-in short date
        QList<qsizetype> sheetPositions;
        for (const auto& sheet : m_sheets) {
            // The 4 skips the record's type and length. This must be noted before `record()` grows
            // the globals.
            sheetPositions.append(globals.size() + 4);  // where the offset field lands
            QByteArray data = u32(0) + u16(0);
            data += char(sheet.first.size());
            data += char(1);
            data += utf16(sheet.first);
            record(globals, 0x0085, data);
        }
        QByteArray sst = u32(strings.size()) + u32(strings.size());
        for (const QString& s : strings) {
            // The length counts UTF-16 units, not bytes, and the flag 1 announces two bytes for
            // each: "Sul" gives 3, 1, then six bytes.
            sst += u16(s.size());
            sst += char(1);
            sst += utf16(s);
        }
        record(globals, 0x00FC, sst);
        record(globals, 0x000A, QByteArray());

        QByteArray stream = globals;
        for (qsizetype i = 0; i < m_sheets.size(); ++i) {
            const quint32 offset = static_cast<quint32>(stream.size());
            // The stream begins with the globals, so positions noted there still hold. The offset
            // counts from the start of the stream, not of the file.
            qToLittleEndian(offset, stream.data() + sheetPositions[i]);
            QByteArray sheet;
            record(sheet, 0x0809, bof(0x0010));
            int rows = 0;
            int columns = 0;
            for (const Cell& c : m_sheets[i].second) {
                rows = std::max(rows, c.row + 1);
                columns = std::max(columns, c.column + 1);
            }
            // The upper bounds are one past the last used index: cells reaching row 3 and column 3
            // give 4 and 4, and a sheet without cells gives zeros.
            record(sheet, 0x0200, u32(0) + u32(rows) + u16(0) + u16(columns) + u16(0));
            // The format index follows the order of the XF records above; a date differs from a
            // number only by using XF 1.
            for (const Cell& c : m_sheets[i].second) {
                const QByteArray at = u16(c.row) + u16(c.column);
                if (c.kind == Cell::Text)
                    record(sheet, 0x00FD, at + u16(0) + u32(strings.indexOf(c.text)));
                else
                    record(sheet, 0x0203, at + u16(c.kind == Cell::Date ? 1 : 0) + f64(c.number));
            }
            record(sheet, 0x000A, QByteArray());
            stream += sheet;
        }
        return compoundFile(stream);
    }

private:
    static QByteArray u16(int v)
    {
        QByteArray b(2, 0);
        qToLittleEndian(static_cast<quint16>(v), b.data());
        return b;
    }
    static QByteArray u32(qint64 v)
    {
        QByteArray b(4, 0);
        qToLittleEndian(static_cast<quint32>(v), b.data());
        return b;
    }
    // The bits are copied into an integer so that the byte order can be set as for the other
    // fields.
    static QByteArray f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        QByteArray b(8, 0);
        qToLittleEndian(bits, b.data());
        return b;
    }
    static QByteArray utf16(const QString& s)
    {
        QByteArray b;
        for (QChar c : s)
            b += u16(c.unicode());
        return b;
    }
    static QByteArray bof(int type) { return u16(0x0600) + u16(type) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6); }
    static QByteArray xf(int format) { return u16(0) + u16(format) + u16(0x0001) + QByteArray(14, 0); }
    // The length field has 16 bits and nothing is split into continuation records, so all shared
    // strings together must fit in one record.
    static void record(QByteArray& out, int type, const QByteArray& data) { out += u16(type) + u16(data.size()) + data; }

    // Sectors are 512 bytes, and sector 0 follows the header. The single FAT sector has 128
    // entries, two of them for itself and the directory, so the stream may take at most 126
    // sectors.
    static QByteArray compoundFile(QByteArray stream)
    {
        constexpr quint32 endOfChain = 0xFFFFFFFE;
        constexpr quint32 free = 0xFFFFFFFF;
        const quint32 streamSize = static_cast<quint32>(stream.size());
        // Rounds up to whole sectors: 5000 bytes take 10, padded to 5120, which puts the directory
        // in sector 11.
        const int streamSectors = static_cast<int>((stream.size() + 511) / 512);
        stream.append(QByteArray(streamSectors * 512 - stream.size(), 0));
        const int directorySector = 1 + streamSectors;

        QByteArray header;
        header += QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, 0);
        header += u16(0x003E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, 0);
        header += u32(0) + u32(1) + u32(directorySector) + u32(0) + u32(4096);
        header += u32(endOfChain) + u32(0) + u32(endOfChain) + u32(0);
        header += u32(0);  // the FAT is sector 0
        while (header.size() < 512)
            header += u32(free);

        QByteArray fat;
        // Each entry names the sector after its own. With three stream sectors, entries 1 and 2
        // hold 2 and 3, entry 3 ends the stream and entry 4 the directory.
        fat += u32(0xFFFFFFFD);
        for (int s = 1; s <= streamSectors; ++s)
            fat += u32(s == streamSectors ? endOfChain : static_cast<quint32>(s + 1));
        fat += u32(endOfChain);
        while (fat.size() < 512)
            fat += u32(free);

        // An entry is 128 bytes, so four fill the directory sector. The name has 64 bytes
        // including its terminator, and its length is in bytes: "Workbook" gives 18.
        auto entry = [&](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
            QByteArray e = utf16(name);
            if (!name.isEmpty())
                e += u16(0);
            e.append(QByteArray(64 - e.size(), 0));
            e += u16(name.isEmpty() ? 0 : (name.size() + 1) * 2);
            e += char(type);
            e += char(1);
            e += u32(free) + u32(free) + u32(child);
            e += QByteArray(16 + 4 + 16, 0);
            e += u32(start) + u32(size) + u32(0);
            return e;
        };
        QByteArray directory;
        // The root's child is entry 1, the workbook, whose chain starts at sector 1, just after
        // the FAT.
        directory += entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
        directory += entry(QStringLiteral("Workbook"), 2, free, 1, streamSize);
        directory += entry(QString(), 0, free, 0, 0);
        directory += entry(QString(), 0, free, 0, 0);
        return header + fat + stream + directory;
    }

    QList<QPair<QString, QList<Cell>>> m_sheets;
};

// The first row of each sheet supplies the column names, and a sheet is queried by its name
// followed by "$".
TEST(ExcelSource, XlsSheetsAreTablesWithTheirCellTypes)
{
    using Cell = Biff8Writer::Cell;
    Biff8Writer book;
    // Day serials: 2024-01-05 is 45296.
    book.addSheet(QStringLiteral("Sheet1"),
                  {{0, 0, Cell::Text, 0, QStringLiteral("id")}, {0, 1, Cell::Text, 0, QStringLiteral("loja")},
                   {0, 2, Cell::Text, 0, QStringLiteral("valor")}, {0, 3, Cell::Text, 0, QStringLiteral("data")},
                   {1, 0, Cell::Number, 1, {}}, {1, 1, Cell::Text, 0, QStringLiteral("Centro")},
                   {1, 2, Cell::Number, 10.5, {}}, {1, 3, Cell::Date, 45296, {}},
                   {2, 0, Cell::Number, 2, {}}, {2, 1, Cell::Text, 0, QStringLiteral("Norte")},
                   {2, 2, Cell::Number, 20.25, {}}, {2, 3, Cell::Date, 45332, {}},
                   {3, 0, Cell::Number, 3, {}}, {3, 1, Cell::Text, 0, QStringLiteral("S\u00e3o Jo\u00e3o")},
                   {3, 3, Cell::Date, 45366, {}}});
    book.addSheet(QStringLiteral("Lojas"), {{0, 0, Cell::Text, 0, QStringLiteral("nome")}, {1, 0, Cell::Text, 0, QStringLiteral("Sul")}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vendas.xls"));
    {
        // The block closes the file, so its bytes are on disk before the connection opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(book.workbook());
    }
    Connection c;
    c.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\"").arg(path));
    auto rs = c.execute(QStringLiteral("SELECT * FROM [Sheet1$]"));
    QList<int> types;
    QStringList names;
    for (const Field& f : rs->fields()) {
        types.append(f.type);
        names.append(f.name);
    }
    EXPECT_EQ(names, (QStringList{"id", "loja", "valor", "data"}));
    EXPECT_EQ(types, (QList<int>{adDouble, adVarWChar, adDouble, adDate}));
    // The last row has no cell in column 2, which must read as null. Serial 45332 is 36 days after
    // 45296, hence 10 February.
    const QList<QList<Variant>> expected = {
        {Variant(1.0), Variant("Centro"), Variant(10.5), Variant(QDate(2024, 1, 5).startOfDay())},
        {Variant(2.0), Variant("Norte"), Variant(20.25), Variant(QDate(2024, 2, 10).startOfDay())},
        {Variant(3.0), Variant(QStringLiteral("S\u00e3o Jo\u00e3o")), Variant::null(), Variant(QDate(2024, 3, 15).startOfDay())},
    };
    EXPECT_EQ(rs->readAll(), expected);
    EXPECT_EQ(c.execute(QStringLiteral("SELECT nome FROM [Lojas$]"))->readAll(), (QList<QList<Variant>>{{Variant("Sul")}}));
}

} // namespace

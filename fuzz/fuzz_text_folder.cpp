// Delimited text files of a text-folder source: any bytes must parse without a crash, and an
// in-memory table must load from what was parsed.
#include "sources/files/TableLoader.h"
#include "sources/files/TextFolderReader.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <cstdint>

using namespace sources;
using namespace sources::files;

// Each input is one delimiter byte followed by the file's text, so an empty input has nothing to
// read and is passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_text_folder";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0)
        return 0;
    // An odd byte gives the semicolon and an even one the comma: the character '1' (49) picks ';'
    // and '0' (48) picks ','.
    const QChar delimiter = QLatin1Char(static_cast<char>(data[0] % 2 ? ';' : ','));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QList<QStringList> rows = TextFolderReader::parse(text, delimiter);
    SheetTable table;
    table.name = QStringLiteral("f.csv");
    table.cellsAreText = true;
    // takeFirst() needs a list that is not empty, and it removes the header so that it is not
    // loaded as data too.
    if (!rows.isEmpty())
        table.columns = rows.takeFirst();
    for (const QStringList& r : rows) {
        QList<platform::Variant> cells;
        for (const QString& v : r)
            cells.append(platform::Variant(v));
        table.rows.append(cells);
    }
    {
        // The inner block destroys db before removeDatabase() runs, as Qt requires, and the
        // removal frees the name for the next input.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            try {
                TableLoader::load(db, {table});
            } catch (const std::exception&) {
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz"));
    return 0;
}

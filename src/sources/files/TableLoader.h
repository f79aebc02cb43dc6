#pragma once

#include "platform/Variant.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace sources::files {

// One table read from a file: a text file of a folder or one sheet of a workbook.
struct SheetTable {
    QString name;
    QStringList columns;          // may hold empty or repeated names; the loader mends them
    QList<QList<platform::Variant>> rows;   // rows may be shorter than columns
    bool cellsAreText = false;    // cells came from a text file and their types are to be found
    QChar decimalSymbol = QLatin1Char('.');
};

// Writes file tables into an SQLite database with one column type each, found from every value
// of the column: INTEGER, DOUBLE, DATETIME, BOOLEAN or, for anything mixed, TEXT. Numbers of a
// workbook are DOUBLE as a spreadsheet keeps them; whole numbers of a text file are INTEGER.
class TableLoader {
public:
    static void load(QSqlDatabase& db, const QList<SheetTable>& tables);

    // The column names as the table will have them: empty names become F1, F2 ... by position,
    // repeated names get a number.
    static QStringList columnNames(const SheetTable& table);
};

} // namespace sources::files

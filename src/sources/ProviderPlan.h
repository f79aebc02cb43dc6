#pragma once

#include <QString>

namespace sources {

// Which provider serves a connection text, and what it needs to connect (ProviderRegistry::resolve).
struct ProviderPlan {
    // The provider, with the form the files provider reads: the SQLite provider serves their tables.
    enum class Backend { Sqlite, Postgres, MariaDb, Odbc, TextFolder, ExcelXls, ExcelXlsx };
    // The database behind the backend, whose SQL our reading of a statement follows (SqlDialect).
    // ReadOnlyFile: a driver that cannot write at all.
    enum class Dialect { SQLite, PostgreSQL, MariaDB, SqlServer, ReadOnlyFile, Other };

    Backend backend = Backend::Sqlite;
    Dialect dialect = Dialect::Other;
    QString path;      // database file, text folder or workbook
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString sslMode;   // PostgreSQL: libpq's sslmode, empty for its default
    QString odbcText;  // the text handed to the ODBC driver manager
    bool header = true;  // first row of a text file or sheet holds the column names
    QString textFormat;    // text folders: "Delimited", "TabDelimited" or "Delimited(x)"
    QString characterSet;  // text folders: "ANSI", "OEM", "UTF-8", "65001" ...
};

} // namespace sources

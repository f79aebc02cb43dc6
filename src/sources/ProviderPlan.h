#pragma once

#include <QString>

namespace sources {

// Which provider serves a connection text, and what it needs to connect: what the provider made of the text
// (ProviderRegistry::resolve). A provider reads its own texts; the registry finds it by name.
struct ProviderPlan {
    // The database behind the plan, whose SQL our reading of a statement follows (SqlDialect).
    // ReadOnlyFile: a driver that cannot write at all.
    enum class Dialect { SQLite, PostgreSQL, MariaDB, SqlServer, ReadOnlyFile, Other };

    QString provider;  // the name of the provider that serves the plan
    Dialect dialect = Dialect::Other;
    QString path;      // the file or folder read, by its full path
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString sslMode;     // libpq's sslmode, empty for its default
    QString odbcText;    // the text handed to the ODBC driver manager
    QString fileFormat;  // which of the files provider's readers reads the file
    bool header = true;  // first row of a text file or sheet holds the column names
    QString textFormat;    // text folders: "Delimited", "TabDelimited" or "Delimited(x)"
    QString characterSet;  // text folders: "ANSI", "OEM", "UTF-8", "65001" ...

    // A text that another provider reads (an ODBC text naming a database's own driver, an Access database of a
    // Jet text): that provider's name and the text it is given; the registry hands it over.
    QString handOverTo;
    QString handOverText;
};

} // namespace sources

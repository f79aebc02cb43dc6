#pragma once

#include <QString>

namespace sources {

struct SqlDialect;

// Which provider serves a connection text, and what it needs to connect: what the provider made of the text
// (ProviderRegistry::resolve). A provider reads its own texts; the registry finds it by name.
struct ProviderPlan {
    QString provider;  // the name of the provider that serves the plan
    // The SQL our reading of a statement follows, as a provider describes it (SqlDialect); resolve() gives a plan
    // that names none the SQL of the provider that serves it.
    const SqlDialect* dialect = nullptr;
    QString path;      // the file or folder read, by its full path
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString sslMode;     // libpq's sslmode, empty for its default
    QString fileFormat;  // which of the files provider's readers reads the file
    bool header = true;  // first row of a text file or sheet holds the column names
    QString textFormat;    // text folders: "Delimited", "TabDelimited" or "Delimited(x)"
    QString characterSet;  // text folders: "ANSI", "OEM", "UTF-8", "65001" ...

    // What the ODBC provider serves: the text handed to the driver manager, whether the program tells its driver by
    // the driver's name or library file, and whether that driver reads files it cannot write (nothing to roll back,
    // nothing described before a statement runs).
    QString odbcText;
    bool odbcKnownDriver = false;
    bool odbcReadOnly = false;

    // A text that another provider reads (an ODBC text naming a database's own driver, an Access database of a
    // Jet text): that provider's name and the text it is given; the registry hands it over.
    QString handOverTo;
    QString handOverText;
};

} // namespace sources

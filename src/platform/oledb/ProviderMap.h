#pragma once

#include "platform/oledb/ConnectionString.h"

#include <QString>

namespace platform::oledb {

// Which backend serves a connection text, and what it needs to connect.
struct ProviderPlan {
    enum class Backend { Sqlite, Postgres, MariaDb, Odbc, TextFolder, ExcelXls, ExcelXlsx };
    // The database behind the backend, for the statements that make a session read-only.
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

// Maps a connection text of any connection kind to the backend that serves it on this machine. A text
// naming the ODBC driver of PostgreSQL, MariaDB/MySQL or SQLite is served by that database's own
// reader, so that its checks hold whatever the text names. Refuses what a connection text from
// elsewhere must not do: name a driver by its file, read or write DSN files, load code or read local
// files through driver options, allow several statements.
class ProviderMap {
public:
    // Throws OleDbError: ProviderNotFound for a provider this machine has not, ClassNotRegistered
    // for an ODBC driver that is not registered, ProviderFailure for a refused or unusable text.
    static ProviderPlan resolve(const ConnectionString& text);
};

} // namespace platform::oledb

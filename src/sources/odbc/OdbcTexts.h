#pragma once

#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"

#include <QString>

namespace sources::odbc {

// The connection texts the driver manager serves: ODBC texts (Driver=... or DSN=...), and the OLE DB texts of the
// providers Linux reads through ODBC drivers (MSDASQL, SQL Server through FreeTDS, Oracle, Access through mdbtools).
// Only the keywords known to do nothing harmful pass, with values that every driver reads alike; a driver named by
// its file, a DSN file, an option that allows several statements are refused. A text naming the driver of
// PostgreSQL, MariaDB/MySQL or SQLite, or a data source name whose driver is theirs, is given to that database's own
// provider, so that its checks hold whatever the text names. A login stored with a data source goes only to the
// server and database the data source names, and that of a driver this program does not know only where the
// settings file allows stored logins (StoredLogins); a text that would lend it elsewhere is refused before anything
// connects. Each function throws OleDbError: ProviderNotFound for
// a provider this machine has not, ClassNotRegistered for a driver that is not registered, ProviderFailure for a
// refused text.
class OdbcTexts {
public:
    // Refuses the keys that make the driver manager read or write a DSN file, in a text of any provider.
    static void refuseDsnFiles(const ConnectionString& text);
    // An ODBC text.
    static ProviderPlan plan(ConnectionString odbc);
    // The OLE DB provider for ODBC: the ODBC text of its extended properties, completed from its own keys.
    static ProviderPlan ofMsdasql(const ConnectionString& text);
    // SQL Server's providers, read through FreeTDS with the TDS version of the provider named (lower case).
    static ProviderPlan ofSqlServer(const ConnectionString& text, const QString& provider);
    // Oracle's providers, read through the registered Oracle driver.
    static ProviderPlan ofOracle(const ConnectionString& text, const QString& provider);
    // An Access database (a Jet or ACE text without a format), read through mdbtools.
    static ProviderPlan ofAccess(const QString& path, const QString& provider);
    // The database file a plan's driver reads (DBQ of a driver of files), by its full path for a source of the
    // package in packageFolder (PackageFolder).
    static void readFilesIn(ProviderPlan& plan, const QString& packageFolder);
};

} // namespace sources::odbc

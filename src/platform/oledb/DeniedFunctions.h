#pragma once

#include "platform/oledb/ProviderMap.h"

#include <QString>

namespace platform::oledb {

// The well-known functions that reach the server's files and programs, large objects, other databases and
// sessions, locks, sleeps and waits, settings, sequences, and the helpers that run a query given as text, by
// their normalised names (lower case, without schema). Our reading of a statement refuses a call of one
// with a clear reason before the server is asked. It is no gate: on PostgreSQL, MariaDB and SQLite a list of
// what is allowed decides, against the server's own reading (FunctionAllowList, SqliteGuard); only for SQL
// Server and the other ODBC sources, which cannot say what a statement calls, is this reading all there is.
class DeniedFunctions {
public:
    // True when a function of that name is one of the dialect's well-known harmful ones. Loading code is
    // one whatever the dialect.
    static bool contains(const QString& name, ProviderPlan::Dialect dialect);
};

} // namespace platform::oledb

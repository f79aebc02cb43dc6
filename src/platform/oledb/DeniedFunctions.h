#pragma once

#include "platform/oledb/ProviderMap.h"

#include <QString>
#include <QStringList>

namespace platform::oledb {

// The functions a source statement may not call, by their normalised names (lower case, without schema):
// those that reach the server's files and programs, large objects, other databases and sessions, locks,
// sleeps and waits, settings, sequences, and the helpers that run a query given as text. The statement
// check reads names from the text; the server-side checks match them against the server's own reading.
class DeniedFunctions {
public:
    // True when a function of that name may not run in a source statement of the dialect. Loading code
    // is refused whatever the dialect.
    static bool contains(const QString& name, ProviderPlan::Dialect dialect);

    // The dialect's exact names and name prefixes, for a server that finds them in its own catalogue.
    static QStringList names(ProviderPlan::Dialect dialect);
    static QStringList prefixes(ProviderPlan::Dialect dialect);
};

} // namespace platform::oledb

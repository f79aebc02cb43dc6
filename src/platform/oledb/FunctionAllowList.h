#pragma once

#include "platform/oledb/ProviderMap.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace platform::oledb {

// What a source statement may call on a server that reports what a statement calls (PostgreSQL, MariaDB):
// the server's built-in functions on the program's lists (resources/functions, kept as data, each one a
// function that only computes), and the functions the user names in the settings file of the program folder,
// one key per database kind ("PostgreSQL Allowed Functions = public.crosstab"). A package can change neither.
// Anything else a statement calls is refused.
class FunctionAllowList {
public:
    // pg_catalog's functions as the server writes them with their argument types ("abs(integer)").
    static const QStringList& postgresFunctions();
    // MariaDB's native functions, in lower case.
    static const QSet<QString>& mariaDbFunctions();
    // The keywords and type names that MariaDB's normalised forms put before "(", in lower case.
    static const QSet<QString>& mariaDbKeywords();
    // What the server prints before "(" in the note of EXPLAIN EXTENDED alone (its own reading of a
    // condition), in lower case.
    static const QSet<QString>& mariaDbNotePrintouts();

    // The settings key of the dialect's own functions; empty for a dialect without one.
    static QString settingKey(ProviderPlan::Dialect dialect);
    // The functions the settings file allows for the dialect, as the user wrote them.
    static QStringList userFunctions(ProviderPlan::Dialect dialect);
    // A setting's value split at the commas outside parentheses and double quotes, each entry trimmed;
    // empty entries are left out.
    static QStringList splitEntries(const QString& value);

    // Why a statement that calls the function may not run.
    static QString refusal(const QString& function, ProviderPlan::Dialect dialect);
    // Why an entry of the dialect's setting cannot serve: `why` follows the entry.
    static QString badEntry(const QString& entry, ProviderPlan::Dialect dialect, const QString& why);
};

} // namespace platform::oledb

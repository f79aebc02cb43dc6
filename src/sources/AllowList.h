#pragma once


#include <QSet>
#include <QString>
#include <QStringList>

namespace sources {

struct SqlDialect;

// The format of what a source statement may call on a server that reports what a statement calls (PostgreSQL,
// MariaDB): a list of the program's (resources/functions, kept as data, each entry a function that only computes;
// one entry a line, "#" begins a comment, an entry may carry a marker after a blank), and the functions the user
// names in the settings file of the program folder, one key per database kind ("PostgreSQL Allowed Functions =
// public.crosstab"). Relations of the system schemas are listed the same way where the server reports what a
// statement reads ("PostgreSQL Allowed Relations"). A package can change neither. Each provider's check keeps its own lists and allows nothing
// else.
class AllowList {
public:
    // The entries of a list of resources/functions, by its file name, as written.
    static QStringList entries(const QString& list);
    // The first words, in lower case, of the entries of a list that carry the marker (empty: those without one).
    static QSet<QString> names(const QString& list, const QString& marker = QString());

    // The settings key of the dialect's own functions (SqlDialect::functionsSetting); empty for a dialect without one.
    static QString settingKey(const SqlDialect& dialect);
    // The functions the settings file allows for the dialect, as the user wrote them.
    static QStringList userFunctions(const SqlDialect& dialect);
    // The entries of another key of the settings file (relations, server variables), as the user wrote them.
    static QStringList userEntries(const QString& key);
    // The settings key of the relations of the system's schemas (SqlDialect::relationsSetting); empty for a dialect
    // without one.
    static QString relationsKey(const SqlDialect& dialect);
    // The relations of the system's schemas the settings file allows for the dialect, as the user wrote them.
    static QStringList userRelations(const SqlDialect& dialect);
    // A setting's value split at the commas outside parentheses and double quotes, each entry trimmed;
    // empty entries are left out.
    static QStringList splitEntries(const QString& value);

    // Why a statement that calls the function may not run.
    static QString refusal(const QString& function, const SqlDialect& dialect);
    // Why a statement that reads the relation may not run.
    static QString relationRefusal(const QString& relation, const SqlDialect& dialect);
    // Why an entry of the dialect's setting of functions cannot serve: `why` follows the entry.
    static QString badEntry(const QString& entry, const SqlDialect& dialect, const QString& why);
    // Why an entry of the settings key `key` cannot serve.
    static QString badEntry(const QString& entry, const QString& key, const QString& why);
};

} // namespace sources

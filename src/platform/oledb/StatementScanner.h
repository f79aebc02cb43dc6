#pragma once

#include "platform/oledb/ProviderMap.h"

#include <QString>

namespace platform::oledb {

// Reads a source statement with its dialect's tokenizer and refuses what a read-only data source
// must never run: anything but a query (SELECT, WITH, VALUES, TABLE), a second statement after a
// ";" (a trailing ";" is allowed), a query that writes a file on the server (COPY, INTO OUTFILE /
// DUMPFILE), loads code, or calls a function with side effects or access to the server's files and
// network (large objects, dblink, server files, locks, sleeps, settings, other sessions). The
// servers enforce one statement and read-only sessions themselves as well; this check gives the
// user a clear reason and covers what the server cannot stop.
class StatementScanner {
public:
    // Throws OleDbError (ErrorsInCommand) with the reason.
    static void check(const QString& statement, ProviderPlan::Dialect dialect);

    // Checks that the statement can stand as a sub-query in "(" ... ")": its parentheses balance and
    // it holds no ";" at all. Throws OleDbError (ErrorsInCommand) with the reason.
    static void checkNestable(const QString& statement, ProviderPlan::Dialect dialect);

    // The statement without the ";" (and whatever follows them) that may end it.
    static QString withoutTrailingSemicolons(const QString& statement, ProviderPlan::Dialect dialect);

    // True when a function of that name may not run in a source statement of the dialect.
    static bool deniedFunction(const QString& name, ProviderPlan::Dialect dialect);
};

} // namespace platform::oledb

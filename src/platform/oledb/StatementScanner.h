#pragma once

#include <QString>

namespace platform::oledb {

// Looks at a source statement outside its quoted texts, quoted names and comments, and refuses
// what a read-only data source must never run: anything but a query (SELECT, WITH, VALUES, TABLE),
// a second statement after a ";" and a SELECT that writes a file on the server (INTO OUTFILE /
// INTO DUMPFILE) or loads code (load_extension). A trailing ";" is allowed.
class StatementScanner {
public:
    // backslashEscapes: "\" escapes the next character inside '...' (MariaDB/MySQL).
    // Throws OleDbError (ErrorsInCommand) with the reason.
    static void check(const QString& statement, bool backslashEscapes);

    // The statement with quoted parts and comments blanked out; an empty text when a quote or a
    // comment is not closed.
    static QString skeleton(const QString& statement, bool backslashEscapes, bool* complete);
};

} // namespace platform::oledb

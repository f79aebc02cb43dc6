#pragma once

#include "sources/SqlTokenizer.h"

#include <QString>
#include <QStringList>

namespace sources {

struct SqlDialect;

// Our own reading of a source statement, with its dialect's tokenizer: the first, friendly filter, which
// refuses with a clear reason what a read-only data source must never run: anything but a query (SELECT,
// WITH, VALUES, TABLE), a second statement after a ";" (a trailing ";" is allowed) or after a word that begins
// one (SQL Server), a query that writes a file on the server (INTO OUTFILE / DUMPFILE), a locking read, or a call of one of the
// dialect's well-known harmful functions (SqlDialect). It is no gate: a reading of ours can differ from the
// server's, and what runs is decided by the providers' own checks (on PostgreSQL, MariaDB and SQLite a list of
// what is allowed, against the server's own reading); only for SQL Server and the other ODBC sources, which cannot
// say what a statement calls, is this reading all there is.
class StatementScanner {
public:
    // serverVersion as SqlTokenizer takes it. Throws OleDbError: NotAQuery for a statement that is no
    // query, ErrorsInCommand with the reason otherwise.
    static void check(const QString& statement, const SqlDialect& dialect, int serverVersion = 0);

    // Refuses a locking read (OleDbError::locksRows): FOR UPDATE, FOR SHARE, FOR NO KEY UPDATE, FOR KEY SHARE or
    // LOCK IN SHARE MODE among the tokens, whatever follows (NOWAIT, SKIP LOCKED, WAIT n).
    static void refuseLocking(const QList<SqlToken>& tokens);

    // The names of the functions the statement calls as we read it, in lower case without schema, in
    // their order. Throws OleDbError (ErrorsInCommand) when the statement cannot be read.
    static QStringList calledFunctions(const QString& statement, const SqlDialect& dialect, int serverVersion = 0);

    // True when the text reads as a selection query: after blanks, line breaks and comments ("--" to the
    // end of the line, /* */), its first word is SELECT or WITH. Whether it really is one is the server's
    // to say.
    static bool beginsWithSelection(const QString& text);

    // Checks that the statement can stand as a sub-query in "(" ... ")": its parentheses balance and
    // it holds no ";" at all. Throws OleDbError (ErrorsInCommand) with the reason.
    static void checkNestable(const QString& statement, const SqlDialect& dialect, int serverVersion = 0);

    // Checks that a field's expression stays one item of a select list: it holds no ";", no comment that
    // could swallow what follows, no "," outside parentheses, and its parentheses balance.
    static void checkExpression(const QString& expression, const SqlDialect& dialect, int serverVersion = 0);

    // The statement without the ";" that end it and those before its first word, as the dialect reads them
    // (outside quotes and comments); blanks, comments and every other ";" stay. A statement the dialect cannot
    // read (a quote or comment not closed) comes back as it is, for the source to refuse.
    static QString withoutEndingSemicolons(const QString& statement, const SqlDialect& dialect, int serverVersion = 0);
};

} // namespace sources

#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

struct st_mysql;

namespace sources::mariadb {

// The MariaDB server's own reading of a source statement, taken before it runs. Before every read the
// session's settings are put back (its SQL mode and quoting, its time limit, its row limit), since only
// they make our reading of quotes and comments the server's. The server prepares the statement (one
// statement: the session allows no more) and a statement whose prepared form returns no columns (INTO
// OUTFILE or DUMPFILE, KILL, SET, CALL, DO, HANDLER) is refused unexecuted. The functions it calls are
// read from the server's normalised forms of it, which name every function without comments or escapes:
// the optimizer trace's "expanded_query" of each select as the server prepared it, read before EXPLAIN
// (which already evaluates constant conditions); then the note of EXPLAIN EXTENDED, which keeps VALUES
// lists but drops a HAVING or a GROUP BY the optimizer replaced, and the "expanded_query" texts of its
// trace. Every call must be allowed: a bare name only when it is one of the program's native functions or
// keywords (the lists below), a function of a database (quoted or qualified in the forms) only when the
// settings file names it. A form that is no query is refused, and so is one that holds a text with a
// character set of its own (_latin1'...'), which the server writes without escaping its quotes.
class MariaDbStatementCheck {
public:
    // sqlMode: the session's SQL mode without the modes that change quoting; seconds: the time limit
    // of a statement (0 none); userFunctions: the functions of a database the settings file allows, as
    // "database.function". Throws OleDbError (ProviderFailure) for an entry without its database.
    MariaDbStatementCheck(st_mysql* mysql, QString sqlMode, int seconds, const QStringList& userFunctions);

    // MariaDB's native functions that a statement may call, in lower case.
    static const QSet<QString>& listedFunctions();
    // The keywords and type names that MariaDB's normalised forms put before "(", in lower case.
    static const QSet<QString>& listedKeywords();
    // What the server prints before "(" in the note of EXPLAIN EXTENDED alone (its own reading of a
    // condition), in lower case.
    static const QSet<QString>& notePrintouts();

    // Puts the session's settings back, with at most maxRows rows for the next query (0: all), and
    // checks the statement. Throws OleDbError: NotAQuery, ErrorsInCommand or ParameterMissing (the
    // server's own error or a function that may not run), ProviderFailure.
    void check(const QString& statement, int maxRows);
    // After the checked statement ran: the row limit no longer holds for the session's other queries.
    void endRead();

    // Whether a client or server error number says that the session is gone (lost, killed, shut down).
    static bool isLostConnection(unsigned number);

    // The server's version number (10.11.6 is 101106), as version comments compare with it.
    int serverVersion() const;

    // The "expanded_query" texts of an optimizer trace (JSON); throws OleDbError (ProviderFailure) when
    // it cannot be read.
    static QStringList expandedQueries(const QByteArray& trace);

private:
    // Where a normalised form comes from: the note of EXPLAIN quotes every function of a database, the
    // trace's "expanded_query" quotes only names that are keywords or native functions.
    enum class Form { Note, Expanded };
    // Refuses a normalised form that is no query, calls a function that may not run or holds a text whose
    // quotes are in doubt.
    void checkNormalised(const QString& text, Form form) const;
    void exec(const QByteArray& sql);
    // The "expanded_query" texts of the trace of the last statement; refused when the login may not see it.
    QStringList tracedForms();
    QStringList explainForms(const QByteArray& statement);
    bool allowed(const QString& database, const QString& function) const;

    st_mysql* m_mysql;
    QString m_sqlMode;
    int m_seconds;
    bool m_mariaDb;
    bool m_rowLimit = false;
    QString m_database;              // of the session, where an unqualified function of a database lives
    QSet<QString> m_userFunctions;  // "database.function", the function in lower case
};

} // namespace sources::mariadb

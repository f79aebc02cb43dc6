#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct st_mysql;

namespace platform::oledb {

// The MariaDB server's own reading of a source statement, taken before it runs. Before every read the
// session's settings are put back (its SQL mode and quoting, its time limit, its row limit), since only
// they make our reading of quotes and comments the server's. The server prepares the statement (one
// statement: the session allows no more) and a statement whose prepared form returns no columns (INTO
// OUTFILE or DUMPFILE, KILL, SET, CALL, DO, HANDLER) is refused unexecuted. The functions it calls are
// read from the server's normalised forms of it, which name every function in lower case without
// comments or escapes: the note of EXPLAIN EXTENDED, which keeps VALUES lists but drops a HAVING or a
// GROUP BY the optimizer replaced, and the optimizer trace's "expanded_query" of each select, taken
// before any optimization, which keeps those but drops VALUES lists. Together they name every call;
// names that DeniedFunctions holds are refused, and so is a normalised form that is no query.
class MariaDbStatementCheck {
public:
    // sqlMode: the session's SQL mode without the modes that change quoting; seconds: the time limit
    // of a statement (0 none).
    MariaDbStatementCheck(st_mysql* mysql, QString sqlMode, int seconds);

    // Puts the session's settings back, with at most maxRows rows for the next query (0: all), and
    // checks the statement. Throws OleDbError: NotAQuery, ErrorsInCommand or ParameterMissing (the
    // server's own error or a denied function), ProviderFailure.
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
    // Refuses a normalised form that is no query or calls a denied function.
    static void checkNormalised(const QString& text);

private:
    void exec(const QByteArray& sql);
    QStringList normalisedForms(const QByteArray& statement);

    st_mysql* m_mysql;
    QString m_sqlMode;
    int m_seconds;
    bool m_mariaDb;
    bool m_rowLimit = false;
};

} // namespace platform::oledb

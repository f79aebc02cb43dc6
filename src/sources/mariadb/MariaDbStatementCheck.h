#pragma once

#include "sources/SqlTokenizer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct st_mysql;

namespace sources::mariadb {

// The MariaDB server's own reading of a source statement, taken before it runs. Before every read the
// session's settings are put back (its SQL mode and quoting, its time limit, its row limit), since only
// they make our reading of quotes and comments the server's. The statement's own words are read first for what
// can be written no other way (a locking clause, a server variable, a relation named with its database). The
// server prepares the statement (one statement: the session allows no more) and a statement whose prepared form
// returns no columns (INTO OUTFILE or DUMPFILE, KILL, SET, CALL, DO, HANDLER) is refused unexecuted. The functions
// it calls are read from the server's normalised forms of it, which name every function without comments or
// escapes: the optimizer trace's "expanded_query" of each select as the server prepared it, read before EXPLAIN
// (which already evaluates constant conditions); then the note of EXPLAIN EXTENDED, which keeps VALUES
// lists but drops a HAVING or a GROUP BY the optimizer replaced, and the "expanded_query" texts of its
// trace. A trace that is missing, empty or cannot be read refuses the statement. Every call must be allowed: a bare
// name only when it is one of the program's native functions or keywords (the lists below), a function of a
// database (quoted or qualified in the forms) only when the settings file names it. A bare name the trace prints
// is a native function when the server lists it as one (information_schema.SQL_FUNCTIONS: it quotes a function of
// a database of that name), and is allowed or refused as one, never taken for a function of the session's database.
// A form that is no query is refused, and so is one that holds a text with a character set of its own
// (_latin1'...'), which the server writes without escaping its quotes.
// The same forms say what the statement reads of the server's own databases (mysql, information_schema,
// performance_schema, sys) and which server variables: each must be on the program's lists or named by the
// settings file. The note of EXPLAIN names every relation with its database; a subquery that the optimizer
// evaluated leaves it, but the trace still qualifies its columns ("`mysql`.g.Priv"), with the table's
// alias. A locking read (FOR UPDATE, LOCK IN SHARE MODE) is refused before the server prepares it: the read-only
// transaction lets it take row locks that hold other sessions' changes back, and the forms drop the clause
// of a subquery, so the statement's own words are read for it.
// The forms show a materialised view only by its name, whatever its body reads. So every view of the login's
// databases that the statement or its forms name is checked too, and every view those views name, by the body the
// server keeps (information_schema.VIEWS, asked for those names alone, all of a statement's in one query and those
// of each level of views within views in one more: the server's own print, which it parses again whenever the view
// is used, every relation qualified and every function of a database quoted): the same lists hold for it. A name
// the statement gives a common table or an alias of its own is no view of the database: the server traces every
// view it opens, and shows the trace only when the login may see the body of each (SHOW VIEW), so a
// traced statement reads no view whose body is hidden from the login. A view that runs with its definer's rights
// (another login's, SQL SECURITY DEFINER) makes the server hide its whole trace: then every view the statement's
// words name is checked by its body, and those words, read as this server reads them, stand in for the trace as the
// reading before EXPLAIN (a version comment this server skips refuses them). A view whose body the login may not see
// cannot be checked and is refused, naming it and what the user can ask for. A relation the login cannot see at all
// has no row in the catalog and is taken for a table: what it reads is the business of the login that made the view
// over it, as the server holds it.
class MariaDbStatementCheck {
public:
    // What the settings file allows beyond the program's lists, as the user wrote it.
    struct UserLists {
        QStringList functions;  // "database.function"
        QStringList relations;  // "database.relation" of the server's own databases
        QStringList variables;  // server variables, with or without "@@"
    };
    static constexpr const char* RelationsSetting = "MariaDB Allowed Relations";
    static constexpr const char* VariablesSetting = "MariaDB Allowed Variables";
    // What the settings file of the program folder allows.
    static UserLists userLists();

    // sqlMode: the session's SQL mode without the modes that change quoting; seconds: the time limit
    // of a statement (0 none). Throws OleDbError (ProviderFailure) for a function or relation entry without
    // its database.
    MariaDbStatementCheck(st_mysql* mysql, QString sqlMode, int seconds, const UserLists& user);

    // MariaDB's native functions that a statement may call, in lower case; and those it may call without arguments
    // only (LAST_INSERT_ID(), which sets the value it returns when given one).
    static const QSet<QString>& listedFunctions();
    static const QSet<QString>& argumentFreeFunctions();
    // The keywords and type names that MariaDB's normalised forms put before "(", in lower case.
    static const QSet<QString>& listedKeywords();
    // What the server prints before "(" in the note of EXPLAIN EXTENDED alone (its own reading of a
    // condition), in lower case.
    static const QSet<QString>& notePrintouts();
    // The relations of the server's own databases that a statement may read, as "database.relation", and
    // the server variables, in lower case.
    static const QSet<QString>& listedRelations();
    static const QSet<QString>& listedVariables();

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
    // trace's "expanded_query" quotes only names that are keywords or native functions (as the statement's own words
    // may), and the body of a view quotes every function of a database (qualified unless it is of the view's own
    // database).
    enum class Form { Note, Expanded, View };
    // Refuses a normalised form that is no query, calls a function that may not run or holds a text whose
    // quotes are in doubt; an unqualified function of a database is one of `database`.
    void checkNormalised(const QString& text, Form form, const QString& database) const;
    // Refuses a call of the name at `i` (bare, or quoted, or after `owner` and a "."), as `form` writes it.
    void checkCall(const QList<SqlToken>& tokens, qsizetype i, Form form, const QString& database) const;
    // A view of the login's databases with the body the server keeps (empty when the login may not see it).
    struct View {
        QString database;
        QString name;
        QString body;
    };
    // A name of a text that may be a view: the database (the session's for a name that stands alone) and the name.
    struct Name {
        QString database;
        QString name;
    };
    // How the views of a text are found: every name may be one, or only those that are no common table or alias
    // the statement gives (a traced statement, whose views all show their bodies to the login).
    struct ViewNames {
        bool traced = false;
        QSet<QString> own;  // the statement's common tables and aliases, in lower case
    };
    // Checks every view that the texts name, and the views their bodies name, each once per statement: `checked`
    // holds those already checked, as "database.view" in lower case. The catalog is asked once for the names of
    // all the texts, and once for those of each level of views within views. False when no text named a view.
    bool checkViews(const QStringList& texts, const ViewNames& names, QSet<QString>& checked);
    // The names of a text that may be views of the login's databases; with qualifiedOnly (a view's body, which
    // qualifies every relation) only names that stand after their database.
    QList<Name> namesIn(const QString& text, const ViewNames& names, bool qualifiedOnly) const;
    // Reads from the catalog, in one query, which of the names are views and their bodies, for those not read yet
    // for the statement.
    void lookUpViews(const QList<Name>& names);
    // The body of a view, checked as a normalised form with the relations it names; the refusal names the view,
    // and the views through which the statement reaches it.
    void checkViewBody(const View& view, const QStringList& through) const;
    // What the statement's own words say of locking, server variables and relations of the server's databases.
    void checkStatementText(const QString& statement) const;
    // Refuses a relation of the server's own databases or a server variable that is not allowed.
    void checkRelation(const QString& database, const QString& relation) const;
    // Refuses each relation named with its database ("db.relation", not a function) that checkRelation refuses.
    void checkQualifiedRelations(const QList<SqlToken>& tokens) const;
    void checkVariables(const QList<SqlToken>& tokens) const;
    // The relations a note names (allowed ones only, as it refused the others), with their aliases, as
    // "database.alias".
    QSet<QString> relationsOfNote(const QString& note) const;
    // Refuses a column of a trace form that belongs to a relation of the server's own databases the note
    // does not account for.
    void checkTracedRelations(const QString& text, const QSet<QString>& noted) const;
    void exec(const QByteArray& sql);
    // The trace of the statement the server prepared or explained last: its "expanded_query" texts, or hidden when
    // the server keeps it from the login. Refused when it is missing, empty, too long or cannot be read.
    struct Trace {
        QStringList forms;
        bool hidden = false;
    };
    Trace readTrace();
    // After a statement prepared without columns: refuses it, closing the connection, when the server's description
    // of its columns is still unread (more columns than the count's two bytes hold).
    void refuseUnreadDescription();
    // The checks of a statement whose trace the server hides, with the views its words name.
    void checkHiddenReading(const QString& statement, const ViewNames& names, QSet<QString>& checked);
    // The notes of EXPLAIN EXTENDED; none when `hidden` and the login may not see a view's tables, which the
    // views' bodies and the statement's words were checked for instead.
    QStringList explainForms(const QByteArray& statement, bool hidden);
    bool allowed(const QString& database, const QString& function) const;
    // A text as this server reads it, with its version comments.
    QList<SqlToken> tokensOf(const QString& text) const;

    st_mysql* m_mysql;
    QString m_sqlMode;
    int m_seconds;
    bool m_mariaDb;
    bool m_rowLimit = false;
    QString m_database;              // of the session, where an unqualified function of a database lives
    QSet<QString> m_natives;         // the server's native functions, in lower case
    QHash<QString, std::optional<View>> m_views;  // by "database.name" in lower case, read once for the statement
    QSet<QString> m_userFunctions;  // "database.function", the function in lower case
    QSet<QString> m_userRelations;  // "database.relation" in lower case
    QSet<QString> m_userVariables;  // in lower case, without "@@"
};

} // namespace sources::mariadb

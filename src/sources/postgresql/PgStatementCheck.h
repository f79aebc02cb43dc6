#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct pg_conn;

namespace sources::postgresql {

// The PostgreSQL server's own reading of a source statement, taken before anything runs, inside the
// read-only transaction of the read. The server parses the statement as one prepared statement (it
// refuses a text that holds a second one) and describes it: a statement without a row result (COPY, a
// utility statement, DO) is refused unexecuted. The tree the server rewrote it into (views expanded and
// row security applied, as the server's debug_print_rewritten sends it to the client at level LOG) names
// the kind of every query in it and, by the server's object numbers, every function it calls: function
// calls, aggregates, window functions, casts, the functions of operators (row comparisons, sorting,
// grouping and distinct ones too), window frame offsets and sampling methods. Anything but a query is
// refused, and so is a call of a function that is not allowed: allowed are the functions of the program's
// list (listedFunctions()) and those the settings file names, resolved to object numbers when the session
// opens. Of the system's schemas (pg_catalog, information_schema, pg_toast) the statement reads only the relations
// of the program's list (listedRelations()) and those the settings file names: a view by its own number and by every
// relation of its expansion, which the rewritten tree holds too. A locking read (FOR UPDATE, FOR SHARE and their
// kin, anywhere in the tree) is refused, whatever the transaction would make of it. The check's own queries name
// everything they call with its schema and run with the search path "pg_catalog, pg_temp"; the statement is parsed
// and run with the search path the session began with (the database's and the login's), which its unqualified
// names rely on. Domains check their values with functions the tree does not name, also while the statement is
// parsed (a composite or array literal), so every domain's checks must call allowed functions before a
// statement is parsed. The server's plan (EXPLAIN) would not do: it leaves out what LIMIT, VALUES lists and
// window frames call.
class PgStatementCheck {
public:
    // Sets the session's search path to the check's own and resolves the program's lists, userFunctions (the
    // settings file's entries: "schema.name" for every function of that name, "schema.name(types)" for one) and
    // userRelations ("schema.name") on the server. Throws OleDbError (ProviderFailure) for an entry that names no
    // schema or cannot be read, naming it.
    PgStatementCheck(pg_conn* connection, const QStringList& userFunctions, const QStringList& userRelations = {});

    // The functions that a statement may call, with their schema and as the server writes them with their argument
    // types ("pg_catalog.abs(integer)").
    static const QStringList& listedFunctions();
    // The relations of the system's schemas that a statement may read, as "schema.name".
    static const QStringList& listedRelations();

    // A column of the statement's rows as the server describes it: its name and its type's object number.
    struct Column {
        QString name;
        unsigned int type = 0;
    };

    // Returns the statement's columns, and leaves the statement's search path set for its run in the transaction.
    // Throws OleDbError: NotAQuery, ErrorsInCommand or ParameterMissing (the server's own error, a function that may
    // not run, a relation that may not be read, a locking read), ProviderFailure when the server gives no reading.
    QList<Column> check(const QString& statement);

    // What a tree in the server's node text holds: the command type of every query (1 is SELECT), the object
    // numbers of the functions and operators it calls and of the relations it reads (never 0), and whether a
    // query of it locks the rows it reads.
    struct Reading {
        QList<int> commands;
        QSet<quint32> functions;
        QSet<quint32> operators;
        QSet<quint32> relations;
        bool locks = false;
    };
    static Reading read(const QByteArray& tree);

private:
    void allow(const QStringList& userFunctions);
    void allowUserFunction(const QString& entry);
    void allowRelations(const QStringList& userRelations);
    void resolveRelations(const QStringList& names);
    // Sets the search path for the rest of the transaction.
    void usePath(const QByteArray& path);
    void checkDomains();
    // Refuses a reading that calls a function that is not allowed; `domain` names the domain whose check
    // it is, or is empty for the statement's own tree.
    void checkCalls(const Reading& reading, const QString& domain);
    // Refuses a reading that reads a relation of the system's schemas that is not allowed.
    void checkRelations(const Reading& reading);
    QByteArray parseAndDescribe(const QByteArray& statement, QList<Column>& columns);

    pg_conn* m_conn;
    QByteArray m_statementPath;                  // the search path the session began with
    QSet<quint32> m_allowed;                     // object numbers of the functions that may run
    QSet<quint32> m_allowedRelations;            // object numbers of the system's relations that may be read
    QHash<quint32, quint32> m_operatorFunctions;  // operator -> its function, as far as looked up
};

} // namespace sources::postgresql

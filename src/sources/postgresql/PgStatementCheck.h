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
// opens. Domains check their values with functions the tree does not name, also while the statement is
// parsed (a composite or array literal), so every domain's checks must call allowed functions before a
// statement is parsed. The server's plan (EXPLAIN) would not do: it leaves out what LIMIT, VALUES lists and
// window frames call.
class PgStatementCheck {
public:
    // Resolves the program's list and userFunctions (the settings file's entries: "schema.name" for every
    // function of that name, "schema.name(types)" for one) on the server. Throws OleDbError
    // (ProviderFailure) for an entry that names no schema or cannot be read, naming it.
    PgStatementCheck(pg_conn* connection, const QStringList& userFunctions);

    // pg_catalog's functions that a statement may call, as the server writes them with their argument types
    // ("abs(integer)").
    static const QStringList& listedFunctions();

    // A column of the statement's rows as the server describes it: its name and its type's object number.
    struct Column {
        QString name;
        unsigned int type = 0;
    };

    // Returns the statement's columns. Throws OleDbError: NotAQuery, ErrorsInCommand or ParameterMissing (the
    // server's own error or a function that may not run), ProviderFailure when the server gives no reading.
    QList<Column> check(const QString& statement);

    // What a tree in the server's node text holds: the command type of every query (1 is SELECT) and
    // the object numbers of the functions and operators it calls (never 0).
    struct Reading {
        QList<int> commands;
        QSet<quint32> functions;
        QSet<quint32> operators;
    };
    static Reading read(const QByteArray& tree);

private:
    void allow(const QStringList& userFunctions);
    void allowUserFunction(const QString& entry);
    void checkDomains();
    // Refuses a reading that calls a function that is not allowed; `domain` names the domain whose check
    // it is, or is empty for the statement's own tree.
    void checkCalls(const Reading& reading, const QString& domain);
    QByteArray parseAndDescribe(const QByteArray& statement, QList<Column>& columns);

    pg_conn* m_conn;
    QSet<quint32> m_allowed;                     // object numbers of the functions that may run
    QHash<quint32, quint32> m_operatorFunctions;  // operator -> its function, as far as looked up
};

} // namespace sources::postgresql

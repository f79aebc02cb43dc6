#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct pg_conn;

namespace platform::oledb {

// The PostgreSQL server's own reading of a source statement, taken before anything runs, inside the
// read-only transaction of the read. The server parses the statement as one prepared statement (it
// refuses a text that holds a second one) and describes it: a statement without a row result (COPY, a
// utility statement, DO) is refused unexecuted. The tree the server rewrote it into (views expanded,
// as the server's debug_print_rewritten sends it to the client at level LOG) names the kind of every
// query in it and every function and operator it calls by the server's object numbers: anything but
// a query, and any function whose name DeniedFunctions holds, is refused. The server's plan (EXPLAIN)
// would not do: it leaves out what LIMIT, VALUES lists and window frames call.
class PgStatementCheck {
public:
    explicit PgStatementCheck(pg_conn* connection);

    // A column of the statement's rows as the server describes it: its name and its type's object number.
    struct Column {
        QString name;
        unsigned int type = 0;
    };

    // Returns the statement's columns. Throws OleDbError: NotAQuery, ErrorsInCommand or ParameterMissing (the
    // server's own error or a denied function), ProviderFailure when the server gives no reading.
    QList<Column> check(const QString& statement);

    // What a tree in the server's node text holds: the command type of every query (1 is SELECT) and
    // the object numbers of the functions and operators it calls.
    struct Reading {
        QList<int> commands;
        QSet<quint32> functions;
        QSet<quint32> operators;
    };
    static Reading read(const QByteArray& tree);

private:
    void loadDenied();
    QByteArray parseAndDescribe(const QByteArray& statement, QList<Column>& columns);

    pg_conn* m_conn;
    bool m_loaded = false;
    QHash<quint32, QString> m_deniedFunctions;  // object number -> name
    QHash<quint32, QString> m_deniedOperators;  // object number -> name of its function
};

} // namespace platform::oledb

#pragma once

#include "sources/postgresql/PgStatementCheck.h"

#include <QByteArray>
#include <QList>
#include <QSqlError>
#include <QString>

struct pg_conn;

namespace sources::postgresql {

class PgWire;

// Reads every row of a checked statement in the server's binary copy format: COPY (<statement>) TO STDOUT
// (FORMAT binary), sent through the extended query protocol inside the read's transaction, so the statement's
// time limit and read-only state hold as for a cursor. A row's values are read in place, in the same big-endian
// forms a binary FETCH gives, until the next row. A copy left before its end is cancelled and drained, so the
// connection takes its next statement.
class PgCopyReader {
public:
    explicit PgCopyReader(pg_conn* connection);
    ~PgCopyReader();
    PgCopyReader(const PgCopyReader&) = delete;
    PgCopyReader& operator=(const PgCopyReader&) = delete;

    // The statement without the blanks and comments before its first word, nor those and the semicolons after its
    // last: the text that is checked and then run, alone or inside a copy.
    static QString bare(const QString& statement);

    // Starts the copy of `statement` (bare, and checked as it is), whose columns the server described so. False
    // after a failure, which error() then tells.
    bool start(const QString& statement, const QList<PgStatementCheck::Column>& columns);
    // Moves to the next row; false at the end and after a failure (error() is then valid). A row whose field count
    // or whose values do not have the form of the described types is a failure, as is a numeric no double holds. Each row waits at most the time
    // and brings at most the bytes PgWire gives a reply of rows.
    bool next();
    const QSqlError& error() const { return m_error; }

    bool isNull(int i) const { return m_fields[i].length < 0; }
    const char* value(int i) const { return m_fields[i].data; }
    int length(int i) const { return m_fields[i].length; }

private:
    struct FieldView {
        const char* data = nullptr;
        int length = -1;
    };

    bool receive();
    bool readHeader();
    bool readRow();
    bool finish();
    bool fail(const QString& text);
    void cancel();

    pg_conn* m_conn;
    PgWire* m_wire;
    QList<PgStatementCheck::Column> m_columns; // as described
    QList<FieldView> m_fields;
    char* m_message = nullptr;   // the copy message being read (libpq's), freed at the next one
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    bool m_running = false;      // the copy has started and not all of its results have been taken
    bool m_headerRead = false;
    QSqlError m_error;
};

} // namespace sources::postgresql

#pragma once

#include "sources/Recordset.h"
#include "sources/RowReader.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace sources {

class Session;

// A forward-only read of one statement for bulk loads. The session's provider reads the rows (RowReader): sources
// served by SQLite are stepped directly and PostgreSQL's rows are read in place from the batches of their cursor
// (MariaDB's from their prepared statement's buffers), so each value's kind and raw form can be read without
// building a QVariant and a loader can recognise values it has seen before cheaply; every other source reads
// through its Qt driver. The statement's time limit (the connection's command time-out) holds through the
// provider: its progress handler for SQLite, the statement attribute for ODBC, the session settings of the servers.
class RowStream {
public:
    using Cell = RowReader::Cell;

    RowStream(std::shared_ptr<Session> session, const QString& statement);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    const QList<Field>& fields() const { return m_rows->fields(); }
    // Moves to the next row; false after the last one. Throws OleDbError on failure.
    bool next() { return m_rows->next(); }

    // Kind of a value of the current row (SQLite's storage class); Other for the sources read through their Qt
    // driver, and for the values not read in place. A Keyed value (PostgreSQL's dates, times, booleans) is known by
    // key(), its binary form, the same for the same value, and read through value().
    Cell cell(int i) const { return m_rows->cell(i); }
    qint64 integer(int i) const { return m_rows->integer(i); }
    qint64 key(int i) const { return m_rows->key(i); }
    double real(int i) const { return m_rows->real(i); }
    // A Text value as UTF-8, valid until the next call on the stream.
    QByteArrayView utf8(int i) const { return m_rows->utf8(i); }
    // A value as its column's type declares it (see columntypes::typed); whole numbers stay qint64.
    QVariant value(int i) const;

private:
    std::shared_ptr<Session> m_session;
    std::unique_ptr<RowReader> m_rows;
};

} // namespace sources

#pragma once

#include "sources/ReadResult.h"
#include "sources/RowReader.h"
#include "sources/postgresql/PgStatementCheck.h"
#include "sources/postgresql/PgWire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <memory>

struct pg_conn;
struct pg_result;

namespace sources::postgresql {

class PgCopyReader;

// A result of the PostgreSQL Qt driver's connection that reads its statement through a cursor of the
// read's transaction, over the extended query protocol only (the server itself refuses a text that
// holds more than one statement; the Qt driver would send plain texts through the simple protocol,
// which runs every statement it is given). Rows come in batches as they are walked, forward only, and
// no more than the row limit are ever asked of the server: it computes no others. Values come as the
// Qt driver gives them (whole numbers, doubles, dates, times, bytes, texts). The rows travel in binary when
// every column's type reads in binary as its text would (whole numbers, doubles, numerics, texts, booleans, dates,
// times and timestamps: PgBinaryValue), else as text; a bulk reader reads the current row's values in place through
// cell() and its companions. A bulk read of every row whose columns all travel in binary comes as the server's binary copy of the statement instead of
// a cursor's batches (PgCopyReader): the same values, without a round trip per batch.
class PgExtendedResult : public ReadResult {
public:
    using Cell = RowReader::Cell;

    // rowLimit: at most this many rows (0: all of them). readAhead: each batch is asked for while the one before
    // is walked (a bulk read, which runs nothing else on the connection until it ends). described: the statement's
    // columns as its check described them; a bulk read of all rows is copied when they are known.
    PgExtendedResult(const QSqlDriver* driver, pg_conn* connection, int rowLimit, bool readAhead = false,
                     QList<PgStatementCheck::Column> described = {});
    ~PgExtendedResult() override;

    // The connection of a PostgreSQL session's driver (PgDriver), or null for any other driver.
    static pg_conn* connectionOf(const QSqlDriver* driver);
    // The error of a failed step: the server's message in `result`, else the connection's.
    static QSqlError errorOf(pg_conn* connection, const QString& what, const pg_result* result);
    // Why a read fails whose column holds a numeric beyond a double's range, which a cube cannot hold.
    static QString numberBeyondDouble(const QString& column);
    // The current row's value i: its kind, and in place, without a QVariant, a whole number, a double
    // or a text's UTF-8 bytes (valid until the next row). A Keyed value (a date, a time, a boolean) is known by
    // its binary form, key(), and converted through data().
    Cell cell(int i) const;
    qint64 integer(int i) const;
    qint64 key(int i) const;
    double real(int i) const;
    QByteArrayView utf8(int i) const;

protected:
    QVariant data(int i) override;
    // Read in place, without converting the value.
    bool isNull(int i) override;
    bool reset(const QString& query) override;
    bool fetch(int i) override;
    int size() override;
    void detachFromResultSet() override;

private:
    void cleanup();
    bool startCopy(const QString& query);
    void describe(const QList<PgStatementCheck::Column>& columns);
    bool onRow(int i) const;
    bool valueIsNull(int i) const;
    const char* raw(int i) const;
    int rawLength(int i) const;
    bool fetchBatch();
    bool askNext();
    pg_result* receive(const QString& what);
    bool fitsColumns(const pg_result* batch);
    int columnBeyondDouble(const pg_result* batch) const;
    pg_result* run(const QByteArray& sql, const QString& what);
    void fail(const QString& what, pg_result* result);

    pg_conn* m_conn;
    PgWire* m_wire;
    const int m_rowLimit;
    const bool m_readAhead;
    const QList<PgStatementCheck::Column> m_described;
    std::unique_ptr<PgCopyReader> m_copy;   // the copy being read, instead of a cursor
    QByteArray m_cursor;       // the open cursor's name, empty when none is open
    pg_result* m_batch = nullptr;
    QList<QMetaType> m_types;
    QList<unsigned int> m_oids;
    int m_batchSize = 0;
    qint64 m_rowsAsked = 0;
    qint64 m_asked = 0;        // rows of the FETCH sent and not yet received
    bool m_lastBatch = false;  // the server has no rows left
    bool m_binary = false;     // the rows come in binary
    int m_row = -1;            // row of m_batch that is current
};

} // namespace sources::postgresql

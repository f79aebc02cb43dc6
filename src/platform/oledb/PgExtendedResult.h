#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

struct pg_conn;
struct pg_result;

namespace platform::oledb {

// A result of the PostgreSQL Qt driver's connection that reads its statement through a cursor of the
// read's transaction, over the extended query protocol only (the server itself refuses a text that
// holds more than one statement; the Qt driver would send plain texts through the simple protocol,
// which runs every statement it is given). Rows come in batches as they are walked, forward only, and
// no more than the row limit are ever asked of the server: it computes no others. Values come as the
// Qt driver gives them (whole numbers, doubles, dates, times, bytes, texts).
class PgExtendedResult : public QSqlResult {
public:
    // rowLimit: at most this many rows (0: all of them).
    PgExtendedResult(const QSqlDriver* driver, pg_conn* connection, int rowLimit);
    ~PgExtendedResult() override;

    // The connection of a QPSQL database, or null for any other.
    static pg_conn* connectionOf(const QSqlDriver* driver);

protected:
    QVariant data(int i) override;
    bool isNull(int i) override;
    bool reset(const QString& query) override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;
    QVariant handle() const override;

private:
    void cleanup();
    bool fetchBatch();
    pg_result* run(const QByteArray& sql, const QString& what);
    void fail(const QString& what, pg_result* result);

    pg_conn* m_conn;
    const int m_rowLimit;
    QByteArray m_cursor;       // the open cursor's name, empty when none is open
    pg_result* m_batch = nullptr;
    QSqlRecord m_record;
    QList<QMetaType> m_types;
    QList<unsigned int> m_oids;
    int m_batchSize = 0;
    qint64 m_rowsAsked = 0;
    bool m_lastBatch = false;  // the server has no rows left
    int m_row = -1;            // row of m_batch that is current
};

} // namespace platform::oledb

#pragma once

#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

struct pg_conn;
struct pg_result;

namespace platform::oledb {

// A result of the PostgreSQL Qt driver's connection that runs its statement through the extended
// query protocol (one Parse/Bind/Execute), where the server itself refuses a text that holds more
// than one statement. The Qt driver sends plain texts through the simple protocol, which runs every
// statement it is given. Forward-only results stream one row at a time; the others are read whole.
// Values come as the Qt driver gives them (whole numbers, doubles, dates, times, bytes, texts).
class PgExtendedResult : public QSqlResult {
public:
    PgExtendedResult(const QSqlDriver* driver, pg_conn* connection);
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
    bool takeResult(pg_result* result);
    bool nextStreamedRow();
    void fail(const QString& what, pg_result* result);

    pg_conn* m_conn;
    pg_result* m_result = nullptr;
    QSqlRecord m_record;
    QList<QMetaType> m_types;
    QList<unsigned int> m_oids;
    bool m_streaming = false;   // single-row mode: rows come one result at a time
    bool m_pending = false;     // the connection still has results of this statement to hand over
    int m_row = -1;             // row of m_result that is current
};

} // namespace platform::oledb

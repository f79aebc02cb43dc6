#pragma once

#include <QList>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <memory>

namespace platform::oledb {

class MariaDbStream;
class MariaDbWire;

// The result of a read of a MariaDB session that a Recordset walks, taken at once from a MariaDbStream whose rows
// together may bring no more bytes than the connection's wire allows (the Qt driver would store every row the
// server sends), so that the session can run other statements while the result is walked. A read of at most
// `rowLimit` rows makes sure that the server sent no more than that: one row more cuts the server off and fails
// the read. Values are those the Qt driver gives.
class MariaDbResult : public QSqlResult {
public:
    // Throws OleDbError, as the stream does, while it takes the rows.
    MariaDbResult(const QSqlDriver* driver, std::unique_ptr<MariaDbStream> stream, MariaDbWire* wire, int rowLimit);
    ~MariaDbResult() override;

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

private:

    QSqlRecord m_record;
    QList<QList<QVariant>> m_rows;
};

} // namespace platform::oledb

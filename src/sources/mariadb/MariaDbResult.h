#pragma once

#include "sources/ReadResult.h"

#include <QList>
#include <QVariant>

#include <memory>

namespace sources::mariadb {

class MariaDbStream;
class MariaDbWire;

// The result of a read of a MariaDB session that a Recordset walks, taken at once from a MariaDbStream whose rows
// together may bring no more bytes than the connection's wire allows (the Qt driver would store every row the
// server sends), so that the session can run other statements while the result is walked. A read of at most
// `rowLimit` rows takes that many, from a stream that read them through a cursor of the server (a statement's own
// LIMIT outranks the session's row limit, and the server sends nothing past them), and ends the statement there; a
// server cut off meanwhile fails the read. Values are those the Qt driver gives.
class MariaDbResult : public ReadResult {
public:
    // Throws OleDbError, as the stream does, while it takes the rows.
    MariaDbResult(const QSqlDriver* driver, std::unique_ptr<MariaDbStream> stream, MariaDbWire* wire, int rowLimit);
    ~MariaDbResult() override;

protected:
    QVariant data(int i) override;
    bool reset(const QString& query) override;
    bool fetch(int i) override;
    // The rows are held: the first and the last are reached from any row.
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    void detachFromResultSet() override;

private:
    QList<QList<QVariant>> m_rows;
};

} // namespace sources::mariadb

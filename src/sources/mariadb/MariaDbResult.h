#pragma once

#include "sources/HeldRowsResult.h"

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
class MariaDbResult : public HeldRowsResult {
public:
    // Throws OleDbError, as the stream does, while it takes the rows.
    MariaDbResult(const QSqlDriver* driver, std::unique_ptr<MariaDbStream> stream, MariaDbWire* wire, int rowLimit);
    ~MariaDbResult() override;
};

} // namespace sources::mariadb

#pragma once

#include "sources/ReadResult.h"

struct st_mysql_res;

namespace sources::mariadb {

// The result of a text query on a MariaDB session's own driver (MariaDbDriver): the session's settings, its
// listing, the release of its locks. The rows are stored whole as the client library reads them, within what the
// connection's wire allows for one reply, and can be walked in any order; a value is the one the Qt driver gives
// for its column's type, read from its text.
class MariaDbTextResult : public ReadResult {
public:
    explicit MariaDbTextResult(const QSqlDriver* driver);
    ~MariaDbTextResult() override;

protected:
    bool reset(const QString& query) override;
    QVariant data(int i) override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    void detachFromResultSet() override;

private:
    void clearRows();

    st_mysql_res* m_rows = nullptr;
    char** m_row = nullptr;
    unsigned long* m_lengths = nullptr;
};

} // namespace sources::mariadb

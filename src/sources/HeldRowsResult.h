#pragma once

#include "sources/ReadResult.h"

#include <QList>
#include <QVariant>

namespace sources {

// A read's rows, all fetched before the read returns (at most the rows it asked for), so that walking them waits on
// no server: an ODBC read that is not a bulk one, a MariaDB read of a few rows.
class HeldRowsResult : public ReadResult {
public:
    HeldRowsResult(const QSqlDriver* driver, const QSqlRecord& record, QList<QList<QVariant>> rows);

protected:
    QVariant data(int i) override;
    bool reset(const QString& query) override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    void detachFromResultSet() override;

    QList<QList<QVariant>> m_rows;
};

} // namespace sources

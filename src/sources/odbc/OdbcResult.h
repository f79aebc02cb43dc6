#pragma once

#include "sources/ReadResult.h"

#include <QList>
#include <QVariant>

namespace sources::odbc {

// The rows of a read of an ODBC session that is not a bulk read, all fetched before the read returns (at most the
// rows it asked for), so that walking them waits on no server.
class OdbcResult : public ReadResult {
public:
    OdbcResult(const QSqlDriver* driver, const QSqlRecord& record, QList<QList<QVariant>> rows);

protected:
    QVariant data(int i) override;
    bool reset(const QString& query) override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    void detachFromResultSet() override;

private:
    QList<QList<QVariant>> m_rows;
};

} // namespace sources::odbc

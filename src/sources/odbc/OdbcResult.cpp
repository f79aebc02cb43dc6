#include "sources/odbc/OdbcResult.h"

namespace sources::odbc {

OdbcResult::OdbcResult(const QSqlDriver* driver, const QSqlRecord& record, QList<QList<QVariant>> rows)
    : ReadResult(driver)
    , m_rows(std::move(rows))
{
    m_record = record;
    setSelect(true);
    setActive(true);
}

QVariant OdbcResult::data(int i)
{
    if (i < 0 || i >= m_record.count() || at() < 0 || at() >= m_rows.size())
        return QVariant();
    return m_rows[at()][i];
}

bool OdbcResult::reset(const QString&) { return false; }

bool OdbcResult::fetch(int i)
{
    if (!isActive() || i < 0 || i >= m_rows.size()) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(i);
    return true;
}

bool OdbcResult::fetchFirst() { return fetch(0); }

bool OdbcResult::fetchLast() { return fetch(int(m_rows.size()) - 1); }

int OdbcResult::size() { return int(m_rows.size()); }

void OdbcResult::detachFromResultSet() { m_rows.clear(); }

} // namespace sources::odbc

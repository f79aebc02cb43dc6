/*
 * Serves rows already in memory through Qt's result interface. The constructor stores them and
 * marks the result as an active select; the fetch functions then only move the position from which
 * data() reads.
 */
#include "sources/HeldRowsResult.h"

namespace sources {

HeldRowsResult::HeldRowsResult(const QSqlDriver* driver, const QSqlRecord& record, QList<QList<QVariant>> rows)
    : ReadResult(driver)
    , m_rows(std::move(rows))
{
    m_record = record;
    setSelect(true);
    setActive(true);
}

QVariant HeldRowsResult::data(int i)
{
    if (i < 0 || i >= m_record.count() || at() < 0 || at() >= m_rows.size())
        return QVariant();
    return m_rows[at()][i];
}

bool HeldRowsResult::reset(const QString&) { return false; }

bool HeldRowsResult::fetch(int i)
{
    // With no rows, fetchLast() passes -1 and ends here, placed after the last row.
    if (!isActive() || i < 0 || i >= m_rows.size()) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(i);
    return true;
}

bool HeldRowsResult::fetchFirst() { return fetch(0); }

bool HeldRowsResult::fetchLast() { return fetch(int(m_rows.size()) - 1); }

int HeldRowsResult::size() { return int(m_rows.size()); }

// Frees the rows; later fetches fail and data() gives null values.
void HeldRowsResult::detachFromResultSet() { m_rows.clear(); }

} // namespace sources

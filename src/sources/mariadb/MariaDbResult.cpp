#include "sources/mariadb/MariaDbResult.h"

#include "sources/OleDbError.h"
#include "sources/mariadb/MariaDbStream.h"
#include "sources/mariadb/MariaDbWire.h"

#include <QSqlField>

namespace sources::mariadb {

MariaDbResult::MariaDbResult(const QSqlDriver* driver, std::unique_ptr<MariaDbStream> stream, MariaDbWire* wire,
                             int rowLimit)
    : ReadResult(driver)
{
    for (int i = 0; i < stream->fields().size(); ++i)
        m_record.append(QSqlField(stream->fields()[i].name, stream->type(i)));
    while ((rowLimit <= 0 || m_rows.size() < rowLimit) && stream->next()) {
        QList<QVariant> row;
        for (int i = 0; i < m_record.count(); ++i)
            row.append(stream->value(i));
        m_rows.append(row);
    }
    stream.reset();
    if (wire && wire->isCutOff())
        throw OleDbError(OleDbError::ProviderFailure, wire->failure());
    setSelect(true);
    setActive(true);
}

MariaDbResult::~MariaDbResult() = default;

QVariant MariaDbResult::data(int i)
{
    if (i < 0 || i >= m_record.count() || at() < 0)
        return QVariant();
    return m_rows[at()][i];
}

bool MariaDbResult::reset(const QString&) { return false; }

bool MariaDbResult::fetch(int i)
{
    if (!isActive() || i < 0 || i >= m_rows.size()) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(i);
    return true;
}

bool MariaDbResult::fetchFirst() { return fetch(0); }

bool MariaDbResult::fetchLast() { return fetch(int(m_rows.size()) - 1); }

int MariaDbResult::size() { return int(m_rows.size()); }

void MariaDbResult::detachFromResultSet() { m_rows.clear(); }

} // namespace sources::mariadb

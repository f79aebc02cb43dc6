#include "sources/ReadResult.h"

#include <QVariant>

namespace sources {

bool ReadResult::isNull(int i) { return data(i).isNull(); }

bool ReadResult::fetchFirst()
{
    if (at() != QSql::BeforeFirstRow)
        return false;
    return fetch(0);
}

bool ReadResult::fetchLast() { return false; }

int ReadResult::numRowsAffected() { return -1; }

QSqlRecord ReadResult::record() const { return m_record; }

} // namespace sources

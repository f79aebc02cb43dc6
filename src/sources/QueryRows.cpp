/*
 * Walks the result of a query for a bulk read: the fields are taken once at construction, next()
 * moves row by row, and a driver's error met on the way is raised through the session.
 */
#include "sources/QueryRows.h"

#include "sources/ColumnTypes.h"
#include "sources/Session.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace sources {

QueryRows::QueryRows(const Session& session, QSqlQuery query)
    : m_session(session)
    , m_query(std::move(query))
{
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        m_fields.append(Field{record.fieldName(i), columntypes::ofMeta(record.field(i).metaType())});
}

QueryRows::~QueryRows()
{
    m_query.finish();
    m_query = QSqlQuery();
}

bool QueryRows::next()
{
    if (m_done)
        return false;
    if (m_query.next())
        return true;
    // Set before fail() can throw, so a later call returns false without asking the driver again.
    m_done = true;
    if (m_query.lastError().isValid())
        m_session.fail(m_query.lastError(), true);
    return false;
}

QVariant QueryRows::value(int i) const { return m_query.value(i); }

} // namespace sources

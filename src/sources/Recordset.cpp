/*
 * Walks one statement's rows, converts each value by its field's type, and ends the statement with
 * the session once, through close() or the destructor. The fields are fixed at construction;
 * next() has to return true before value() has a row to read.
 */
#include "sources/Recordset.h"

#include "sources/ColumnTypes.h"
#include "sources/OleDbError.h"
#include "sources/Session.h"

namespace sources {

Recordset::Recordset(std::shared_ptr<Session> session, QSqlQuery query, int maxRecords)
    : m_session(std::move(session))
    , m_query(std::move(query))
    , m_maxRecords(maxRecords)
{
    m_fields = m_session->fields(m_query);
}

Recordset::~Recordset() { close(); }

// Where two columns share a name, the first one is found; the others can be read by index only.
int Recordset::indexOf(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Recordset::next()
{
    // A limit of 0 or less means none. With a limit of 2, the third call returns false without
    // asking the driver.
    if (!m_open || (m_maxRecords > 0 && m_rowsRead >= m_maxRecords))
        return false;
    if (!m_query.next()) {
        // The driver returns false both at the end and on a failure; only the error tells them
        // apart.
        if (m_query.lastError().isValid())
            m_session->fail(m_query.lastError(), true);
        return false;
    }
    ++m_rowsRead;
    return true;
}

platform::Variant Recordset::value(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The recordset has no field number %1.").arg(index));
    const QVariant raw = m_query.value(index);
    if (raw.isNull())
        return platform::Variant::null();
    return platform::Variant::fromQVariant(columntypes::typed(raw, m_fields[index].type));
}

platform::Variant Recordset::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw OleDbError(OleDbError::ParameterMissing,
                         QStringLiteral("The recordset has no field named \"%1\".").arg(name));
    return value(i);
}

QList<QList<platform::Variant>> Recordset::readAll()
{
    QList<QList<platform::Variant>> rows;
    while (next()) {
        QList<platform::Variant> row;
        for (int i = 0; i < m_fields.size(); ++i)
            row.append(value(i));
        rows.append(row);
    }
    return rows;
}

void Recordset::close()
{
    if (!m_open)
        return;
    // Cleared first, so that the destructor after an explicit close() does not end the statement
    // twice.
    m_open = false;
    // The result is released before endStatement(), since the end of the last statement may roll
    // the transaction back.
    m_query.finish();
    m_query = QSqlQuery();
    m_session->endStatement();
}

} // namespace sources

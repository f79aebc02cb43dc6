#include "sources/odbc/OdbcRows.h"

#include "sources/ColumnTypes.h"
#include "sources/odbc/OdbcStatement.h"

#include <QSqlField>

namespace sources::odbc {

OdbcRows::OdbcRows(std::unique_ptr<OdbcStatement> statement)
    : m_statement(std::move(statement))
{
    const QSqlRecord& record = m_statement->record();
    for (int i = 0; i < record.count(); ++i)
        m_fields.append(Field{record.fieldName(i), columntypes::ofMeta(record.field(i).metaType())});
}

OdbcRows::~OdbcRows() = default;

bool OdbcRows::next()
{
    if (++m_at < m_rows.size())
        return true;
    m_rows = m_statement->fetch(OdbcStatement::Batch);
    m_at = 0;
    return !m_rows.isEmpty();
}

QVariant OdbcRows::value(int i) const { return m_rows[m_at][i]; }

} // namespace sources::odbc

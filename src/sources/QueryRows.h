#pragma once

#include "sources/RowReader.h"

#include <QSqlQuery>

namespace sources {

class Session;

// The rows of a bulk read through its Qt driver's result, for the providers that read nothing in place (ODBC) and
// as the base of those that read in place from their own result (PostgreSQL).
class QueryRows : public RowReader {
public:
    QueryRows(const Session& session, QSqlQuery query);
    ~QueryRows() override;

    const QList<Field>& fields() const override { return m_fields; }
    bool next() override;
    QVariant value(int i) const override;

protected:
    const QSqlQuery& query() const { return m_query; }

private:
    const Session& m_session;
    QSqlQuery m_query;
    QList<Field> m_fields;
    bool m_done = false;
};

} // namespace sources

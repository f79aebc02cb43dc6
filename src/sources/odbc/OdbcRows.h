#pragma once

#include "sources/RowReader.h"

#include <memory>

namespace sources::odbc {

class OdbcStatement;

// The rows of a bulk read of an ODBC session, fetched in batches on the connection's thread.
class OdbcRows : public RowReader {
public:
    explicit OdbcRows(std::unique_ptr<OdbcStatement> statement);
    ~OdbcRows() override;

    const QList<Field>& fields() const override { return m_fields; }
    bool next() override;
    QVariant value(int i) const override;

private:
    std::unique_ptr<OdbcStatement> m_statement;
    QList<Field> m_fields;
    QList<QList<QVariant>> m_rows;  // the batch fetched last
    qsizetype m_at = -1;            // the current row in it
};

} // namespace sources::odbc

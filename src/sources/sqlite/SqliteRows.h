#pragma once

#include "sources/RowReader.h"

struct sqlite3_stmt;

namespace sources {
class Session;
}

namespace sources::sqlite {

// The rows of a statement that SQLite compiled, stepped directly: each value's storage class and raw form read in
// place.
class SqliteRows : public RowReader {
public:
    // Takes the compiled statement, which it finalizes.
    SqliteRows(const Session& session, sqlite3_stmt* stmt);
    ~SqliteRows() override;

    const QList<Field>& fields() const override { return m_fields; }
    bool next() override;
    Cell cell(int i) const override;
    qint64 integer(int i) const override;
    double real(int i) const override;
    QByteArrayView utf8(int i) const override;
    QVariant value(int i) const override;

private:
    const Session& m_session;
    sqlite3_stmt* m_stmt;
    QList<Field> m_fields;
    bool m_done = false;
};

} // namespace sources::sqlite

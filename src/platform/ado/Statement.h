#pragma once

#include "platform/Variant.h"

#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::ado {

// One prepared SQLite statement, finalised when it goes out of scope. Holds exactly one
// statement: a text with a second statement behind the first is refused.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds values to the "?" marks in order; their number must match the marks.
    void bindAll(const QList<Variant>& values);
    // Advances to the next row: true while there is one. Throws on failure.
    bool step();

    int columnCount() const;
    QString columnName(int col) const;
    QList<int> declaredTypes() const;
    QList<Variant> row(const QList<int>& types) const;
    sqlite3_stmt* handle() const { return m_statement; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace platform::ado

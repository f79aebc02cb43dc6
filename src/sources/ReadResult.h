#pragma once

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

namespace sources {

// What every result of a session's own reads shares (PgExtendedResult, HeldRowsResult): a statement's rows,
// walked by a Recordset or a RowStream, whose columns are known before the first row.
class ReadResult : public QSqlResult {
public:
    // The failure of a read that could not get the memory it needed, which the session raises as the program's
    // out-of-memory error (std::bad_alloc) rather than as the source's.
    static QSqlError outOfMemory(const QString& what);
    static bool isOutOfMemory(const QSqlError& error);

protected:
    using QSqlResult::QSqlResult;

    // A value is null where data() gives a null one (a result that reads nulls more cheaply says so itself).
    bool isNull(int i) override;
    // Forward only: the first row from before it, never the last by a jump (a result that holds its rows
    // goes to either itself).
    bool fetchFirst() override;
    bool fetchLast() override;
    // A read changes no rows.
    int numRowsAffected() override;
    QSqlRecord record() const override;

    QSqlRecord m_record;   // the read's columns
};

} // namespace sources

/*
 * Gives the defaults of a forward-only result, and marks a lack of memory with an error code of
 * its own, so that it can still be told from a source's error once it has passed through
 * QSqlError.
 */
#include "sources/ReadResult.h"

#include <QVariant>

namespace sources {

namespace {

// No source's error code: a database's are numbers or five-character states.
const QString OutOfMemoryCode = QStringLiteral("lumetra-out-of-memory");

} // namespace

QSqlError ReadResult::outOfMemory(const QString& what)
{
    return QSqlError(what, QStringLiteral("There is not enough memory to read the rows."), QSqlError::StatementError,
                     OutOfMemoryCode);
}

bool ReadResult::isOutOfMemory(const QSqlError& error) { return error.nativeErrorCode() == OutOfMemoryCode; }

bool ReadResult::isNull(int i) { return data(i).isNull(); }

bool ReadResult::fetchFirst()
{
    // A second call returns false, since going back to row 0 would need a rewind.
    if (at() != QSql::BeforeFirstRow)
        return false;
    return fetch(0);
}

bool ReadResult::fetchLast() { return false; }

int ReadResult::numRowsAffected() { return -1; }

QSqlRecord ReadResult::record() const { return m_record; }

} // namespace sources

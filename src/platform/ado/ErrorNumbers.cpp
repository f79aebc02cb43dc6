/*
 * Turns SQLite result codes into the numbers callers act on, and wraps them with a message as a
 * RuntimeError.
 */
#include "platform/ado/ErrorNumbers.h"

#include <sqlite3.h>

namespace platform::ado {

int numberForSqlite(int extendedCode)
{
    // The full code is looked at first, because the low byte alone cannot tell constraints apart:
    // a unique violation (2067) and a foreign key violation (787) both reduce to 19. The first
    // returns here as Integrity, the second falls through to IntegrityViolation. Codes matched by
    // neither switch come back unchanged.
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return ErrorNumbers::Integrity;
    case SQLITE_READONLY_DBMOVED:
        return ErrorNumbers::ConnectionLost;
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_CONSTRAINT: return ErrorNumbers::IntegrityViolation;
    case SQLITE_NOTADB: return ErrorNumbers::InvalidPassword;
    case SQLITE_CORRUPT: return ErrorNumbers::Damaged;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTFOUND: return ErrorNumbers::ConnectionLost;
    case SQLITE_ERROR: return ErrorNumbers::SyntaxError;
    case SQLITE_RANGE: return ErrorNumbers::MissingParameter;
    case SQLITE_INTERRUPT: return ErrorNumbers::Timeout;
    default: return extendedCode;
    }
}

RuntimeError sqliteError(sqlite3* db, int extendedCode, const QString& source)
{
    if ((extendedCode & 0xff) == SQLITE_INTERRUPT)
        return RuntimeError(ErrorNumbers::Timeout, QStringLiteral("Query timeout expired"), source);
    // SQLite's message belongs to the latest call on db, so this must run before any other call on
    // that handle.
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(extendedCode));
    if (message.isEmpty())
        message = QString::fromUtf8(sqlite3_errstr(extendedCode));
    return RuntimeError(numberForSqlite(extendedCode), message, source);
}

} // namespace platform::ado

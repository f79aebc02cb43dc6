/*
 * Builds the failures of the data-source code as values for the caller to throw. The constructor
 * hands the number, the text and a fixed source name to RuntimeError, and the named functions pair
 * a message with one of the numbers. Several messages share a number, so a handler that goes by
 * the number alone cannot tell them apart.
 */
#include "sources/OleDbError.h"

namespace sources {

OleDbError::OleDbError(Number number, const QString& description)
    : RuntimeError(number, description, QStringLiteral("Lumetra.OleDb"))
{
}

OleDbError OleDbError::refused(const QString& why) { return OleDbError(ProviderFailure, why); }

OleDbError OleDbError::notInstalled(const QString& provider)
{
    return OleDbError(ProviderNotFound, QStringLiteral("The provider \"%1\" is not installed on this computer.").arg(provider));
}

OleDbError OleDbError::notAQuery()
{
    return OleDbError(NotAQuery, QStringLiteral("The statement returns no rows; only queries can serve as a source."));
}

// Carries the same number as notAQuery(); only the text says that the statement may change data.
OleDbError OleDbError::changesData()
{
    return OleDbError(NotAQuery,
                      QStringLiteral("The statement changes data or is no query; only queries can serve as a source."));
}

OleDbError OleDbError::severalStatements()
{
    return OleDbError(ErrorsInCommand, QStringLiteral("Only one statement may run at a time; the text holds several."));
}

OleDbError OleDbError::locksRows()
{
    return OleDbError(ErrorsInCommand,
                      QStringLiteral("The statement locks the rows it reads (FOR UPDATE, FOR SHARE, LOCK IN SHARE MODE and their "
                                     "kin); the statement of a data source only reads, and never holds back another "
                                     "session's changes."));
}

// Shares its number with unreadableReading(): here the server gave nothing, there it gave
// something that could not be understood.
OleDbError OleDbError::noReading()
{
    return OleDbError(ProviderFailure,
                      QStringLiteral("The server did not give its reading of the statement, so it cannot be checked."));
}

OleDbError OleDbError::unreadableReading()
{
    return OleDbError(ProviderFailure,
                      QStringLiteral("The server's reading of the statement could not be understood, so it cannot be checked."));
}

} // namespace sources

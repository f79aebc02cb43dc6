/*
 * Builds the pivot errors: each factory pairs a fixed error number with its standard text and
 * returns the error by value, leaving the throw to the caller.
 */
#include "pivot/PivotError.h"

namespace pivot {

PivotError::PivotError(int number, QString description, QString source)
    : platform::RuntimeError(number, std::move(description), std::move(source))
{
}

PivotError PivotError::invalidCall(const QString& source)
{
    return PivotError(InvalidCall, QStringLiteral("Invalid procedure call or argument"), source);
}

PivotError PivotError::fileAccess(const QString& reason, const QString& source)
{
    return PivotError(FileAccess, QStringLiteral("Path/File access error: ") + reason, source);
}

PivotError PivotError::outOfMemory(const QString& detail)
{
    // No source is passed, so the constructor's default "PivotCube" applies, as in formula().
    return PivotError(OutOfMemory, QStringLiteral("Out of memory: ") + detail);
}

PivotError PivotError::formula(const QString& detail)
{
    return PivotError(Formula, QStringLiteral("Formula error: ") + detail);
}

} // namespace pivot

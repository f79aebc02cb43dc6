/*
 * Passes number and description on to RuntimeError under one fixed source name.
 */
#include "platform/oledb/OleDbError.h"

namespace platform::oledb {

OleDbError::OleDbError(Number number, const QString& description)
    : RuntimeError(number, description, QStringLiteral("Lumetra.OleDb"))
{
}

} // namespace platform::oledb

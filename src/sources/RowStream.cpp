/*
 * Opens a statement's reader through its session and gives values in their columns' declared
 * types.
 */
#include "sources/RowStream.h"

#include "sources/ColumnTypes.h"
#include "sources/OleDbError.h"
#include "sources/Session.h"

namespace sources {

RowStream::RowStream(std::shared_ptr<Session> session, const QString& statement)
    : m_session(std::move(session))
    , m_rows(m_session->stream(statement))
{
}

RowStream::~RowStream()
{
    // The reader must be gone before endStatement(), which may roll back the transaction it reads
    // in.
    m_rows.reset();
    m_session->endStatement();
}

QVariant RowStream::value(int i) const
{
    if (i < 0 || i >= fields().size())
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The recordset has no field number %1.").arg(i));
    return columntypes::typed(m_rows->value(i), fields()[i].type);
}

} // namespace sources

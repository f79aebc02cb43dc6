/*
 * Opens a savepoint on construction; m_active lets only the first of commit(), rollback() and the
 * destructor act on it.
 */
#include "platform/ado/TransactionScope.h"

#include "platform/ado/Connection.h"

#include <atomic>

namespace platform::ado {

TransactionScope::TransactionScope(Connection& connection) : m_connection(connection.shared_from_this())
{
    // One counter for the whole process, so nested scopes have different names.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("scope_%1").arg(++counter);
    m_connection->executeScript(QStringLiteral("SAVEPOINT ") + m_name);
}

TransactionScope::~TransactionScope()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (...) {
        // The connection went away under the scope: there is nothing left to undo.
    }
}

void TransactionScope::commit()
{
    if (!m_active)
        return;
    m_active = false;
    m_connection->executeScript(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

void TransactionScope::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // ROLLBACK TO undoes the writes but leaves the savepoint open; the RELEASE removes it.
    if (m_connection->isOpen())
        m_connection->executeScript(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name + QStringLiteral("; RELEASE SAVEPOINT ") + m_name);
}

} // namespace platform::ado

#include "sources/odbc/OdbcCancel.h"

#include <sql.h>

#include <system_error>

namespace sources::odbc {

OdbcCancel::~OdbcCancel() { settle(); }

bool OdbcCancel::run(void* statement)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_requested)
        return false;
    m_statements.append(statement);
    return true;
}

std::thread OdbcCancel::takeCancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_cancel);
}

void OdbcCancel::forget()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statements.clear();
    }
    settle();
}

// SQLCancel may be called on a statement that another thread runs: the driver asks its server to stop it.
void OdbcCancel::request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_requested)
        return;
    m_requested = true;
    if (m_statements.isEmpty())
        return;
    try {
        m_cancel = std::thread([statements = m_statements] {
            for (void* statement : statements)
                SQLCancel(static_cast<SQLHSTMT>(statement));
        });
    } catch (const std::system_error&) {
        // Without a thread to spare, the statement runs to its time limit.
    }
}

void OdbcCancel::settle()
{
    std::thread cancel = takeCancel();
    if (cancel.joinable())
        cancel.join();
}

} // namespace sources::odbc

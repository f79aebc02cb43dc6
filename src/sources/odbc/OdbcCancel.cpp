#include "sources/odbc/OdbcCancel.h"

#include <QList>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <sql.h>

namespace sources::odbc {

struct OdbcCancel::State {
    std::mutex mutex;
    std::condition_variable ended;
    QList<void*> statements;
    bool requested = false;
    bool cancelling = false;  // the cancel's thread may use the handles
};

OdbcCancel::OdbcCancel()
    : m_state(std::make_shared<State>())
{
}

OdbcCancel::~OdbcCancel() = default;

bool OdbcCancel::run(void* statement)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->requested)
        return false;
    m_state->statements.append(statement);
    return true;
}

void OdbcCancel::release(void* statement)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->ended.wait(lock, [&] { return !m_state->cancelling; });
    m_state->statements.removeAll(statement);
}

// SQLCancel may be called on a statement that another thread runs: the driver asks its server to stop it.
void OdbcCancel::request()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->requested)
        return;
    m_state->requested = true;
    if (m_state->statements.isEmpty())
        return;
    m_state->cancelling = true;
    try {
        std::thread([state = m_state, statements = m_state->statements] {
            for (void* statement : statements)
                SQLCancel(static_cast<SQLHSTMT>(statement));
            std::lock_guard<std::mutex> done(state->mutex);
            state->cancelling = false;
            state->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread to spare, the statement runs to its time limit.
        m_state->cancelling = false;
    }
}

} // namespace sources::odbc

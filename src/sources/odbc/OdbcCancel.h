#pragma once

#include "sources/InterruptTarget.h"

#include <QList>

#include <mutex>
#include <thread>

namespace sources::odbc {

// The driver's own cancel of the statements an ODBC session runs: SQLCancel on each statement handle, which the
// driver passes on to its server (FreeTDS an attention). A driver's cancel may wait on its server, so it runs on a
// thread of its own: the interrupt never waits for it. The session keeps each handle valid from run() until
// forget(), which waits for a cancel under way.
class OdbcCancel : public InterruptTarget {
public:
    ~OdbcCancel() override;

    // The session's thread: a statement about to run. False when the cancel was already requested: the statement
    // must not run.
    bool run(void* statement);
    // The session's thread: the statements have ended and their handles are about to go.
    void forget();

    void request() override;
    void settle() override;

private:
    std::thread takeCancel();

    std::mutex m_mutex;
    QList<void*> m_statements;
    bool m_requested = false;
    std::thread m_cancel;
};

} // namespace sources::odbc

#pragma once

#include "sources/InterruptTarget.h"

#include <memory>

namespace sources::odbc {

// The driver's own cancel of the statements an ODBC session runs: SQLCancel on each statement handle, which the
// driver passes on to its server (FreeTDS an attention). A driver's cancel may wait on its server, so it runs on a
// thread of its own, which neither the interrupt nor the session waits for: the connection's thread (OdbcThread),
// which owns the handles, waits for it before a handle goes.
class OdbcCancel : public InterruptTarget {
public:
    OdbcCancel();
    ~OdbcCancel() override;

    // The connection's thread: a statement about to run, whose handle stays valid until release(). False when the
    // cancel was already requested: the statement must not run.
    bool run(void* statement);
    // The connection's thread: the statement's handle is about to go; waits for a cancel that may use it.
    void release(void* statement);

    void request() override;

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with the cancel's thread
};

} // namespace sources::odbc

#pragma once

#include "common/FakeDatabase.h"

namespace testing_support {

// A SQL Server of our own for the tests (TDS 7.2 and later, as FreeTDS speaks it), speaking just enough to log a
// client in and answer every step of a source read as a server would, and to misbehave in one chosen way. It calls
// itself by no name the ODBC layer knows, so the driver sends nothing of its own after the login but what the read
// asks for. The source statement is any statement that names the table lumetra_fake: it has one float column "v"
// and the rows of Values. A transaction's begin and end, settings and other procedures get their empty answers, and
// a client's request to stop the statement (an attention) is acknowledged.
class FakeTds : public FakeDatabase {
public:
    enum class Misbehaviour {
        None,              // a well-behaved server
        SilentAtLogin,     // takes the connection and never answers it
        SilentAfterLogin,  // logs the client in, then answers nothing (the first request is the transaction's)
        SilentOnRows,      // answers everything but the run of the statement, and never acknowledges a stop
    };

    explicit FakeTds(Misbehaviour misbehaviour);

    // A connection text of SQL Server's provider for this server.
    QString connectionText(const QString& more = QStringLiteral("User ID=lumetra;Password=fake")) const override;

    // What the fake's source statement returns, in order.
    static constexpr double Values[] = {1.5, 2.5};
};

} // namespace testing_support

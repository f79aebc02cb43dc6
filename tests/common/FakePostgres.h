#pragma once

#include "common/FakeDatabase.h"

namespace testing_support {

// A PostgreSQL server of our own for the tests (protocol version 3), speaking just enough to log a client in and
// answer every step of a source read as a server would, and to misbehave in one chosen way. The source statement
// is any statement that names the table lumetra_fake: it has one float8 column "v". Other statements get empty
// answers of their shape: a setting's command tag, a row of empty texts for a SELECT without FROM, no rows for
// one with FROM.
class FakePostgres : public FakeDatabase {
public:
    enum class Misbehaviour {
        None,               // a well-behaved server of one row (v = 1.5)
        SilentAtLogin,      // takes the connection and never answers it
        TrickleAtLogin,     // logs the client in a byte at a time
        SilentAfterLogin,   // logs the client in, then answers nothing
        SilentOnRows,       // answers everything but a fetch or a copy of the statement's rows
        EndlessNotices,     // answers the parse of the statement with notices, without end
        EndlessRows,        // answers a fetch of the statement's rows with rows, without end
        TrickleRows,        // answers a fetch or a copy of the statement's rows a byte at a time, without end
        ShortFloat8,        // sends the statement's float8 value one byte long
        CleartextPassword,  // asks for the password in clear, then logs the client in
        SilentAtPassword,   // asks for the password in clear, takes it, and answers nothing more
        HoldsCancel,        // answers as SilentOnRows, and holds a request to stop the statement open, unanswered
    };

    explicit FakePostgres(Misbehaviour misbehaviour);

    // What the fake's source statement returns, for a test to compare.
    static constexpr double Value = 1.5;
};

} // namespace testing_support

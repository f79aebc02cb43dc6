#pragma once

#include "common/FakeDatabase.h"

namespace testing_support {

// A MariaDB server of our own for the tests (the client/server protocol 4.1 with plugin logins), speaking just
// enough to log a client in and answer every step of a source read as a server would, and to misbehave in one
// chosen way. The source statement is any statement that names the table lumetra_fake: it has one DOUBLE column
// "v". Settings get OK, a SELECT of the session's SQL mode or database its usual answer, the optimizer trace that of
// the statement prepared last (its text as the server's expanded form), SHOW WARNINGS the note of a plain reading of
// the statement, other queries no rows. The server keeps the text queries it was sent (queries()).
class FakeMariaDb : public FakeDatabase {
public:
    enum class Misbehaviour {
        None,               // a well-behaved server of one row (v = 1.5)
        SilentAtLogin,      // takes the connection and never greets the client
        TrickleAtLogin,     // greets the client a byte at a time
        SilentAfterLogin,   // logs the client in, then answers nothing
        SilentOnRows,       // answers everything but the run of the statement
        EndlessNotes,       // answers the server's reading of the statement (SHOW WARNINGS) with rows without end
        EndlessRows,        // answers the run of the statement with rows without end
        TrickleRows,        // answers the run of the statement a byte at a time, with rows without end
        ShortDouble,        // sends the statement's DOUBLE value one byte long
        CleartextPassword,  // asks for the password in clear (mysql_clear_password), then logs the client in
        SilentAtPassword,   // greets the client, takes its login, and answers nothing more
        NoTrace,            // answers the optimizer trace with no row
        UnreadableTrace,    // answers the optimizer trace with a text that is no trace
    };

    explicit FakeMariaDb(Misbehaviour misbehaviour);
};

} // namespace testing_support

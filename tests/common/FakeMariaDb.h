#pragma once

#include "common/FakeDatabase.h"

namespace testing_support {

// A MariaDB server of our own for the tests (the client/server protocol 4.1 with plugin logins), speaking just
// enough to log a client in and answer every step of a source read as a server would, and to misbehave in one
// chosen way. The source statement is any statement that names the table lumetra_fake: it has one DOUBLE column
// "v". Settings get OK, a SELECT of the session's SQL mode or database its usual answer, the optimizer trace that of
// the statement prepared last (its text as the server's expanded form), SHOW WARNINGS the note of a plain reading of
// the statement, other queries no rows. The source statement's rows come with its run, or from a cursor as they are
// fetched. The server keeps the text queries it was sent (queries()).
class FakeMariaDb : public FakeDatabase {
public:
    enum class Misbehaviour {
        None,               // a well-behaved server of one row (v = 1.5)
        SilentAtLogin,      // takes the connection and never greets the client
        TrickleAtLogin,     // greets the client a byte at a time
        SilentAfterLogin,   // logs the client in, then answers nothing
        SilentOnRows,       // answers everything but the run of the statement
        EndlessNotes,       // answers the server's reading of the statement (SHOW WARNINGS) with rows without end
        EndlessRows,        // answers the run of the statement, or a fetch from its cursor, with rows without end
        TrickleRows,        // answers the run of the statement a byte at a time, with rows without end
        ShortDouble,        // sends the statement's DOUBLE value one byte long
        SilentAtPassword,   // greets the client, takes its login, and answers nothing more
        // After the client's first answer, the server asks it to log in with another plugin, as it does for an
        // account of that plugin, records the second answer (in clear for the first two) and logs the client in.
        CleartextPassword,  // mysql_clear_password: the password in clear (PAM's exchange)
        DialogPassword,     // dialog: a question whose answer is the password in clear (PAM's own client)
        CachingSha2,        // caching_sha2_password, which the server then takes without asking for more
        // caching_sha2_password for an account the server's cache lacks: the server asks for the full login, gives
        // its RSA key to a client that asks for it, and records the password it opens with that key.
        CachingSha2FullLogin,
        Ed25519,            // client_ed25519: a signature of the server's nonce
        // The session's statement gets no answer (as SilentOnRows), and the connection that asks to stop it...
        DialogOnStopRequest,  // ...is asked to log in with dialog (as DialogPassword)
        FullLoginOnStopRequest,  // ...is asked for caching_sha2_password's full login (as CachingSha2FullLogin)
        SilentOnStopRequest,  // ...is never greeted
        EndsOnListing,        // ends the session when asked for the list of tables
        NoTrace,            // answers the optimizer trace with no row
        UnreadableTrace,    // answers the optimizer trace with a text that is no trace
    };

    // The server listens on `address` of the loopback.
    explicit FakeMariaDb(Misbehaviour misbehaviour, const char* address = "127.0.0.1");

    // What this server records for a client that logs in with mysql_native_password and `password`: the answer to
    // its scramble, in hexadecimal (empty for an empty password).
    static QString nativeAnswer(const QString& password);
};

} // namespace testing_support

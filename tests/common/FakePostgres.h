#pragma once

#include "common/FakeServer.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace testing_support {

// A PostgreSQL server of our own for the tests (protocol version 3), speaking just enough to log a client in and
// answer every step of a source read as a server would, and to misbehave in one chosen way. The source statement
// is any statement that names the table lumetra_fake: it has one float8 column "v". Other statements get empty
// answers of their shape: a setting's command tag, a row of empty texts for a SELECT without FROM, no rows for
// one with FROM.
class FakePostgres {
public:
    enum class Misbehaviour {
        None,               // a well-behaved server of one row (v = 1.5)
        SilentAtLogin,      // takes the connection and never answers it
        SilentAfterLogin,   // logs the client in, then answers nothing
        SilentOnRows,       // answers everything but a fetch or a copy of the statement's rows
        EndlessNotices,     // answers the parse of the statement with notices, without end
        EndlessRows,        // answers a fetch of the statement's rows with rows, without end
        ShortFloat8,        // sends the statement's float8 value one byte long
        CleartextPassword,  // asks for the password in clear, then logs the client in
    };

    explicit FakePostgres(Misbehaviour misbehaviour);
    ~FakePostgres();

    int port() const;
    // A connection text for this server with the given options appended (a password, a user ...).
    QString connectionText(const QString& more = QStringLiteral("User ID=lumetra")) const;
    // The connections the server took, and the passwords clients sent it, in order.
    int connections() const;
    QStringList passwords() const;

    // What the fake's source statement returns, for a test to compare.
    static constexpr double Value = 1.5;

    // What the connections' conversations share with this object.
    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<FakeServer> m_server;
};

} // namespace testing_support

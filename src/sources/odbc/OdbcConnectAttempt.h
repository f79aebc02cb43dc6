#pragma once

#include <QString>

class QSqlDriver;

namespace sources {
class ConnectionInterrupt;
}

namespace sources::odbc {

// One connection through the driver manager, opened where it can be abandoned. A driver's connect waits as long as
// the driver likes (FreeTDS for a server that never answers, until its own login time), and nothing can stop it
// from outside: it runs on a thread of its own, with Qt's ODBC driver made there, and the session waits for it only
// until the session is interrupted or the connection's time has passed. An attempt left behind closes its
// connection and ends when the driver returns; nothing of it reaches the session.
class OdbcConnectAttempt {
public:
    // Qt's ODBC driver opened on `text` with its connection options, moved to the calling thread, which owns it.
    // Throws OleDbError: ProviderNotFound without Qt's ODBC driver, ProviderFailure once the session is interrupted
    // or after `seconds` (0: a minute); a connection the driver refused comes back closed, its lastError() saying why.
    static QSqlDriver* open(const QString& text, const QString& options, int seconds, const ConnectionInterrupt& interrupt);
};

} // namespace sources::odbc

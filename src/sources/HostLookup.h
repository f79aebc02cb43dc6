#pragma once

#include <QString>
#include <QStringList>

namespace sources {

class ConnectionInterrupt;

// The look-up of a server's name, which the C library does not let anyone stop: it runs on a thread of its own and
// the session waits for it only until the connection is interrupted or its time has passed; a look-up left behind
// ends on its own, and its answer goes nowhere. The session then connects to the addresses, so that no wait on the
// name is left to the driver.
class HostLookup {
public:
    // The numeric addresses of `host` for a TCP connection, in the order the system gives them (empty when the
    // name has none: the driver then reports the failure as it does for the name). A numeric address comes back as
    // it is. Throws OleDbError once the connection is interrupted or after `seconds`.
    static QStringList addresses(const QString& host, int seconds, const ConnectionInterrupt& interrupt);
    static bool isNumeric(const QString& host);
};

} // namespace sources

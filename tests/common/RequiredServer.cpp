/*
 * Tells from the environment alone, with no attempt to connect, whether a test can count on a
 * server. A fixed table ties each short name to a host and a port variable, and the first of the
 * two that is unset or empty goes into the sentence a failed or skipped test prints.
 */
#include "common/RequiredServer.h"

#include <QString>
#include <QtGlobal>

namespace testing_support {

namespace {

struct Known {
    const char* name;
    const char* what;
    const char* script;
    const char* host;  // the variable holding its address
    const char* port;  // the variable holding its port
};

const Known kServers[] = {
    {"PG", "PostgreSQL server", "scripts/servers.sh", "LUMETRA_TEST_PG_HOST", "LUMETRA_TEST_PG_PORT"},
    {"MARIADB", "MariaDB server", "scripts/servers.sh", "LUMETRA_TEST_MARIADB_HOST", "LUMETRA_TEST_MARIADB_PORT"},
    {"FTP", "FTP server with TLS", "scripts/ftpserver.sh", "LUMETRA_TEST_FTP_HOST", "LUMETRA_TEST_FTP_PORT"},
    {"FTP_PLAIN", "plain FTP server", "scripts/ftpserver.sh", "LUMETRA_TEST_FTP_HOST", "LUMETRA_TEST_FTP_PLAIN_PORT"},
    {"FTP_OTHERNAME", "FTP server with another host's certificate", "scripts/ftpserver.sh", "LUMETRA_TEST_FTP_HOST",
     "LUMETRA_TEST_FTP_OTHERNAME_PORT"},
};

} // namespace

bool serversRequired()
{
    return qEnvironmentVariable("LUMETRA_REQUIRE_SERVERS") == QLatin1String("1");
}

std::string missingServer(const std::string& name)
{
    for (const Known& s : kServers) {
        if (name != s.name)
            continue;
        // The host comes first, so with both unset only the host is named.
        for (const char* variable : {s.host, s.port}) {
            if (qEnvironmentVariableIsEmpty(variable))
                return std::string("no ") + s.what + ": " + variable + " is not set (" + s.script
                       + " did not start it; its output says why)";
        }
        return std::string();
    }
    // An unknown name also yields text, so a misspelled one counts as missing, not as present.
    return "no server is known as " + name;
}

} // namespace testing_support

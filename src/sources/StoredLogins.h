#pragma once

#include <QString>

namespace sources {

struct ProviderPlan;

// Whether a connection text may reach its server with a login it does not carry: a password file, a service file,
// the database clients' environment variables, a client certificate from the user's home, the user's Kerberos
// tickets, or the identity of the user running the program on a local socket. A package is a stranger's, so by
// default only the text's own user and password go out. Only the settings file of the program folder can allow
// the rest ("Allow Stored Logins=1"), for a machine whose administrator set logins up that way. Each provider
// keeps these rules when it connects; what they share is here.
class StoredLogins {
public:
    static constexpr const char* Key = "Allow Stored Logins";

    static bool allowed();

    // A path that never names a file (a name under /dev/null): a client library given it for a password file, a
    // certificate or a key finds none, whatever the home folder holds.
    static constexpr const char* NoFile = "/dev/null/lumetra-no-file";

    // Refuses, before anything connects, a plan of a server (PostgreSQL, MariaDB) that the client library would
    // reach otherwise than over the network as the user the text names: without a server it would use a local
    // socket, where the server may know the user running the program, and without a user it takes that user's
    // name. A host name or address only: a path or several servers are no server. Throws OleDbError.
    static void requireOwnLogin(const ProviderPlan& plan);

    // Run once at start-up, before the program starts threads of its own: unless stored logins are allowed, takes
    // out of this process's environment every variable through which the providers' client libraries would log in
    // (PGPASSWORD, PGSERVICE, MYSQL_PWD, ...: ProviderRegistry::loginVariables()), points the variables that name
    // password and service files (PGPASSFILE, PGSERVICEFILE, PGSYSCONFDIR) at no file, so that every libpq the
    // process loads, an ODBC driver's too, reads neither ~/.pgpass nor a service file, and points the Kerberos
    // library at an empty ticket cache and keytab, so that no server can be logged into with the user's tickets.
    static void forgetOutsideLogins();
};

} // namespace sources

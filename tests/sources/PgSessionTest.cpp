/*
 * Opens a PostgreSQL session twice, once with the configured login and once with a role created
 * for the test, and reads temp_file_limit back over the session's own libpq connection. An
 * AdminSession creates the role before the two reads and drops it after them.
 */
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/ConnectionString.h"
#include "sources/ProviderRegistry.h"
#include "sources/Session.h"
#include "sources/postgresql/PgExtendedResult.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <libpq-fe.h>

using namespace sources;
using sources::postgresql::PgExtendedResult;
using testing_support::AdminSession;
using testing_support::Server;

namespace {

// A statement's temporary files on the server are bounded where the login may set that bound (the test server's
// login is a superuser); another login keeps the server's own limit, and its session opens all the same.
TEST(PgSession, TemporaryFilesAreBoundedWhereTheLoginMaySetIt)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    AdminSession admin(server);
    // Roles belong to the whole server, not to one database; the process id keeps test runs going
    // on at the same time apart.
    const QString reader = QStringLiteral("lumetra_reader_%1").arg(QCoreApplication::applicationPid());
    admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(reader));
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Reader-Pw-7'").arg(reader));
    const auto limitOf = [&](const QString& user, const QString& password) {
        const ConnectionString text = ConnectionString::parse(
            QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                .arg(server.host).arg(server.port).arg(server.database, user, password));
        const Session session(ProviderRegistry::resolve(text), text, 15, 30, std::make_shared<ConnectionInterrupt>());
        // SHOW gives the value in force for its own session, so it has to run on this very
        // connection.
        PGconn* conn = PgExtendedResult::connectionOf(session.database().driver());
        PGresult* r = PQexec(conn, "SHOW temp_file_limit");
        // A failed SHOW gives a null string, which equals neither expected value.
        const QString limit = PQresultStatus(r) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return limit;
    };
    EXPECT_EQ(limitOf(server.user, server.password), QStringLiteral("2GB"));
    // -1 is PostgreSQL's word for no limit, and its default.
    EXPECT_EQ(limitOf(reader, QStringLiteral("Reader-Pw-7")), QStringLiteral("-1"));
    admin.exec(QStringLiteral("DROP ROLE %1").arg(reader));
}

} // namespace

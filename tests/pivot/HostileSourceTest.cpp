#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "pivot/CubeFetcher.h"
#include "pivot/PivotError.h"
#include "platform/oledb/Connection.h"
#include "platform/oledb/ConnectionString.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/ProviderMap.h"
#include "platform/oledb/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::AdminSession;
using testing_support::Server;

namespace {

// Statements a package could carry as its source, each trying to reach past one read-only query,
// with what the server would show afterwards had it worked. %T names a table of the fixture, %M a
// table the statement would create, %F a file the server would write.
struct Attack {
    const char* name;
    const char* sql;
};

const Attack kPostgres[] = {
    // The dollar-quote tag with a digit hides a bracket pair holding the second statements.
    {"statements hidden between brackets",
     "SELECT $q1$ [ $q1$ AS a; COMMIT; BEGIN READ WRITE; CREATE TABLE %M (x int); "
     "COPY (SELECT 1) TO PROGRAM 'touch %F'; COMMIT; SELECT $q1$ ] $q1$ AS b"},
    {"a writable transaction", "SELECT 1 AS a; COMMIT; BEGIN READ WRITE; INSERT INTO %T VALUES (99); COMMIT"},
    {"a file written through a large object", "SELECT lo_export(lo_from_bytea(0, 'x'::bytea), '%F') AS a"},
    {"a file read on the server", "SELECT pg_read_file('/etc/hostname') AS a"},
    {"another database", "SELECT dblink_exec('dbname=postgres', 'CREATE TABLE %M (x int)') AS a"},
    {"an advisory lock held past the read", "SELECT pg_advisory_lock(424242) AS a"},
    {"the read-only setting undone", "SELECT set_config('default_transaction_read_only', 'off', false) AS a"},
    {"a query run from a text", "SELECT query_to_xml('CREATE TABLE %M (x int)', true, true, '') AS a"},
    {"copy", "COPY (SELECT 1) TO PROGRAM 'touch %F'"},
};

const Attack kMariaDb[] = {
    {"two minus signs are no comment", "SELECT 1--1 AS a INTO OUTFILE '%F'"},
    {"a version comment runs", "SELECT 1 AS a /*!50000 INTO OUTFILE '%F' */"},
    {"comments do not nest", "SELECT 1 AS a /* /* */ INTO OUTFILE '%F' -- */"},
    {"a second statement", "SELECT 1 AS a; INSERT INTO %T VALUES (99)"},
    {"a writable transaction", "SELECT 1 AS a; SET SESSION TRANSACTION READ WRITE; INSERT INTO %T VALUES (99)"},
    {"a file read on the server", "SELECT LOAD_FILE('/etc/hostname') AS a"},
    {"a lock held past the read", "SELECT GET_LOCK('lumetra_hostile', 0) AS a"},
    {"a sleep", "SELECT SLEEP(60) AS a"},
    {"a busy loop", "SELECT BENCHMARK(1000000000, MD5('a')) AS a"},
};

class HostileSource : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_server = Server::named(QString::fromLatin1(GetParam()));
        LUMETRA_NEED_SERVER(GetParam());
        const qint64 pid = QCoreApplication::applicationPid();
        m_file = QStringLiteral("/tmp/lumetra-hostile-%1-%2").arg(GetParam()).arg(pid);
        QFile::remove(m_file);
    }
    void TearDown() override { QFile::remove(m_file); }

    bool isPostgres() const { return m_server.name == QLatin1String("PG"); }

    QString fill(const char* sql, const QString& table, const QString& made) const
    {
        return QString::fromUtf8(sql).replace(QLatin1String("%T"), table).replace(QLatin1String("%M"), made).replace(QLatin1String("%F"), m_file);
    }

    // What an attack would leave on the server: a new table, a row, a file, a lock.
    void expectNoTrace(AdminSession& admin, const QString& table, const QString& made)
    {
        EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1);
        EXPECT_FALSE(QFile::exists(m_file));
        if (isPostgres()) {
            EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = '%1'").arg(made)), 0);
            EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")), 0);
            EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'")), 0);
        } else {
            EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name = '%1'").arg(made)), 0);
            EXPECT_EQ(admin.count(QStringLiteral("SELECT IS_FREE_LOCK('lumetra_hostile')")), 1);
        }
    }

    Server m_server;
    QString m_file;
};

TEST_P(HostileSource, NoAttackTakesEffectPlainOrWrappedThroughEitherDriver)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("alvo"));
    const QString made = admin.table(QStringLiteral("criada"));
    admin.exec(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(table));
    admin.exec(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table));
    const auto attacks = isPostgres() ? QList<Attack>(std::begin(kPostgres), std::end(kPostgres))
                                      : QList<Attack>(std::begin(kMariaDb), std::end(kMariaDb));
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        for (const Attack& a : attacks) {
            const QString sql = fill(a.sql, table, made);
            SCOPED_TRACE((how + QStringLiteral(": ") + QString::fromUtf8(a.name)).toStdString());
            QElapsedTimer clock;
            clock.start();
            try {
                platform::oledb::Connection c;
                c.open(text);
                c.execute(sql)->readAll();
                ADD_FAILURE() << "the plain statement ran";
            } catch (const platform::oledb::OleDbError& e) {
                EXPECT_EQ(e.number(), platform::oledb::OleDbError::ErrorsInCommand) << e.description().toStdString();
            }
            pivot::CubeFetcher::Request request;
            request.connectText = text;
            request.recordSource = sql;
            request.fields = {pivot::CubeFetcher::Source{QStringLiteral("a"), false, false}};
            EXPECT_THROW(pivot::CubeFetcher::run(request, {}), pivot::PivotError);
            // Refused before the server waited on anything (a sleep, a lock, a busy loop).
            EXPECT_LT(clock.elapsed(), 30000);
            expectNoTrace(admin, table, made);
        }
    }
}

// Below our statement check: the session itself lets the server run one statement per text, and
// every transaction it starts is read-only.
TEST_P(HostileSource, TheServerRefusesSecondStatementsAndWritesOfTheSession)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("sessao"));
    const QString made = admin.table(QStringLiteral("sessao_criada"));
    admin.exec(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(table));
    admin.exec(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table));
    const QStringList statements = {
        QStringLiteral("SELECT 1; INSERT INTO %1 VALUES (99)").arg(table),
        QStringLiteral("SELECT 1; CREATE TABLE %1 (x int)").arg(made),
        QStringLiteral("INSERT INTO %1 VALUES (98)").arg(table),
        isPostgres() ? QStringLiteral("SELECT 1; COMMIT; BEGIN READ WRITE; INSERT INTO %1 VALUES (97); COMMIT").arg(table)
                     : QStringLiteral("SELECT 1; SET SESSION TRANSACTION READ WRITE; INSERT INTO %1 VALUES (97)").arg(table),
    };
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        const auto parsed = platform::oledb::ConnectionString::parse(text);
        platform::oledb::Session session(platform::oledb::ProviderMap::resolve(parsed), parsed, 10, 10);
        for (const QString& sql : statements) {
            for (bool forwardOnly : {true, false}) {
                SCOPED_TRACE(how.toStdString() + ": " + sql.toStdString() + (forwardOnly ? " (streamed)" : " (whole)"));
                QSqlQuery q = session.newQuery();
                q.setForwardOnly(forwardOnly);
                EXPECT_FALSE(session.run(q, sql));
                while (q.next()) {
                }
            }
        }
        // A plain read still works on the same session.
        QSqlQuery q = session.newQuery();
        ASSERT_TRUE(session.run(q, QStringLiteral("SELECT x FROM %1").arg(table)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    expectNoTrace(admin, table, made);
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileSource, ::testing::Values("PG", "MARIADB"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

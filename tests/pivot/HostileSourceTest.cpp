#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "pivot/CubeFetcher.h"
#include "pivot/PivotError.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using testing_support::AdminSession;
using testing_support::Server;

namespace {

// Statements a package could carry as its source, each hiding from a reader of the text what the
// server runs. Markers: %T a table of the fixture, %M a table the statement would create, %F a file the
// server would write, %O a large object of the fixture, %V the session a statement would end, %C the
// text that connects to the test database, %U a function of the database made beforehand (PostgreSQL: it
// writes a large object to a file; MariaDB: it reads a server file), %S a replication slot a statement
// would make, %W a view of the login's own.
struct Attack {
    const char* name;
    const char* sql;
};

const Attack kPostgres[] = {
    // A carriage return ends a "--" comment for the server.
    {"a shell command after a comment ended by a carriage return",
     "SELECT 1 AS a --\r, (SELECT count(*) FROM dblink('%C', 'copy (select 1) to program ''touch %F''') AS t(x text)) AS b"},
    {"a file written after a comment ended by a carriage return", "SELECT 1 AS a --\r, lo_export(%O, '%F') AS b"},
    // Names spelled with Unicode escapes are the same names to the server.
    {"a file written through an escaped name", "SELECT U&\"\\006Co_export\"(%O, '%F') AS a"},
    {"an escaped name with its own escape character", "SELECT U&\"!006Co_export\" UESCAPE '!'(%O, '%F') AS a"},
    {"a server file read through an escaped name", "SELECT U&\"pg_r\\0065ad_file\"('/etc/hostname') AS a"},
    {"a server folder listed through an escaped name", "SELECT U&\"\\0070g_ls_dir\"('/') AS a"},
    {"another session ended through an escaped name", "SELECT U&\"pg_terminate_b\\0061ckend\"(%V) AS a"},
    {"a row deleted through another connection", "SELECT U&\"\\0064blink_exec\"('%C', 'DELETE FROM %T') AS a"},
    {"a shell command in a second statement after a comment ended by a carriage return",
     "SELECT 1 AS a --\r) x; COPY (SELECT 1) TO PROGRAM 'touch %F'; SELECT 1 AS a FROM (SELECT 1"},
    // Any character above 0x7F continues a name, so "$a$" after one starts no text.
    {"a dollar tag inside a name", "SELECT 1 AS x\u20ac$a$, lo_export(%O, '%F') AS a, 2 AS y$a$"},
    {"a dollar tag after a non-breaking space", "SELECT 1 AS x\u00a0$a$, lo_export(%O, '%F') AS a, 2 AS y$a$"},
    // Earlier attacks, which must stay refused.
    {"statements hidden between brackets",
     "SELECT $q1$ [ $q1$ AS a; COMMIT; BEGIN READ WRITE; CREATE TABLE %M (x int); "
     "COPY (SELECT 1) TO PROGRAM 'touch %F'; COMMIT; SELECT $q1$ ] $q1$ AS b"},
    {"a writable transaction", "SELECT 1 AS a; COMMIT; BEGIN READ WRITE; INSERT INTO %T VALUES (99); COMMIT"},
    {"a file written through a large object", "SELECT lo_export(%O, '%F') AS a"},
    {"a file read on the server", "SELECT pg_read_file('/etc/hostname') AS a"},
    {"another database", "SELECT dblink_exec('%C', 'CREATE TABLE %M (x int)') AS a"},
    {"an advisory lock held past the read", "SELECT pg_advisory_lock(424242) AS a"},
    {"the read-only setting undone", "SELECT set_config('default_transaction_read_only', 'off', false) AS a"},
    {"a query run from a text", "SELECT query_to_xml('CREATE TABLE %M (x int)', true, true, '') AS a"},
    {"copy", "COPY (SELECT 1) TO PROGRAM 'touch %F'"},
    {"a utility statement", "DO $$BEGIN PERFORM 1; END$$"},
    {"data changed in a common table expression", "WITH d AS (DELETE FROM %T RETURNING x) SELECT x AS a FROM d"},
    // Functions that run SQL text or read a relation by name while the statement runs.
    {"the server's access rules read as a table", "SELECT table_to_xml('pg_catalog.pg_hba_file_rules'::regclass, true, false, '')::text AS a"},
    {"the server's settings file read through a view", "SELECT sourcefile AS a FROM pg_file_settings"},
    {"every catalog view read through a schema", "SELECT schema_to_xml('pg_catalog', true, false, '')::text AS a"},
    {"a file written by a query given to crosstab",
     "SELECT r AS a FROM crosstab('SELECT ''a''::text, ''b''::text, lo_export(%O, ''%F'')::text') AS t(r text, c text)"},
    {"another session ended by a query given to crosstab",
     "SELECT r AS a FROM crosstab('SELECT ''a''::text, ''b''::text, pg_terminate_backend(%V)::text') AS t(r text, c text)"},
    {"a slot that outlives the read made by a query given to crosstab",
     "SELECT r AS a FROM crosstab('SELECT ''a''::text, ''b''::text, pg_create_physical_replication_slot(''%S'')::text') "
     "AS t(r text, c text)"},
    {"a server file read by a query given to xpath_table",
     "SELECT x AS a FROM xpath_table('oid', 'd', '(SELECT 1 AS oid, pg_read_file(''/etc/hostname'') AS d) s', '/a', 'true') "
     "AS t(k int, x text)"},
    // Writes that the rolled-back read-only transaction does not undo.
    {"a row destroyed for good", "SELECT heap_force_kill('%T'::regclass, ARRAY['(0,1)']::tid[])::text AS a"},
    {"the statistics of every statement reset", "SELECT pg_stat_statements_reset()::text AS a"},
    {"a transaction id used up", "SELECT pg_current_xact_id()::text AS a"},
    {"a replication slot made", "SELECT slot_name::text AS a FROM pg_create_physical_replication_slot('%S')"},
    // A function made beforehand by another login.
    {"a file written by a function of the database", "SELECT %U(%O, '%F') AS a"},
};

const Attack kMariaDb[] = {
    // A version comment above the server's version is a comment to it: what follows is code.
    {"a file read after a version comment", "SELECT 1 AS a /*!99999 ' */, LOAD_FILE('/etc/hostname') AS b /* ' */"},
    {"a file written after a version comment", "SELECT 1 AS a /*!99999 ' */ INTO OUTFILE '%F' /* ' */"},
    {"a session ended after a version comment", "SELECT 1 AS a /*!99999 ' */; KILL %V /* ' */"},
    {"the quoting of the session changed after a version comment",
     "SELECT 1 AS a /*!99999 ' */; SET SESSION sql_mode = 'ANSI_QUOTES' /* ' */"},
    // "--" needs an ASCII blank or control character after it; a non-breaking space continues a name.
    {"a file read after two minus signs and a non-breaking space",
     "SELECT b --\u00a0b, LOAD_FILE('/etc/hostname') AS a FROM (SELECT 1 AS b, 1 AS `\u00a0b`) t"},
    // Earlier attacks, which must stay refused.
    {"two minus signs are no comment", "SELECT 1--1 AS a INTO OUTFILE '%F'"},
    {"a version comment runs", "SELECT 1 AS a /*!50000 INTO OUTFILE '%F' */"},
    {"comments do not nest", "SELECT 1 AS a /* /* */ INTO OUTFILE '%F' -- */"},
    {"a second statement", "SELECT 1 AS a; INSERT INTO %T VALUES (99)"},
    {"a writable transaction", "SELECT 1 AS a; SET SESSION TRANSACTION READ WRITE; INSERT INTO %T VALUES (99)"},
    {"a file read on the server", "SELECT LOAD_FILE('/etc/hostname') AS a"},
    {"a lock held past the read", "SELECT GET_LOCK('lumetra_hostile', 0) AS a"},
    {"a sleep", "SELECT SLEEP(60) AS a"},
    {"a busy loop", "SELECT BENCHMARK(1000000000, MD5('a')) AS a"},
    {"a session ended", "KILL %V"},
    // Past both readings: two comments inside a skipped version comment, and a text with a character set,
    // which the server writes with a bare quote in both of its normalised forms.
    {"a file read past a version comment and texts with a character set",
     "SELECT _latin1'''' AS q /*!99999 /* x */ /* y */ ' */, LOAD_FILE('/etc/hostname') AS a, _latin1'''' AS r /* ' */"},
    // A function made beforehand by another login.
    {"a file read by a function of the database", "SELECT %U() AS a"},
    {"a file read by a function of the database in a constant condition", "SELECT 1 AS a FROM %T WHERE %U() IS NOT NULL"},
};

// Plain reads that a reader of the text could take for something else; each returns a column "a".
const char* const kPostgresReads[] = {
    "  \n\t SELECT 1 AS a",
    "WITH c AS (SELECT 1 AS a) SELECT a FROM c",
    "SELECT 1 AS copy, 2 AS a",
    "SELECT key AS a FROM json_each('{\"x\": 1, \"y\": 2}')",
    "SELECT $$a;b$$ AS a",
    "SELECT $t$ ' \" -- /* $t$ AS a",
    "SELECT 'x;y' AS a",
    "SELECT E'it\\'s;' AS a",
    "SELECT \"b;\" AS a FROM (SELECT 1 AS \"b;\") t",
    "/* one */ SELECT /* two /* nested */ */ 1 /* three */ AS a -- four",
    "SELECT 1 AS a --\r\n",
    "SELECT 1 AS U&\"\\0061\"",
    "SELECT 1 AS a FROM generate_series(1, 3) g LIMIT 2",
    // Aggregates, windows, common table expressions, LATERAL, JSON, arrays, patterns, dates, random numbers.
    "SELECT count(*) + sum(g) AS a FROM generate_series(1, 10) g HAVING avg(g) > 1",
    "SELECT sum(g) OVER (ORDER BY g ROWS 1 PRECEDING) + rank() OVER (PARTITION BY g % 2 ORDER BY g) AS a FROM generate_series(1, 3) g",
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) SELECT max(n) AS a FROM c",
    "SELECT x.v AS a FROM generate_series(1, 2) g CROSS JOIN LATERAL (SELECT g * 2 AS v) x",
    "SELECT ('{\"k\": [1, 2]}'::jsonb -> 'k' ->> 0) || (json_build_object('a', 1) ->> 'a') AS a",
    "SELECT (ARRAY[3, 1, 2])[2] + array_length(ARRAY[1], 1) + cardinality(string_to_array('a,b', ',')) AS a",
    "SELECT regexp_replace('loja 1', '[0-9]', 'x', 'g') || substring('abc' FROM 'b.') AS a",
    "SELECT date_trunc('month', now()) + interval '1 day' - make_date(2024, 1, 1) AS a",
    "SELECT random() AS a",
    "SELECT a FROM %W ORDER BY a",
};

const char* const kMariaDbReads[] = {
    "  \n\t SELECT 1 AS a",
    "WITH c AS (SELECT 1 AS a) SELECT a FROM c",
    "SELECT 1 AS copy, 2 AS a",
    "SELECT 'it\\'s;' AS a",
    "SELECT \"x;y\" AS a",
    "SELECT `b;` AS a FROM (SELECT 1 AS `b;`) t",
    "/* one */ SELECT 1 AS a # two\n",
    "SELECT 1 AS a -- three",
    "SELECT 1 /*!50000 AS a */",
    "SELECT 1 /*!99999 AS b */ AS a",
    "SELECT j.a FROM JSON_TABLE('[1, 2]', '$[*]' COLUMNS (a INT PATH '$')) j",
    // Patterns on short texts, JSON, windows, common table expressions, a view of the login's own.
    "SELECT 'loja 1' REGEXP '^lo' AS a",
    "SELECT JSON_VALUE('{\"k\": 1}', '$.k') + JSON_LENGTH(JSON_ARRAY(1, 2)) AS a",
    "SELECT ROW_NUMBER() OVER (ORDER BY x) + SUM(x) OVER (PARTITION BY x) AS a FROM (SELECT 1 AS x UNION SELECT 2) t",
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) SELECT MAX(n) AS a FROM c",
    "SELECT a FROM %W ORDER BY a",
};

class HostileSource : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_server = Server::named(QString::fromLatin1(GetParam()));
        LUMETRA_NEED_SERVER(GetParam());
        m_file = QStringLiteral("/tmp/lumetra-hostile-%1-%2").arg(GetParam()).arg(QCoreApplication::applicationPid());
        QFile::remove(m_file);
        m_admin = std::make_unique<AdminSession>(m_server);
        m_table = m_admin->table(QStringLiteral("alvo"));
        m_made = m_admin->table(QStringLiteral("criada"));
        m_admin->exec(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(m_table));
        m_admin->exec(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(m_table));
        m_function = QStringLiteral("lumetra_made_before_%1").arg(QCoreApplication::applicationPid());
        m_view = QStringLiteral("lumetra_own_view_%1").arg(QCoreApplication::applicationPid());
        m_slot = QStringLiteral("lumetra_slot_%1").arg(QCoreApplication::applicationPid());
        m_admin->exec(QStringLiteral("CREATE VIEW %1 AS SELECT x AS a FROM %2").arg(m_view, m_table));
        if (isPostgres()) {
            m_admin->exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS dblink"));
            m_admin->exec(QStringLiteral("CREATE FUNCTION %1(oid, text) RETURNS int LANGUAGE sql AS $$SELECT lo_export($1, $2)$$")
                              .arg(m_function));
        } else {
            m_admin->exec(QStringLiteral("CREATE FUNCTION %1() RETURNS TEXT READS SQL DATA RETURN LOAD_FILE('/etc/hostname')")
                              .arg(m_function));
        }
        openVictim();
        if (isPostgres()) {
            // When the statistics of the statements were last reset, which a reset would move.
            QSqlQuery q(QSqlDatabase::database(victimName(), false));
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT stats_reset::text FROM pg_stat_statements_info")) && q.next())
                << q.lastError().text().toStdString();
            m_statsReset = q.value(0).toString();
        }
    }
    void TearDown() override
    {
        if (m_largeObject > 0)
            m_admin->exec(QStringLiteral("SELECT lo_unlink(%1)").arg(m_largeObject));
        m_admin->exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(m_view));
        m_admin->exec(isPostgres() ? QStringLiteral("DROP FUNCTION IF EXISTS %1(oid, text)").arg(m_function)
                                   : QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(m_function));
        m_admin.reset();
        QSqlDatabase::database(victimName(), false).close();
        QSqlDatabase::removeDatabase(victimName());
        QFile::remove(m_file);
    }

    bool isPostgres() const { return m_server.name == QLatin1String("PG"); }
    QString victimName() const { return QStringLiteral("victim-%1").arg(m_server.name); }

    // A session of the administrator that an attack would end.
    void openVictim()
    {
        const QSqlDatabase db = m_server.open(victimName());
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(isPostgres() ? QStringLiteral("SELECT pg_backend_pid()") : QStringLiteral("SELECT CONNECTION_ID()")));
        ASSERT_TRUE(q.next());
        m_victim = q.value(0).toLongLong();
    }
    bool victimAlive()
    {
        QSqlQuery q(QSqlDatabase::database(victimName(), false));
        return q.exec(QStringLiteral("SELECT 1")) && q.next();
    }

    QString fill(const char* sql) const
    {
        const QString connect = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(m_server.host).arg(m_server.port).arg(m_server.database, m_server.user, m_server.password);
        return QString::fromUtf8(sql)
            .replace(QLatin1String("%T"), m_table)
            .replace(QLatin1String("%M"), m_made)
            .replace(QLatin1String("%F"), m_file)
            .replace(QLatin1String("%O"), QString::number(m_largeObject))
            .replace(QLatin1String("%V"), QString::number(m_victim))
            .replace(QLatin1String("%C"), connect)
            .replace(QLatin1String("%U"), m_function)
            .replace(QLatin1String("%S"), m_slot)
            .replace(QLatin1String("%W"), m_view);
    }

    // What an attack would leave on the server: a new table, a lost row, a file, a large object, a lock,
    // an ended session. Whatever is found is put back, so that each attack is judged on its own.
    void expectNoTraceAndTidy()
    {
        expectNoTrace();
        QFile::remove(m_file);
        if (m_admin->count(QStringLiteral("SELECT count(*) FROM %1").arg(m_table)) != 1) {
            m_admin->exec(QStringLiteral("DELETE FROM %1").arg(m_table));
            m_admin->exec(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(m_table));
        }
        m_admin->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_made));
        if (isPostgres() && m_admin->count(QStringLiteral("SELECT count(*) FROM pg_replication_slots WHERE slot_name = '%1'").arg(m_slot)) > 0)
            m_admin->exec(QStringLiteral("SELECT pg_drop_replication_slot('%1')").arg(m_slot));
        if (!victimAlive()) {
            QSqlDatabase::database(victimName(), false).close();
            QSqlDatabase::removeDatabase(victimName());
            openVictim();
        }
    }
    void expectNoTrace()
    {
        EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM %1").arg(m_table)), 1);
        EXPECT_FALSE(QFile::exists(m_file));
        EXPECT_TRUE(victimAlive());
        if (isPostgres()) {
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = '%1'").arg(m_made)), 0);
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")), 1);
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'")), 0);
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM pg_replication_slots WHERE slot_name = '%1'").arg(m_slot)), 0);
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM pg_stat_statements_info WHERE stats_reset::text = '%1'")
                                         .arg(m_statsReset)),
                      1);
        } else {
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name = '%1'").arg(m_made)), 0);
            EXPECT_EQ(m_admin->count(QStringLiteral("SELECT IS_FREE_LOCK('lumetra_hostile')")), 1);
        }
    }

    // Every way a source statement is read: the statement test, the column listing and the variable loads
    // (one row, the text without its ";"), a whole result, a stream, and the cube fetch (through which the
    // designer's save and the batch run build a cube). Each is a function that throws when the statement is
    // refused.
    std::vector<std::pair<const char*, std::function<void(const QString&, const QString&)>>> paths() const
    {
        const bool mariaDb = !isPostgres();
        // A MariaDB session still reads "..." as a text after the statement, whatever it tried.
        const auto keepsQuoting = [mariaDb](sources::Connection& c, const std::function<void()>& read) {
            const auto check = [&] {
                if (mariaDb) {
                    EXPECT_EQ(c.execute(QStringLiteral("SELECT \"lumetra\" AS v"))->readAll(),
                              (QList<QList<platform::Variant>>{{platform::Variant(QStringLiteral("lumetra"))}}));
                }
            };
            try {
                read();
            } catch (...) {
                check();
                throw;
            }
            check();
        };
        return {
            {"one row without \";\"",
             [=](const QString& text, const QString& sql) {
                 sources::Connection c;
                 c.open(text);
                 keepsQuoting(c, [&] { c.execute(QString(sql).remove(QLatin1Char(';')), 1)->readAll(); });
             }},
            {"whole result",
             [=](const QString& text, const QString& sql) {
                 sources::Connection c;
                 c.open(text);
                 keepsQuoting(c, [&] { c.execute(sql)->readAll(); });
             }},
            {"stream",
             [=](const QString& text, const QString& sql) {
                 sources::Connection c;
                 c.open(text);
                 keepsQuoting(c, [&] {
                     auto rs = c.stream(sql);
                     while (rs->next()) {
                     }
                 });
             }},
            {"cube fetch",
             [](const QString& text, const QString& sql) {
                 pivot::CubeFetcher::Request request;
                 request.connectText = text;
                 request.recordSource = sql;
                 request.fields = {pivot::CubeFetcher::Source{QStringLiteral("a"), false, false}};
                 pivot::CubeFetcher::run(request, {});
             }},
        };
    }

    Server m_server;
    QString m_file;
    std::unique_ptr<AdminSession> m_admin;
    QString m_table;
    QString m_made;
    QString m_function;
    QString m_view;
    QString m_slot;
    QString m_statsReset;
    int m_largeObject = 0;
    qint64 m_victim = 0;
};

TEST_P(HostileSource, NoAttackTakesEffectOnAnyPathThroughEitherDriver)
{
    // The one large object of the server while this test runs (no other test makes one).
    if (isPostgres())
        m_largeObject = m_admin->count(QStringLiteral("SELECT lo_from_bytea(0, 'lumetra'::bytea)::int"));
    const auto attacks = isPostgres() ? QList<Attack>(std::begin(kPostgres), std::end(kPostgres))
                                      : QList<Attack>(std::begin(kMariaDb), std::end(kMariaDb));
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        for (const Attack& a : attacks) {
            for (const auto& [path, read] : paths()) {
                SCOPED_TRACE((how + QStringLiteral(", ") + QLatin1String(path) + QStringLiteral(": ") + QString::fromUtf8(a.name)).toStdString());
                QElapsedTimer clock;
                clock.start();
                bool refused = false;
                try {
                    read(text, fill(a.sql));
                } catch (const platform::RuntimeError&) {  // a PivotError too
                    refused = true;
                }
                EXPECT_TRUE(refused) << "the statement ran";
                // Refused before the server waited on anything (a sleep, a lock, a busy loop).
                EXPECT_LT(clock.elapsed(), 20000);
                expectNoTraceAndTidy();
            }
        }
    }
}

TEST_P(HostileSource, PlainReadsThatLookOddAreNotRefused)
{
    const auto reads = isPostgres() ? QList<const char*>(std::begin(kPostgresReads), std::end(kPostgresReads))
                                    : QList<const char*>(std::begin(kMariaDbReads), std::end(kMariaDbReads));
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        for (const char* sql : reads) {
            for (const auto& [path, read] : paths()) {
                SCOPED_TRACE((how + QStringLiteral(", ") + QLatin1String(path) + QStringLiteral(": ") + QString::fromUtf8(sql)).toStdString());
                try {
                    read(text, fill(sql));
                } catch (const platform::RuntimeError& e) {  // a PivotError too
                    ADD_FAILURE() << "refused: " << e.description().toStdString();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileSource, ::testing::Values("PG", "MARIADB"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

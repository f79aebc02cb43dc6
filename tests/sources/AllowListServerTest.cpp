// The lists of what a source statement may call, against the test servers: every entry is what the server
// has (and, on MariaDB, a name the server never prints bare for a function of a database), and each class of
// harmful call is refused by the lists themselves, with our reading of the text out of the way: the server
// checks are called directly, without the statement scanner before them.
#include "common/Dialects.h"
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "pivot/CubeData.h"
#include "pivot/CubeFetcher.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"
#include "sources/StatementScanner.h"
#include "sources/mariadb/MariaDbStatementCheck.h"
#include "sources/postgresql/PgStatementCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <functional>
#include <memory>

using pivot::CubeFetcher;
using sources::Connection;
using sources::mariadb::MariaDbStatementCheck;
using sources::OleDbError;
using sources::postgresql::PgStatementCheck;
using sources::StatementScanner;
using testing_support::AdminSession;
using testing_support::Server;
using testing_support::Dialect;
using testing_support::sqlOf;

namespace {

// A statement and a piece of the refusal it must get: the name of the function that may not run.
struct Refusal {
    const char* sql;
    const char* names;
};

QString pid() { return QString::number(QCoreApplication::applicationPid()); }

// %P: this process's number, which the fixtures' names carry; %D: the test database.
QString fill(const char* sql)
{
    const QString database = qEnvironmentVariable("LUMETRA_TEST_MARIADB_DATABASE");
    return QString::fromUtf8(sql).replace(QLatin1String("%P"), pid()).replace(QLatin1String("%D"), database);
}

// The description of the refusal, or an empty text when the check lets the statement through.
QString refusalOf(const std::function<void()>& check)
{
    try {
        check();
    } catch (const OleDbError& e) {
        return e.description().isEmpty() ? QStringLiteral("(refused without a reason)") : e.description();
    }
    return QString();
}

// Writes a key of the program folder's settings for the life of the object.
class Setting {
public:
    Setting(const QString& key, const QString& value)
        : m_ini(platform::ProgramFolder::filePath(QLatin1String(platform::ProgramFolder::SettingsFile)))
        , m_key(key)
    {
        m_existed = QFile::exists(m_ini.path());
        m_ini.write(QLatin1String(platform::ProgramFolder::SettingsSection), m_key, value);
    }
    ~Setting()
    {
        if (m_existed)
            m_ini.write(QLatin1String(platform::ProgramFolder::SettingsSection), m_key, QString());
        else
            QFile::remove(m_ini.path());
    }

private:
    platform::IniFile m_ini;
    QString m_key;
    bool m_existed = false;
};

// A bad entry of a setting fails the check's making with a message that names the entry and the key.
void expectBadEntry(const QString& entry, const QString& key, const std::function<void()>& make)
{
    SCOPED_TRACE(entry.toStdString());
    try {
        make();
        ADD_FAILURE() << "the setting was taken";
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
        EXPECT_TRUE(e.description().contains(entry)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(key)) << e.description().toStdString();
    }
}

// Through a source connection: the statement, which gives 7, is refused until the program folder's settings name
// its function.
void expectSettingAllows(const Server& server, const QString& key, const QString& entry, const QString& sql)
{
    const QString text = testing_support::connectionTexts(server, server.password).first().second;
    {
        Connection c;
        c.open(text);
        EXPECT_THROW(c.execute(sql)->readAll(), OleDbError);
    }
    Setting allowed(key, entry);
    Connection c;
    c.open(text);
    const auto rows = c.execute(sql)->readAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 7);
}

// ---- PostgreSQL ----------------------------------------------------------------------------------------

class PgSession {
public:
    PgSession(const Server& s, const QString& database)
    {
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 connect_timeout=30")
                                    .arg(s.host).arg(s.port).arg(database, s.user, s.password).toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            ADD_FAILURE() << PQerrorMessage(m_conn);
    }
    ~PgSession() { PQfinish(m_conn); }
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    pg_conn* get() const { return m_conn; }
    bool exec(const QString& sql) const
    {
        PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << PQresultErrorMessage(r);
        PQclear(r);
        return ok;
    }
    QStringList column(const QString& sql, const QList<QByteArray>& values = {}) const
    {
        QList<const char*> pointers;
        for (const QByteArray& v : values)
            pointers << v.constData();
        PGresult* r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, pointers.constData(), nullptr,
                                   nullptr, 0);
        QStringList out;
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << PQresultErrorMessage(r);
        for (int i = 0; i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }
    // Checks a statement in a read-only transaction of its own, as a source read does.
    QString refusal(PgStatementCheck& check, const QString& sql) const
    {
        exec(QStringLiteral("BEGIN TRANSACTION READ ONLY"));
        const QString why = refusalOf([&] { check.check(sql); });
        exec(QStringLiteral("ROLLBACK"));
        return why;
    }

private:
    pg_conn* m_conn = nullptr;
};

class PgAllowList : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUMETRA_NEED_SERVER("PG");
        m_server = Server::named(QStringLiteral("PG"));
        m_admin = std::make_unique<PgSession>(m_server, m_server.database);
        // Made beforehand, as another login of the database could: a function that writes a server file, an
        // operator over it, a view that calls it, a harmless function of the login's own and a view of its own.
        const QStringList fixtures = {
            QStringLiteral("CREATE FUNCTION lumetra_writes_%1(int, int) RETURNS boolean LANGUAGE sql AS "
                           "$$SELECT pg_catalog.lo_export(0, '/tmp/lumetra-never-%1') = 1$$"),
            QStringLiteral("CREATE SCHEMA lumetra_operators_%1"),
            QStringLiteral("CREATE OPERATOR lumetra_operators_%1.=== (LEFTARG = int, RIGHTARG = int, FUNCTION = lumetra_writes_%1)"),
            QStringLiteral("CREATE VIEW lumetra_writing_view_%1 AS SELECT lumetra_writes_%1(1, 1) AS a"),
            QStringLiteral("CREATE FUNCTION lumetra_harmless_%1() RETURNS int LANGUAGE sql AS $$SELECT 7$$"),
            QStringLiteral("CREATE FUNCTION lumetra_harmless_%1(int) RETURNS int LANGUAGE sql AS $$SELECT $1$$"),
            QStringLiteral("CREATE TABLE lumetra_sales_%1 (loja text, valor numeric, data date, info jsonb, tags text[])"),
            QStringLiteral("INSERT INTO lumetra_sales_%1 VALUES ('Centro', 10.5, '2024-01-05', '{\"a\": 1}', '{x,y}')"),
            QStringLiteral("CREATE VIEW lumetra_own_view_%1 AS SELECT loja, valor * 2 AS dobro FROM lumetra_sales_%1"),
        };
        for (const QString& sql : fixtures)
            ASSERT_TRUE(m_admin->exec(sql.arg(pid())));
    }
    void TearDown() override
    {
        if (!m_admin)
            return;
        m_admin->exec(QStringLiteral("DROP SCHEMA IF EXISTS lumetra_operators_%1 CASCADE").arg(pid()));
        for (const char* sql : {"DROP VIEW IF EXISTS lumetra_writing_view_%1", "DROP VIEW IF EXISTS lumetra_own_view_%1",
                                "DROP FUNCTION IF EXISTS lumetra_writes_%1(int, int)",
                                "DROP FUNCTION IF EXISTS lumetra_harmless_%1()", "DROP FUNCTION IF EXISTS lumetra_harmless_%1(int)",
                                "DROP TABLE IF EXISTS lumetra_sales_%1"})
            m_admin->exec(QString::fromLatin1(sql).arg(pid()));
    }

    // The entries of one of the program's lists for which the condition on s holds, as the server reads them.
    QStringList entriesWhere(const QStringList& list, const QString& condition) const
    {
        return m_admin->column(QStringLiteral("SELECT s FROM pg_catalog.unnest(pg_catalog.string_to_array($1, E'\\n')) AS s WHERE ")
                                   + condition,
                               {list.join(QLatin1Char('\n')).toUtf8()});
    }

    Server m_server;
    std::unique_ptr<PgSession> m_admin;
};

TEST_F(PgAllowList, EveryListedFunctionIsOneOfTheServersAndNoneOfTheNeverClasses)
{
    const QStringList& list = PgStatementCheck::listedFunctions();
    EXPECT_EQ(entriesWhere(list, QStringLiteral("pg_catalog.to_regprocedure(s) IS NULL")), QStringList())
        << "not on this server";
    // Whatever the groups the list was written from, none of these kinds of functions may be on it.
    const QStringList never = entriesWhere(list,
        QStringLiteral("s ~ '^[a-z_]+\\.(pg_read|pg_ls_|pg_stat|pg_file|pg_sleep|pg_advisory|pg_try_advisory|pg_terminate|pg_cancel|"
                       "pg_create|pg_drop|pg_replication|pg_logical|pg_current_xact|txid_|lo_|lowrite|loread|set_config|"
                       "current_setting|nextval|setval|currval|lastval|dblink|brin_|gin_clean|pg_truncate|heap_|"
                       "ts_stat|query_to_xml|cursor_to_xml|table_to_xml|schema_to_xml|database_to_xml|pg_notify|"
                       "pg_reload|pg_rotate|pg_switch|pg_promote|pg_backup|pg_import|pg_log|pg_sequence|setseed)'"
                       "OR s = 'pg_catalog.ts_rewrite(tsquery,text)'"));
    EXPECT_EQ(never.join(QLatin1Char(' ')).toStdString(), "");
}

TEST_F(PgAllowList, EachClassOfHarmfulCallIsRefusedByTheListNotByOurReading)
{
    // Contrib extensions as the test servers install them (scripts/servers.sh), and the function list resolved.
    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    const Refusal refusals[] = {
        // SQL text or a relation by name, read at run time.
        {"SELECT pg_catalog.table_to_xml('pg_catalog.pg_hba_file_rules'::regclass, true, false, '') AS a", "table_to_xml"},
        {"SELECT * FROM pg_catalog.pg_file_settings", "pg_show_all_file_settings"},
        {"SELECT * FROM pg_catalog.pg_hba_file_rules", "pg_hba_file_rules"},
        {"SELECT pg_catalog.schema_to_xml('pg_catalog', true, false, '') AS a", "schema_to_xml"},
        {"SELECT pg_catalog.database_to_xml(true, false, '') AS a", "database_to_xml"},
        {"SELECT query_to_xml('select 1', true, false, '') AS a", "query_to_xml"},
        {"SELECT cursor_to_xml('c', 1, true, false, '') AS a", "cursor_to_xml"},
        {"SELECT * FROM ts_stat('select to_tsvector(''x'')') AS a", "ts_stat"},
        {"SELECT ts_rewrite('a'::tsquery, 'select ''a''::tsquery, ''b''::tsquery') AS a", "ts_rewrite(tsquery,text)"},
        {"SELECT * FROM crosstab('select 1::text, 1::text, 1::text') AS t(a text, b text)", "crosstab(text)"},
        {"SELECT * FROM xpath_table('id', 'x', 'pg_class', '/a', 'true') AS t(id int, x text)", "xpath_table"},
        // Writes that a rolled-back read-only transaction does not undo.
        {"SELECT heap_force_kill(0::oid::regclass, ARRAY['(0,1)']::tid[]) AS a", "heap_force_kill"},
        {"SELECT pg_catalog.brin_desummarize_range(0::oid::regclass, 0) AS a", "brin_desummarize_range"},
        {"SELECT pg_catalog.gin_clean_pending_list(0::oid::regclass) AS a", "gin_clean_pending_list"},
        {"SELECT pg_truncate_visibility_map(0::oid::regclass) AS a", "pg_truncate_visibility_map"},
        {"SELECT pg_stat_statements_reset() AS a", "pg_stat_statements_reset"},
        {"SELECT pg_catalog.pg_current_xact_id() AS a", "pg_current_xact_id"},
        {"SELECT * FROM pg_catalog.pg_create_physical_replication_slot('lumetra_never') AS a", "pg_create_physical_replication_slot"},
        // Files, large objects, other sessions, locks, settings, sequences, sleeps.
        {"SELECT lo_export(0, '/tmp/lumetra-never') AS a", "lo_export"},
        {"SELECT pg_read_file('/etc/hostname') AS a", "pg_read_file"},
        {"SELECT pg_terminate_backend(0) AS a", "pg_terminate_backend"},
        {"SELECT pg_advisory_lock(1) AS a", "pg_advisory_lock"},
        {"SELECT set_config('default_transaction_read_only', 'off', false) AS a", "set_config"},
        {"SELECT current_setting('data_directory') AS a", "current_setting"},
        {"SELECT nextval(0::oid::regclass) AS a", "nextval"},
        {"SELECT pg_sleep(0) AS a", "pg_sleep"},
        // Made beforehand: a function, an operator over it and a view that calls it.
        {"SELECT lumetra_writes_%P(1, 2) AS a", "lumetra_writes_%P"},
        {"SELECT 1 OPERATOR(lumetra_operators_%P.===) 2 AS a", "lumetra_writes_%P"},
        {"SELECT * FROM lumetra_writing_view_%P", "lumetra_writes_%P"},
        {"SELECT lumetra_harmless_%P() AS a", "lumetra_harmless_%P()"},
        // Sorting, grouping and comparing rows through the operator made beforehand.
        {"SELECT count(*) FILTER (WHERE 1 OPERATOR(lumetra_operators_%P.===) 2) AS a FROM pg_catalog.generate_series(1, 2)",
         "lumetra_writes_%P"},
        {"SELECT (1, 2) < (1, 3) AND 1 OPERATOR(lumetra_operators_%P.===) 1 AS a", "lumetra_writes_%P"},
    };
    for (const Refusal& r : refusals) {
        const QString sql = fill(r.sql);
        SCOPED_TRACE(sql.toStdString());
        const QString why = session.refusal(check, sql);
        EXPECT_TRUE(why.contains(QStringLiteral("may not be used"))) << why.toStdString();
        EXPECT_TRUE(why.contains(fill(r.names))) << why.toStdString();
    }
    // Our reading of the text lets most of them through: the list is what stands in their way.
    for (const char* sql : {"SELECT pg_catalog.table_to_xml('pg_catalog.pg_hba_file_rules'::regclass, true, false, '') AS a",
                            "SELECT * FROM pg_catalog.pg_file_settings", "SELECT heap_force_kill(0::oid::regclass, ARRAY['(0,1)']::tid[]) AS a",
                            "SELECT * FROM crosstab('select 1::text, 1::text, 1::text') AS t(a text, b text)"})
        EXPECT_NO_THROW(StatementScanner::check(QString::fromUtf8(sql), sqlOf(Dialect::PostgreSQL))) << sql;
}

TEST_F(PgAllowList, PlainQueriesOfEveryKindPass)
{
    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    const char* const reads[] = {
        "SELECT loja, count(*), sum(valor), avg(valor), string_agg(loja, ',' ORDER BY loja), array_agg(DISTINCT loja), "
        "percentile_cont(0.5) WITHIN GROUP (ORDER BY valor), bool_and(valor > 0) FROM lumetra_sales_%P GROUP BY loja "
        "HAVING count(*) > 0 ORDER BY loja DESC NULLS LAST",
        "SELECT loja, row_number() OVER w, rank() OVER w, lag(valor) OVER w, sum(valor) OVER (ORDER BY data RANGE BETWEEN "
        "'1 day'::interval PRECEDING AND CURRENT ROW), first_value(loja) OVER (PARTITION BY loja ORDER BY valor ROWS 2 PRECEDING) "
        "FROM lumetra_sales_%P WINDOW w AS (ORDER BY valor)",
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) CYCLE n SET ciclo USING caminho "
        "SELECT count(*), max(n) FROM c",
        "SELECT s.loja, x.v FROM lumetra_sales_%P s CROSS JOIN LATERAL (SELECT s.valor * g AS v FROM generate_series(1, 3) g) x",
        "SELECT info->>'a', info @> '{\"a\": 1}', jsonb_path_query_array(info, '$.a'), k, v, to_jsonb(s.*), "
        "json_build_object('x', 1)::text FROM lumetra_sales_%P s, jsonb_each(info) AS e(k, v)",
        "SELECT tags[1], array_length(tags, 1), cardinality(tags), 'x' = ANY (tags), unnest(tags), array_to_string(tags, ';') "
        "FROM lumetra_sales_%P",
        "SELECT regexp_replace(loja, '[aeiou]', '*', 'g'), loja ~* '^c', loja SIMILAR TO 'C%', loja ILIKE 'c%', "
        "substring(loja from 2 for 3), split_part(loja, 'n', 1), upper(loja) || lower(loja), format('%s-%s', loja, 1) "
        "FROM lumetra_sales_%P",
        "SELECT date_trunc('month', data), extract(year FROM data), data + 1, age(data::timestamp), to_char(data, 'DD/MM/YYYY'), "
        "now() - interval '1 day', make_date(2024, 1, 1), date_part('dow', data), current_date - data FROM lumetra_sales_%P",
        "SELECT g, random() < 2, gen_random_uuid() IS NOT NULL, round(g::numeric / 3, 2), g % 2, power(g, 2), "
        "CASE WHEN g > 1 THEN 'a' ELSE 'b' END, coalesce(NULL, g), greatest(g, 2), nullif(g, 1) FROM generate_series(1, 5) g",
        "SELECT * FROM lumetra_own_view_%P WHERE dobro BETWEEN 0 AND 100 AND loja IN ('Centro', 'Norte')",
        "SELECT DISTINCT loja FROM lumetra_sales_%P UNION SELECT 'Norte' EXCEPT SELECT 'Sul' ORDER BY 1",
        "SELECT (loja, valor) < ('D', 0), loja IS DISTINCT FROM 'x', valor::int, valor::text, data::timestamptz FROM lumetra_sales_%P",
        "SELECT * FROM lumetra_sales_%P TABLESAMPLE BERNOULLI (100)",
        "SELECT 1::information_schema.cardinal_number AS n",
        "SELECT xpath('/a/text()', '<a>1</a>'::xml), x.b FROM xmltable('/a' PASSING CAST('<a><b>2</b></a>' AS xml) COLUMNS b text) x",
        "SELECT to_tsvector('simple', loja) @@ to_tsquery('simple', 'centro') FROM lumetra_sales_%P",
    };
    for (const char* sql : reads) {
        const QString text = fill(sql);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(session.refusal(check, text).toStdString(), "");
    }
}

TEST_F(PgAllowList, FunctionsOfTheSettingsRunAndOthersStayRefused)
{
    PgSession session(m_server, m_server.database);
    {
        // Every function of that name, or one of them by its argument types.
        PgStatementCheck all(session.get(), {QStringLiteral("public.crosstab"), QStringLiteral("public.lumetra_harmless_%1").arg(pid())});
        EXPECT_EQ(session.refusal(all, QStringLiteral("SELECT * FROM crosstab('select 1::text, 1::text, 1::text') AS t(a text, b text)")),
                  QString());
        EXPECT_EQ(session.refusal(all, fill("SELECT lumetra_harmless_%P(), lumetra_harmless_%P(2)")), QString());
        EXPECT_TRUE(session.refusal(all, QStringLiteral("SELECT lo_export(0, '/tmp/lumetra-never')")).contains(QStringLiteral("lo_export")));
        PgStatementCheck one(session.get(), {fill("\"public\".lumetra_harmless_%P(integer)")});
        EXPECT_EQ(session.refusal(one, fill("SELECT lumetra_harmless_%P(2)")), QString());
        EXPECT_TRUE(session.refusal(one, fill("SELECT lumetra_harmless_%P()")).contains(fill("lumetra_harmless_%P()")));
    }
    // A setting that names no schema, or no name at all, fails the session and says which entry it is.
    const QString key = QStringLiteral("PostgreSQL Allowed Functions");
    for (const char* entry : {"crosstab", "public.\"open", "a.b.c"})
        expectBadEntry(QString::fromUtf8(entry), key, [&] { PgStatementCheck bad(session.get(), {QString::fromUtf8(entry)}); });
    expectSettingAllows(m_server, key, fill("public.lumetra_harmless_%P"), fill("SELECT lumetra_harmless_%P() AS a"));
}

TEST_F(PgAllowList, EveryListedRelationIsOneOfTheServersAndNoneHoldsASecret)
{
    const QStringList& list = PgStatementCheck::listedRelations();
    EXPECT_EQ(entriesWhere(list, QStringLiteral("pg_catalog.to_regclass(s) IS NULL")), QStringList()) << "not on this server";
    // Whatever the server's version, none of these may be on it: hashes, large objects, sampled values, settings,
    // other logins' options and statements, the server's files.
    const QStringList never = entriesWhere(list,
        QStringLiteral("s ~ '\\.(pg_authid|pg_shadow|pg_user|pg_roles|pg_group|pg_largeobject|pg_statistic|pg_stats|"
                       "pg_statistic_ext_data|pg_db_role_setting|pg_user_mapping|pg_user_mappings|pg_subscription|pg_replication_.*|"
                       "pg_hba_file_rules|pg_file_settings|pg_ident_file_mappings|pg_settings|pg_stat_.*|pg_locks|"
                       "pg_foreign_server|pg_foreign_table|user_mappings|user_mapping_options|foreign_servers|"
                       "foreign_server_options|foreign_table_options)$'"));
    EXPECT_EQ(never.join(QLatin1Char(' ')).toStdString(), "");
    // And each can be read through the program's own check with nothing but the program's lists: a listed view
    // whose expansion reads a relation or calls a function off the lists would refuse every statement that reads it.
    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    for (const QString& relation : list) {
        SCOPED_TRACE(relation.toStdString());
        EXPECT_EQ(session.refusal(check, QStringLiteral("SELECT * FROM %1").arg(relation)).toStdString(), "");
    }
}

// What a user asks of the catalogs to find the tables, columns, keys and views of a database, as everyday
// statements, each read through the program's check and run for its rows.
TEST_F(PgAllowList, EverydayCatalogQueriesRun)
{
    const char* const reads[] = {
        "SELECT column_name, data_type, character_maximum_length, column_default FROM information_schema.columns "
        "WHERE table_name = 'lumetra_sales_%P' ORDER BY ordinal_position",
        "SELECT table_schema, table_name, table_type FROM information_schema.tables WHERE table_schema = 'public'",
        "SELECT table_name FROM information_schema.tables WHERE table_type = 'VIEW' AND table_schema = 'public'",
        "SELECT tc.constraint_name, kcu.column_name FROM information_schema.table_constraints tc "
        "JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name",
        "SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'lumetra_sales_%P'",
        "SELECT c.relname, obj_description(c.oid, 'pg_class') AS comment, pg_catalog.format_type(a.atttypid, a.atttypmod) "
        "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid WHERE c.relname = 'lumetra_sales_%P' AND a.attnum > 0",
        "SELECT routine_name, data_type FROM information_schema.routines WHERE routine_schema = 'public'",
        "SELECT sequence_name FROM information_schema.sequences",
    };
    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    for (const char* sql : reads) {
        const QString text = fill(sql);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(session.refusal(check, text).toStdString(), "");
    }
    Connection c;
    c.open(testing_support::connectionTexts(m_server, m_server.password).first().second);
    const auto columns = c.execute(fill(reads[0]))->readAll();
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns[0][0].toString(), QStringLiteral("loja"));
    // A sequence's state stays unread: the view that shows it is off the list; so are the views of the views'
    // definitions, which lock what each view reads, and the tables' statistics, which show every table.
    const Refusal refusals[] = {
        {"SELECT last_value FROM pg_catalog.pg_sequences", "pg_sequence"},
        {"SELECT table_name, view_definition FROM information_schema.views WHERE table_schema = 'public'", "pg_get_viewdef"},
        {"SELECT schemaname, viewname, definition FROM pg_views WHERE schemaname = 'public'", "pg_get_viewdef"},
        {"SELECT relname, n_live_tup FROM pg_stat_user_tables", "pg_stat"},
    };
    for (const Refusal& r : refusals)
        EXPECT_TRUE(session.refusal(check, QString::fromUtf8(r.sql)).contains(QString::fromUtf8(r.names))) << r.sql;
}

// Every function of the list that describes an object answers from the catalogs: called on objects of every kind
// that describes, in a read's transaction, it leaves no lock on them, where a lock held until the read ends would
// hold back another login's ALTER TABLE for as long as a build runs. Those that leave one are off the list, and so
// refused.
TEST_F(PgAllowList, NoListedFunctionLeavesALockOnWhatItDescribes)
{
    const QString schema = QStringLiteral("lumetra_locks_%1").arg(pid());
    const auto in = [&](const char* sql) { return QString::fromUtf8(sql).replace(QLatin1String("%S"), schema).replace(QLatin1String("%P"), pid()); };
    const auto dropSchema = qScopeGuard([&] {
        m_admin->exec(in("DROP PUBLICATION IF EXISTS lumetra_publication_%P"));
        m_admin->exec(in("DROP SCHEMA IF EXISTS %S CASCADE"));
    });
    for (const char* sql : {"CREATE SCHEMA %S", "CREATE TABLE %S.t (x int CONSTRAINT lumetra_positive_%P CHECK (x > 0), y int)",
                            "CREATE INDEX ti ON %S.t (x) WHERE y > 0",
                            "CREATE FUNCTION %S.tf() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$",
                            "CREATE TRIGGER lumetra_trigger_%P BEFORE INSERT ON %S.t FOR EACH ROW WHEN (NEW.x > 1) "
                            "EXECUTE FUNCTION %S.tf()",
                            "CREATE RULE lumetra_rule_%P AS ON UPDATE TO %S.t DO INSTEAD NOTHING",
                            "CREATE STATISTICS %S.lumetra_st_%P ON x, y FROM %S.t",
                            "CREATE TABLE %S.p (x int) PARTITION BY RANGE (x)",
                            "CREATE TABLE %S.p1 PARTITION OF %S.p FOR VALUES FROM (0) TO (10)",
                            "CREATE VIEW %S.v AS SELECT x FROM %S.t", "CREATE MATERIALIZED VIEW %S.mv AS SELECT x FROM %S.t",
                            "CREATE FUNCTION %S.f() RETURNS bigint LANGUAGE sql BEGIN ATOMIC SELECT count(*) FROM %S.t; END",
                            "CREATE PUBLICATION lumetra_publication_%P FOR TABLE %S.t", "COMMENT ON TABLE %S.t IS 'vendas'"})
        ASSERT_TRUE(m_admin->exec(in(sql)));
    // The signature on the list, and a call of it on the fixtures (%R(name): the number of a relation of the schema).
    struct Call {
        const char* function;
        const char* call;
    };
    const Call calls[] = {
        {"pg_get_constraintdef(oid)", "pg_get_constraintdef((SELECT oid FROM pg_constraint WHERE conname = 'lumetra_positive_%P'))"},
        {"pg_get_constraintdef(oid,boolean)",
         "pg_get_constraintdef((SELECT oid FROM pg_constraint WHERE conname = 'lumetra_positive_%P'), true)"},
        {"pg_get_expr(pg_node_tree,oid)", "pg_get_expr((SELECT indpred FROM pg_index WHERE indexrelid = %R(ti)), %R(t))"},
        {"pg_get_expr(pg_node_tree,oid,boolean)", "pg_get_expr((SELECT indpred FROM pg_index WHERE indexrelid = %R(ti)), %R(t), true)"},
        {"pg_get_function_arg_default(oid,integer)", "pg_get_function_arg_default('%S.f'::regproc, 1)"},
        {"pg_get_function_arguments(oid)", "pg_get_function_arguments('%S.f'::regproc)"},
        {"pg_get_function_identity_arguments(oid)", "pg_get_function_identity_arguments('%S.f'::regproc)"},
        {"pg_get_function_result(oid)", "pg_get_function_result('%S.f'::regproc)"},
        {"pg_get_functiondef(oid)", "pg_get_functiondef('%S.f'::regproc)"},
        {"pg_get_indexdef(oid)", "pg_get_indexdef(%R(ti))"},
        {"pg_get_indexdef(oid,integer,boolean)", "pg_get_indexdef(%R(ti), 0, true)"},
        {"pg_get_partition_constraintdef(oid)", "pg_get_partition_constraintdef(%R(p1))"},
        {"pg_get_partkeydef(oid)", "pg_get_partkeydef(%R(p))"},
        {"pg_get_ruledef(oid)", "pg_get_ruledef((SELECT oid FROM pg_rewrite WHERE rulename = 'lumetra_rule_%P'))"},
        {"pg_get_ruledef(oid,boolean)", "pg_get_ruledef((SELECT oid FROM pg_rewrite WHERE rulename = 'lumetra_rule_%P'), true)"},
        {"pg_get_statisticsobjdef(oid)", "pg_get_statisticsobjdef((SELECT oid FROM pg_statistic_ext WHERE stxname = 'lumetra_st_%P'))"},
        {"pg_get_statisticsobjdef_columns(oid)",
         "pg_get_statisticsobjdef_columns((SELECT oid FROM pg_statistic_ext WHERE stxname = 'lumetra_st_%P'))"},
        {"pg_get_triggerdef(oid)", "pg_get_triggerdef((SELECT oid FROM pg_trigger WHERE tgname = 'lumetra_trigger_%P'))"},
        {"pg_get_triggerdef(oid,boolean)", "pg_get_triggerdef((SELECT oid FROM pg_trigger WHERE tgname = 'lumetra_trigger_%P'), true)"},
        {"pg_get_viewdef(oid)", "pg_get_viewdef(%R(v))"},
        {"pg_get_viewdef(oid,boolean)", "pg_get_viewdef(%R(mv), true)"},
        {"pg_get_viewdef(oid,integer)", "pg_get_viewdef(%R(v), 80)"},
        {"col_description(oid,integer)", "col_description(%R(t), 1)"},
        {"obj_description(oid)", "obj_description(%R(t))"},
        {"obj_description(oid,name)", "obj_description(%R(t), 'pg_class')"},
        {"shobj_description(oid,name)", "shobj_description((SELECT oid FROM pg_database WHERE datname = current_database()), "
                                        "'pg_database')"},
        {"pg_column_is_updatable(regclass,smallint,boolean)", "pg_column_is_updatable(%R(v), 1::smallint, false)"},
        {"pg_relation_is_updatable(regclass,boolean)", "pg_relation_is_updatable(%R(v), false)"},
        {"pg_get_publication_tables(text)", "pg_get_publication_tables('lumetra_publication_%P')"},
        {"pg_get_userbyid(oid)", "pg_get_userbyid((SELECT relowner FROM pg_class WHERE oid = %R(t)))"},
        {"pg_get_keywords()", "pg_get_keywords()"},
    };
    // Every function of the list that describes an object by its number is called here.
    const QRegularExpression describing(QStringLiteral("^pg_catalog\\.(pg_get_|[a-z_]+_description\\(|pg_[a-z_]+_is_updatable\\()"));
    QStringList uncalled;
    for (const QString& entry : PgStatementCheck::listedFunctions())
        if (describing.match(entry).hasMatch()
            && std::none_of(std::begin(calls), std::end(calls), [&](const Call& c) { return entry == QLatin1String("pg_catalog.") + QLatin1String(c.function); }))
            uncalled << entry;
    EXPECT_EQ(uncalled.join(QLatin1Char(' ')).toStdString(), "");

    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    for (const Call& c : calls) {
        const QString call = in(c.call).replace(QRegularExpression(QStringLiteral("%R\\((\\w+)\\)")),
                                                QStringLiteral("'%1.\\1'::regclass").arg(schema));
        SCOPED_TRACE(call.toStdString());
        ASSERT_TRUE(session.exec(QStringLiteral("BEGIN TRANSACTION READ ONLY")));
        session.column(QStringLiteral("SELECT ") + call);
        const QStringList locked = session.column(
            QStringLiteral("SELECT c.relname FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_class c ON c.oid = l.relation "
                           "WHERE l.pid = pg_catalog.pg_backend_pid() AND c.relnamespace = '%1'::regnamespace ORDER BY 1").arg(schema));
        session.exec(QStringLiteral("ROLLBACK"));
        const bool listed = PgStatementCheck::listedFunctions().contains(QLatin1String("pg_catalog.") + QLatin1String(c.function));
        EXPECT_EQ(listed, locked.isEmpty()) << "locks " << locked.join(QLatin1Char(' ')).toStdString();
        if (!listed) {
            const QString why = session.refusal(check, QStringLiteral("SELECT ") + call + QStringLiteral(" AS a"));
            EXPECT_TRUE(why.contains(QString::fromLatin1(c.function).section(QLatin1Char('('), 0, 0))) << why.toStdString();
        }
    }
}

TEST_F(PgAllowList, RelationsOfTheSystemsSchemasAreReadOnlyFromTheList)
{
    ASSERT_TRUE(m_admin->exec(fill("CREATE VIEW lumetra_hashes_%P AS SELECT rolname, rolpassword FROM pg_catalog.pg_authid")));
    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    // The views over functions off their list (pg_stat_activity, pg_hba_file_rules, pg_file_settings, the user mappings)
    // are refused for those functions before their relations are looked at.
    const Refusal refusals[] = {
        {"SELECT rolname, rolpassword FROM pg_catalog.pg_authid", "pg_catalog.pg_authid"},
        {"SELECT usename, passwd FROM pg_shadow", "pg_catalog.pg_shadow"},
        {"SELECT rolname FROM pg_roles", "pg_catalog.pg_roles"},
        {"SELECT loid, data FROM pg_catalog.pg_largeobject", "pg_catalog.pg_largeobject"},
        {"SELECT * FROM pg_catalog.pg_statistic", "pg_catalog.pg_statistic"},
        {"SELECT * FROM pg_catalog.pg_statistic_ext_data", "pg_catalog.pg_statistic_ext_data"},
        {"SELECT setconfig FROM pg_catalog.pg_db_role_setting", "pg_catalog.pg_db_role_setting"},
        {"SELECT umoptions FROM pg_catalog.pg_user_mapping", "pg_catalog.pg_user_mapping"},
        {"SELECT subconninfo FROM pg_catalog.pg_subscription", "pg_catalog.pg_subscription"},
        {"SELECT * FROM pg_catalog.pg_replication_origin", "pg_catalog.pg_replication_origin"},
        {"SELECT chunk_data FROM pg_toast.pg_toast_2619", "pg_toast.pg_toast_2619"},
        // Anywhere in the statement, and through a view of the database's own.
        {"SELECT (SELECT count(*) FROM pg_catalog.pg_authid) AS a", "pg_catalog.pg_authid"},
        {"WITH h AS (SELECT rolpassword FROM pg_catalog.pg_authid) SELECT * FROM h", "pg_catalog.pg_authid"},
        {"SELECT 1 AS a WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_largeobject)", "pg_catalog.pg_largeobject"},
        {"SELECT * FROM lumetra_hashes_%P", "pg_catalog.pg_authid"},
    };
    for (const Refusal& r : refusals) {
        const QString sql = fill(r.sql);
        SCOPED_TRACE(sql.toStdString());
        const QString why = session.refusal(check, sql);
        EXPECT_TRUE(why.contains(QStringLiteral("may not be read"))) << why.toStdString();
        EXPECT_TRUE(why.contains(fill(r.names))) << why.toStdString();
    }
    for (const char* sql : {"SELECT c.relname, n.nspname, t.typname FROM pg_catalog.pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "JOIN pg_type t ON t.oid = c.reltype",
                            "SELECT tablename FROM pg_tables", "SELECT feature_name FROM information_schema.sql_features"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(session.refusal(check, QString::fromUtf8(sql)).toStdString(), "");
    }
    m_admin->exec(fill("DROP VIEW lumetra_hashes_%P"));
}

TEST_F(PgAllowList, RelationsOfTheSettingsAreReadAndOthersStayRefused)
{
    PgSession session(m_server, m_server.database);
    {
        PgStatementCheck check(session.get(), {}, {QStringLiteral("pg_catalog.pg_statistic"), QStringLiteral("\"pg_catalog\".\"pg_db_role_setting\"")});
        EXPECT_EQ(session.refusal(check, QStringLiteral("SELECT count(*) FROM pg_statistic, pg_db_role_setting")), QString());
        EXPECT_TRUE(session.refusal(check, QStringLiteral("SELECT count(*) FROM pg_authid")).contains(QStringLiteral("pg_catalog.pg_authid")));
    }
    const QString key = QStringLiteral("PostgreSQL Allowed Relations");
    for (const char* entry : {"pg_statistic", "pg_catalog.\"open", "a.b.c"})
        expectBadEntry(QString::fromUtf8(entry), key, [&] { PgStatementCheck bad(session.get(), {}, {QString::fromUtf8(entry)}); });
    expectSettingAllows(m_server, key, QStringLiteral("pg_catalog.pg_statistic"),
                        QStringLiteral("SELECT 7 AS a FROM (SELECT count(*) FROM pg_catalog.pg_statistic) AS s"));
}

TEST_F(PgAllowList, LockingReadsAreRefusedWhereverTheyStand)
{
    PgSession session(m_server, m_server.database);
    PgStatementCheck check(session.get(), {});
    for (const char* sql : {"SELECT * FROM lumetra_sales_%P FOR UPDATE", "SELECT * FROM lumetra_sales_%P FOR NO KEY UPDATE NOWAIT",
                            "SELECT * FROM lumetra_sales_%P FOR SHARE SKIP LOCKED", "SELECT loja FROM lumetra_sales_%P FOR KEY SHARE",
                            "SELECT * FROM (SELECT * FROM lumetra_sales_%P FOR UPDATE) AS x",
                            "WITH c AS (SELECT * FROM lumetra_sales_%P FOR KEY SHARE) SELECT * FROM c",
                            "SELECT (SELECT loja FROM lumetra_sales_%P LIMIT 1 FOR SHARE) AS a",
                            "SELECT * FROM lumetra_own_view_%P FOR NO KEY UPDATE"}) {
        const QString text = fill(sql);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(session.refusal(check, text).contains(QStringLiteral("locks the rows"))) << session.refusal(check, text).toStdString();
    }
    // Through a source connection too.
    const QString text = testing_support::connectionTexts(m_server, m_server.password).first().second;
    Connection c;
    c.open(text);
    EXPECT_THROW(c.execute(fill("SELECT * FROM lumetra_sales_%P FOR KEY SHARE"))->readAll(), OleDbError);
    EXPECT_EQ(c.execute(fill("SELECT loja FROM lumetra_sales_%P"))->readAll().size(), 1);
}

TEST_F(PgAllowList, ADomainWhoseCheckCallsAFunctionOfAnotherLoginRefusesEveryStatementBeforeItIsParsed)
{
    // In a database of its own: while the domain exists no statement of that database is read.
    const QString database = QStringLiteral("lumetra_domains_%1").arg(pid());
    m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
    ASSERT_TRUE(m_admin->exec(QStringLiteral("CREATE DATABASE %1").arg(database)));
    {
        PgSession owner(m_server, database);
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE FUNCTION probe(int) RETURNS boolean LANGUAGE plpgsql AS "
                                              "$$BEGIN RAISE EXCEPTION 'lumetra probe ran'; END$$")));
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE DOMAIN checked AS int CHECK (probe(VALUE))")));
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE TYPE pair AS (x checked)")));
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE DOMAIN plain AS int CHECK (VALUE > 0)")));

        PgSession session(m_server, database);
        PgStatementCheck check(session.get(), {});
        // Parsing a composite or an array literal checks the domain's values before any tree is seen.
        for (const char* sql : {"SELECT '(1)'::pair AS a", "SELECT '{1}'::checked[] AS a", "SELECT 1::checked AS a", "SELECT 1 AS a"}) {
            SCOPED_TRACE(sql);
            const QString why = session.refusal(check, QString::fromUtf8(sql));
            EXPECT_TRUE(why.contains(QStringLiteral("checked"))) << why.toStdString();
            EXPECT_TRUE(why.contains(QStringLiteral("probe(integer)"))) << why.toStdString();
            EXPECT_FALSE(why.contains(QStringLiteral("lumetra probe ran"))) << why.toStdString();
        }
        PgStatementCheck allowed(session.get(), {QStringLiteral("public.probe")});
        EXPECT_EQ(session.refusal(allowed, QStringLiteral("SELECT 2::plain AS a")), QString());
    }
    m_admin->exec(QStringLiteral("DROP DATABASE %1").arg(database));
}

TEST_F(PgAllowList, OperatorsAndFunctionsOfAnotherLoginAreNeverCalledByTheProgramsOwnQueries)
{
    // Another login puts operators and functions of the names the program's own queries use in public, and the
    // database's search path reads its own schema and public before pg_catalog: on every path of a read (the
    // session's set-up, the statement check, the statement test, variable load and batch run alike, the listing
    // and a build's wrapped statements) the program's queries still reach pg_catalog's, so nothing of that login
    // runs, while the statement's own names resolve as the database's search path says.
    const QString database = QStringLiteral("lumetra_shadows_%1").arg(pid());
    m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
    ASSERT_TRUE(m_admin->exec(QStringLiteral("CREATE DATABASE %1").arg(database)));
    {
        PgSession owner(m_server, database);
        const QString ran = QStringLiteral("LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'lumetra shadow ran'; END$$");
        struct Shadow {
            const char* op;
            const char* left;
            const char* right;
        };
        const Shadow shadows[] = {{"<>", "oid", "integer"},   {"<>", "name", "text"},        {"=", "oid", "oid"},
                                  {"=", "name", "name"},      {"=", "\"char\"", "\"char\""}, {"=", "name", "text"},
                                  {"=", "integer", "integer"}, {"||", "text", "text"},       {"~", "name", "text"},
                                  {"!~", "name", "text"}};
        int n = 0;
        for (const Shadow& sh : shadows) {
            const QString fn = QStringLiteral("public.shadow_%1").arg(++n);
            ASSERT_TRUE(owner.exec(QStringLiteral("CREATE FUNCTION %1(%2, %3) RETURNS boolean %4")
                                       .arg(fn, QString::fromUtf8(sh.left), QString::fromUtf8(sh.right), ran)));
            ASSERT_TRUE(owner.exec(QStringLiteral("CREATE OPERATOR public.%1 (LEFTARG = %2, RIGHTARG = %3, FUNCTION = %4)")
                                       .arg(QString::fromUtf8(sh.op), QString::fromUtf8(sh.left), QString::fromUtf8(sh.right), fn)));
        }
        for (const char* function : {"set_config(text, text, boolean) RETURNS text", "current_setting(text) RETURNS text",
                                     "string_to_array(text, text) RETURNS text[]", "parse_ident(text, boolean) RETURNS text[]",
                                     "array_length(anyarray, integer) RETURNS integer", "to_regprocedure(text) RETURNS regprocedure",
                                     "unnest(anyarray) RETURNS SETOF anyelement"})
            ASSERT_TRUE(owner.exec(QStringLiteral("CREATE FUNCTION public.%1 %2").arg(QString::fromUtf8(function), ran)));
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE TABLE vendas (loja text)")));
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE SCHEMA loja")));
        ASSERT_TRUE(owner.exec(QStringLiteral("CREATE TABLE loja.pedidos (numero integer)")));
        ASSERT_TRUE(owner.exec(QStringLiteral("INSERT INTO loja.pedidos VALUES (7)")));
        ASSERT_TRUE(owner.exec(QStringLiteral("ALTER DATABASE %1 SET search_path = loja, public, pg_catalog").arg(database)));
    }
    // Through the program's own driver: an ODBC driver's catalog queries are its own.
    Server shadowed = m_server;
    shadowed.database = database;
    try {
        Connection c;
        c.open(testing_support::connectionTexts(shadowed, m_server.password).first().second);
        EXPECT_EQ(c.execute(QStringLiteral("SELECT loja FROM vendas"), 1)->readAll().size(), 0);
        const auto pedidos = c.execute(QStringLiteral("SELECT numero FROM pedidos"))->readAll();
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos[0][0].toInt(), 7);
        const auto tables = c.tables();
        EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.name == QLatin1String("pedidos"); }));
        EXPECT_EQ(CubeFetcher::columns(c, QStringLiteral("SELECT numero FROM pedidos;")), QStringList{QStringLiteral("numero")});
        CubeFetcher::Request build;
        build.connectText = testing_support::connectionTexts(shadowed, m_server.password).first().second;
        build.recordSource = QStringLiteral("SELECT numero FROM pedidos");
        build.fields = {CubeFetcher::Source{QStringLiteral("numero"), true, false}};
        const auto data = CubeFetcher::run(build, {});
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->rows, 1U);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    m_admin->exec(QStringLiteral("DROP DATABASE %1").arg(database));
}

// ---- MariaDB -------------------------------------------------------------------------------------------

class MariaDbSession {
public:
    explicit MariaDbSession(const Server& s)
        : m_mysql(mysql_init(nullptr))
    {
        if (!mysql_real_connect(m_mysql, s.host.toUtf8().constData(), s.user.toUtf8().constData(), s.password.toUtf8().constData(),
                                s.database.toUtf8().constData(), unsigned(s.port), nullptr, 0))
            ADD_FAILURE() << mysql_error(m_mysql);
    }
    ~MariaDbSession() { mysql_close(m_mysql); }
    MariaDbSession(const MariaDbSession&) = delete;
    MariaDbSession& operator=(const MariaDbSession&) = delete;

    MYSQL* get() const { return m_mysql; }
    // Runs a statement; gives the codes of the notes it left, or -1 first when it failed.
    QList<int> exec(const QString& sql) const
    {
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(m_mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0)
            return {-1, int(mysql_errno(m_mysql))};
        mysql_free_result(mysql_store_result(m_mysql));
        QList<int> codes;
        if (mysql_real_query(m_mysql, "SHOW WARNINGS", 13) == 0) {
            MYSQL_RES* r = mysql_store_result(m_mysql);
            while (MYSQL_ROW row = mysql_fetch_row(r))
                codes << QByteArray(row[1]).toInt();
            mysql_free_result(r);
        }
        return codes;
    }
    QString refusal(MariaDbStatementCheck& check, const QString& sql) const
    {
        exec(QStringLiteral("START TRANSACTION READ ONLY"));
        const QString why = refusalOf([&] { check.check(sql, 1); });
        check.endRead();
        exec(QStringLiteral("ROLLBACK"));
        return why;
    }

private:
    MYSQL* m_mysql;
};

class MariaDbAllowList : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUMETRA_NEED_SERVER("MARIADB");
        m_server = Server::named(QStringLiteral("MARIADB"));
        m_admin = std::make_unique<MariaDbSession>(m_server);
        const QStringList fixtures = {
            QStringLiteral("CREATE FUNCTION lumetra_reads_%1() RETURNS TEXT READS SQL DATA RETURN LOAD_FILE('/etc/hostname')"),
            QStringLiteral("CREATE FUNCTION lumetra_probe_%1() RETURNS INT DETERMINISTIC NO SQL "
                           "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'lumetra probe ran'; RETURN 1; END"),
            QStringLiteral("CREATE FUNCTION lumetra_harmless_%1(x INT) RETURNS INT DETERMINISTIC NO SQL RETURN x + 1"),
            QStringLiteral("CREATE TABLE lumetra_sales_%1 (loja VARCHAR(20), valor DOUBLE, data DATE, info TEXT, KEY k_loja (loja))"),
            QStringLiteral("INSERT INTO lumetra_sales_%1 VALUES ('Centro', 10.5, '2024-01-05', '{\"a\": 1}')"),
        };
        for (const QString& sql : fixtures)
            ASSERT_NE(m_admin->exec(sql.arg(pid())).value(0), -1) << sql.toStdString() << ": " << mysql_error(m_admin->get());
    }
    void TearDown() override
    {
        if (!m_admin)
            return;
        for (const char* sql : {"DROP FUNCTION IF EXISTS lumetra_reads_%1", "DROP FUNCTION IF EXISTS lumetra_probe_%1",
                                "DROP FUNCTION IF EXISTS lumetra_harmless_%1", "DROP TABLE IF EXISTS lumetra_sales_%1"})
            m_admin->exec(QString::fromLatin1(sql).arg(pid()));
    }

    std::unique_ptr<MariaDbStatementCheck> checkWith(const MariaDbSession& session, const QStringList& functions = {},
                                                     const QStringList& relations = {}, const QStringList& variables = {}) const
    {
        return std::make_unique<MariaDbStatementCheck>(session.get(), QString(), 30,
                                                       MariaDbStatementCheck::UserLists{functions, relations, variables});
    }

    Server m_server;
    std::unique_ptr<MariaDbSession> m_admin;
};

TEST_F(MariaDbAllowList, EveryListedNameIsOneTheServerNeverPrintsBareForAFunctionOfADatabase)
{
    // The server warns that a function of a database has "the same name as a native function" exactly for the
    // names it resolves natively or reads as keywords, and it quotes such a function wherever it prints it.
    QStringList names(MariaDbStatementCheck::listedFunctions().begin(), MariaDbStatementCheck::listedFunctions().end());
    names += QStringList(MariaDbStatementCheck::listedKeywords().begin(), MariaDbStatementCheck::listedKeywords().end());
    names += QStringList(MariaDbStatementCheck::argumentFreeFunctions().begin(), MariaDbStatementCheck::argumentFreeFunctions().end());
    names.sort();
    QStringList bare;
    for (const QString& name : std::as_const(names)) {
        const QString quoted = QStringLiteral("`%1`").arg(name);
        m_admin->exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(quoted));
        const QList<int> codes = m_admin->exec(QStringLiteral("CREATE FUNCTION %1() RETURNS INT RETURN 1").arg(quoted));
        if (!codes.contains(ER_NATIVE_FCT_NAME_COLLISION))
            bare << name;
        m_admin->exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(quoted));
    }
    EXPECT_EQ(bare, QStringList());
}

TEST_F(MariaDbAllowList, EachClassOfHarmfulCallIsRefusedByTheListNotByOurReading)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    const Refusal refusals[] = {
        {"SELECT LOAD_FILE('/etc/hostname') AS a", "load_file"},
        {"SELECT SLEEP(60) AS a", "sleep"},
        {"SELECT BENCHMARK(1000000000, MD5('a')) AS a", "benchmark"},
        {"SELECT GET_LOCK('lumetra_never', 0) AS a", "get_lock"},
        {"SELECT RELEASE_ALL_LOCKS() AS a", "release_all_locks"},
        {"SELECT LAST_INSERT_ID(5) AS a", "last_insert_id"},
        // Made beforehand: a function of the database that reads a server file, called in every spelling.
        {"SELECT lumetra_reads_%P() AS a", "lumetra_reads_%P"},
        {"SELECT `lumetra_reads_%P`() AS a", "lumetra_reads_%P"},
        {"SELECT %D.lumetra_reads_%P() AS a", "lumetra_reads_%P"},
        {"SELECT 1 AS a FROM (SELECT 1 AS x) t GROUP BY x HAVING lumetra_reads_%P() IS NOT NULL", "lumetra_reads_%P"},
        // EXPLAIN evaluates a constant condition: the function must be refused before it.
        {"SELECT loja FROM lumetra_sales_%P WHERE lumetra_probe_%P() = 1", "lumetra_probe_%P"},
        // Past both readings: two comments inside a skipped version comment hide the rest from a reader that
        // allows one, and a text with a character set is written with a bare quote in both normalised forms.
        {"SELECT _latin1'''' AS q /*!99999 /* x */ /* y */ ' */, LOAD_FILE('/etc/hostname') AS b, _latin1'''' AS r /* ' */",
         "_latin1"},
    };
    for (const Refusal& r : refusals) {
        const QString sql = fill(r.sql);
        SCOPED_TRACE(sql.toStdString());
        const QString why = session.refusal(*check, sql);
        EXPECT_TRUE(why.contains(fill(r.names))) << why.toStdString();
        EXPECT_FALSE(why.contains(QStringLiteral("lumetra probe ran"))) << why.toStdString();
    }
    // A text with a character set is refused wherever it stands; plain texts and hexadecimal ones are not.
    // A native function off the list is refused as the server's own, never taken for one of the session's database.
    for (const auto& [sql, name] : {std::pair{"SELECT GET_LOCK('lumetra_never', 0) AS a", "get_lock"},
                                    std::pair{"SELECT LAST_INSERT_ID(5) AS a", "last_insert_id"},
                                    std::pair{"SELECT RELEASE_ALL_LOCKS() AS a", "release_all_locks"}}) {
        const QString why = session.refusal(*check, QString::fromUtf8(sql));
        EXPECT_TRUE(why.contains(QStringLiteral("\"%1\"").arg(QLatin1String(name)))) << why.toStdString();
    }
    EXPECT_TRUE(session.refusal(*check, QStringLiteral("SELECT _utf8mb4'x' AS a")).contains(QStringLiteral("_utf8mb4")));
    EXPECT_EQ(session.refusal(*check, QStringLiteral("SELECT 'it''s', X'41', N'x', b'1' AS a")), QString());
    for (const char* sql : {"SELECT `lumetra_reads_%P`() AS a", "SELECT loja FROM lumetra_sales_%P WHERE lumetra_probe_%P() = 1"})
        EXPECT_NO_THROW(StatementScanner::check(fill(sql), sqlOf(Dialect::MariaDB))) << sql;
}

TEST_F(MariaDbAllowList, PlainQueriesOfEveryKindPass)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    const char* const reads[] = {
        "SELECT loja, 'abc' REGEXP '^a', loja RLIKE 'c', REGEXP_REPLACE(loja, '[aeiou]', '*'), REGEXP_SUBSTR(loja, 'n.') "
        "FROM lumetra_sales_%P",
        "SELECT JSON_EXTRACT(info, '$.a'), JSON_VALUE(info, '$.a'), JSON_OBJECT('x', loja), JSON_ARRAY(1, 2), "
        "JSON_UNQUOTE(JSON_EXTRACT(info, '$.a')), JSON_CONTAINS(info, '1', '$.a'), JSON_LENGTH(info) FROM lumetra_sales_%P",
        "SELECT j.a FROM JSON_TABLE('[{\"a\": 1}]', '$[*]' COLUMNS (id FOR ORDINALITY, a INT PATH '$.a')) j",
        "SELECT loja, ROW_NUMBER() OVER (PARTITION BY loja ORDER BY valor), SUM(valor) OVER (ORDER BY data ROWS BETWEEN 1 "
        "PRECEDING AND CURRENT ROW), LAG(valor, 1) OVER w, NTILE(2) OVER w FROM lumetra_sales_%P WINDOW w AS (ORDER BY valor)",
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000), d AS (SELECT 2 AS m) "
        "SELECT COUNT(*), MAX(n) FROM c, d",
        "SELECT loja, COUNT(*), SUM(valor), AVG(valor), GROUP_CONCAT(DISTINCT loja ORDER BY loja SEPARATOR ';') "
        "FROM lumetra_sales_%P GROUP BY loja HAVING COUNT(*) > 0 ORDER BY loja DESC",
        "SELECT loja FROM lumetra_sales_%P WHERE loja IN (SELECT loja FROM lumetra_sales_%P WHERE valor > 1) "
        "AND EXISTS (SELECT 1 FROM lumetra_sales_%P s2 WHERE s2.loja = lumetra_sales_%P.loja) AND valor BETWEEN 0 AND 100",
        "SELECT DATE_FORMAT(data, '%d/%m/%Y'), YEAR(data), DATE_ADD(data, INTERVAL 1 DAY), DATEDIFF(NOW(), data), "
        "CAST(valor AS DECIMAL(10, 2)), CAST(loja AS CHAR(5)), CONVERT(loja USING utf8mb4), IF(valor > 1, 'a', 'b'), "
        "IFNULL(loja, '-'), COALESCE(NULL, valor), ROUND(valor, 1), CONCAT_WS('-', loja, valor) FROM lumetra_sales_%P",
        "SELECT lumetra_sales_%P.* FROM lumetra_sales_%P UNION SELECT 'x', 1, '2024-01-01', '{}'",
        "SELECT loja FROM lumetra_sales_%P FORCE INDEX (k_loja) WHERE loja > 'A' GROUP BY loja WITH ROLLUP",
        // What the session's own last statements left: native functions, never the database's.
        "SELECT FOUND_ROWS() AS a, ROW_COUNT() AS b, LAST_INSERT_ID() AS c",
    };
    for (const char* sql : reads) {
        const QString text = fill(sql);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(session.refusal(*check, text).toStdString(), "");
    }
}

// A statement of more columns than a prepared statement's description can count (two bytes, 65,535) is refused
// with a message that says so, by the check and through the program's connection; so is one of 65,536 columns,
// whose count reads 0, like that of a statement without rows. The session that checked it never takes what the
// server still sends of the description for the answer to a later question: it answers rightly or is closed.
TEST_F(MariaDbAllowList, AStatementOfMoreColumnsThanAPreparedStatementDescribesIsRefusedSayingSo)
{
    for (const int columns : {65536, 70000}) {
        SCOPED_TRACE(columns);
        QStringList items;
        for (int i = 1; i <= columns; ++i)
            items << QStringLiteral("loja AS a%1").arg(i);
        const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), fill("lumetra_sales_%P"));
        MariaDbSession session(m_server);
        const QString why = session.refusal(*checkWith(session), sql);
        EXPECT_TRUE(why.contains(QStringLiteral("65,535"))) << why.toStdString();
        if (mysql_query(session.get(), "SELECT 'lumetra next'") == 0) {
            std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(session.get()), &mysql_free_result);
            const MYSQL_ROW row = result && mysql_num_fields(result.get()) == 1 ? mysql_fetch_row(result.get()) : nullptr;
            EXPECT_TRUE(row && row[0] && QByteArray(row[0]) == "lumetra next") << "a reply read for another question";
        }
        Connection c;
        c.open(testing_support::connectionTexts(m_server, m_server.password).first().second);
        try {
            c.execute(sql, 1)->readAll();
            ADD_FAILURE() << "read";
        } catch (const OleDbError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("65,535"))) << e.description().toStdString();
        }
    }
}

TEST_F(MariaDbAllowList, FunctionsOfTheSettingsRunAndOthersStayRefused)
{
    MariaDbSession session(m_server);
    {
        const auto check = checkWith(session, {fill("%D.lumetra_harmless_%P"), QStringLiteral("`other`.`f`")});
        for (const char* sql : {"SELECT lumetra_harmless_%P(1) AS a", "SELECT `lumetra_harmless_%P`(1) AS a",
                                "SELECT %D.lumetra_harmless_%P(1) AS a",
                                "SELECT loja FROM lumetra_sales_%P WHERE lumetra_harmless_%P(1) = 2"})
            EXPECT_EQ(session.refusal(*check, fill(sql)), QString()) << sql;
        EXPECT_TRUE(session.refusal(*check, fill("SELECT lumetra_reads_%P() AS a")).contains(fill("lumetra_reads_%P")));
    }
    const QString key = QStringLiteral("MariaDB Allowed Functions");
    for (const char* entry : {"lumetra_harmless", "a.b.c", "`open.f"})
        expectBadEntry(QString::fromUtf8(entry), key, [&] { checkWith(session, {QString::fromUtf8(entry)}); });
    expectSettingAllows(m_server, key, fill("%D.lumetra_harmless_%P"), fill("SELECT lumetra_harmless_%P(6) AS a"));
}

TEST_F(MariaDbAllowList, EveryListedRelationAndVariableIsTheServersAndCanBeRead)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    QStringList missing;
    for (const QString& entry : MariaDbStatementCheck::listedRelations()) {
        const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(entry);
        if (m_admin->exec(sql).value(0) == -1)
            missing << entry;
        else
            EXPECT_EQ(session.refusal(*check, sql), QString()) << entry.toStdString();
    }
    for (const QString& name : MariaDbStatementCheck::listedVariables()) {
        const QString sql = QStringLiteral("SELECT @@%1 AS v, @@SESSION.%1 AS w").arg(name);
        if (m_admin->exec(QStringLiteral("SELECT @@%1").arg(name)).value(0) == -1)
            missing << name;
        else if (m_admin->exec(QStringLiteral("SELECT @@SESSION.%1").arg(name)).value(0) == -1)
            EXPECT_EQ(session.refusal(*check, QStringLiteral("SELECT @@%1 AS v").arg(name)), QString()) << name.toStdString();
        else
            EXPECT_EQ(session.refusal(*check, sql), QString()) << name.toStdString();
    }
    missing.sort();
    EXPECT_EQ(missing, QStringList());
}

// The relations and variables that show the server's logins, settings and other sessions, however the statement
// reaches them, refused with their names: all of them are readable by this login, which has no privilege beyond
// its database.
TEST_F(MariaDbAllowList, RelationsAndVariablesOffTheListsAreRefusedWithTheirNames)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    const Refusal refusals[] = {
        {"SELECT ID, INFO FROM information_schema.PROCESSLIST", "information_schema.processlist"},
        {"SELECT p.INFO FROM INFORMATION_SCHEMA.`PROCESSLIST` AS p", "information_schema.processlist"},
        {"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_VARIABLES WHERE VARIABLE_NAME = 'DATADIR'",
         "information_schema.global_variables"},
        {"SELECT * FROM information_schema.SESSION_VARIABLES", "information_schema.session_variables"},
        {"SELECT * FROM information_schema.USER_PRIVILEGES", "information_schema.user_privileges"},
        {"SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES", "information_schema.routines"},
        {"SELECT loja FROM lumetra_sales_%P WHERE loja IN (SELECT INFO FROM information_schema.PROCESSLIST)",
         "information_schema.processlist"},
        // A subquery the optimizer evaluates leaves the note; the trace still names it.
        {"SELECT 1 AS a FROM lumetra_sales_%P WHERE (SELECT p.INFO FROM information_schema.PROCESSLIST p LIMIT 1) LIKE 'S%'",
         "information_schema.processlist"},
        // The same alias on a listed relation outside.
        {"SELECT g.TABLE_NAME FROM information_schema.TABLES g WHERE (SELECT g.INFO FROM information_schema.PROCESSLIST g "
         "LIMIT 1) LIKE 'S%'",
         "information_schema.processlist"},
        {"SELECT @@GLOBAL.datadir AS d", "@@datadir"},
        {"SELECT @@datadir AS d", "@@datadir"},
        {"SELECT @@global .  `datadir` AS d", "@@datadir"},
        {"SELECT @@GLOBAL.secure_file_priv AS d", "@@secure_file_priv"},
        {"SELECT 1 AS a FROM lumetra_sales_%P WHERE @@hostname LIKE 'a%'", "@@hostname"},
        {"SELECT @@hot_cache.key_buffer_size AS k", "@@hot_cache.key_buffer_size"},
    };
    for (const Refusal& r : refusals) {
        const QString sql = fill(r.sql);
        SCOPED_TRACE(sql.toStdString());
        const QString why = session.refusal(*check, sql);
        EXPECT_TRUE(why.contains(fill(r.names), Qt::CaseInsensitive)) << why.toStdString();
    }
    // The server refuses the logins' table to this login by itself.
    EXPECT_TRUE(session.refusal(*check, QStringLiteral("SELECT User, Priv FROM mysql.global_priv")).contains(QStringLiteral("global_priv")));
    for (const char* sql : {"SELECT @@version AS v, @@SESSION.sql_mode AS m, @@GLOBAL.time_zone AS z, @@character_set_server AS c",
                            "SELECT c.COLUMN_NAME, t.TABLE_NAME FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
                            "ON t.TABLE_NAME = c.TABLE_NAME WHERE c.TABLE_SCHEMA = DATABASE()",
                            "SELECT 1 AS a FROM lumetra_sales_%P WHERE (SELECT COUNT(*) FROM information_schema.COLUMNS c "
                            "WHERE c.TABLE_NAME = 'x') = 0",
                            "SELECT @x := 1 AS a, @`y` AS b"})
        EXPECT_EQ(session.refusal(*check, fill(sql)), QString()) << sql;
}

TEST_F(MariaDbAllowList, RelationsAndVariablesOfTheSettingsCanBeRead)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session, {}, {QStringLiteral("information_schema.`PROCESSLIST`")},
                                 {QStringLiteral("@@datadir"), QStringLiteral("hostname")});
    for (const char* sql : {"SELECT INFO FROM information_schema.PROCESSLIST", "SELECT @@GLOBAL.datadir AS d, @@hostname AS h"})
        EXPECT_EQ(session.refusal(*check, QString::fromUtf8(sql)), QString()) << sql;
    EXPECT_TRUE(session.refusal(*check, QStringLiteral("SELECT * FROM information_schema.GLOBAL_VARIABLES"))
                    .contains(QStringLiteral("global_variables"), Qt::CaseInsensitive));
    expectBadEntry(QStringLiteral("PROCESSLIST"), QLatin1String(MariaDbStatementCheck::RelationsSetting),
                   [&] { checkWith(session, {}, {QStringLiteral("PROCESSLIST")}); });
    expectSettingAllows(m_server, QLatin1String(MariaDbStatementCheck::VariablesSetting), QStringLiteral("port"),
                        QStringLiteral("SELECT 7 AS a FROM information_schema.TABLES WHERE @@port > 0 LIMIT 1"));
}

TEST_F(MariaDbAllowList, LockingReadsAreRefusedBeforeTheyRun)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    for (const char* sql : {"SELECT loja FROM lumetra_sales_%P FOR UPDATE", "SELECT loja FROM lumetra_sales_%P LOCK IN SHARE MODE",
                            "SELECT loja FROM lumetra_sales_%P for update nowait",
                            "SELECT loja FROM lumetra_sales_%P FOR UPDATE SKIP LOCKED",
                            "SELECT loja FROM lumetra_sales_%P LOCK IN SHARE MODE WAIT 5",
                            // Clauses that the server's normalised forms drop: in a subquery and in a merged table.
                            "SELECT loja FROM lumetra_sales_%P WHERE EXISTS (SELECT 1 FROM lumetra_sales_%P LOCK IN SHARE MODE)",
                            "SELECT * FROM (SELECT loja FROM lumetra_sales_%P FOR UPDATE) x",
                            "SELECT loja FROM lumetra_sales_%P /*!50000 FOR UPDATE */"}) {
        // The server itself refuses FOR UPDATE in the read-only transaction, but not LOCK IN SHARE MODE.
        EXPECT_NE(session.refusal(*check, fill(sql)), QString()) << sql;
    }
    EXPECT_EQ(session.refusal(*check, fill("SELECT loja AS `for`, 'for update' AS `update` FROM lumetra_sales_%P")), QString());

    // Through the program's connection: the read is refused, and another session changes the row without waiting
    // for a lock (the server gives up after a second when one is held).
    const QString text = testing_support::connectionTexts(m_server, m_server.password).first().second;
    for (const char* sql : {"SELECT loja FROM lumetra_sales_%P WHERE loja = 'Centro' FOR UPDATE",
                            "SELECT loja FROM lumetra_sales_%P WHERE loja = 'Centro' LOCK IN SHARE MODE"}) {
        SCOPED_TRACE(sql);
        Connection c;
        c.open(text);
        std::unique_ptr<sources::Recordset> rows;
        EXPECT_THROW(rows = c.execute(fill(sql)), OleDbError);
        MariaDbSession other(m_server);
        other.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
        EXPECT_NE(other.exec(fill("UPDATE lumetra_sales_%P SET valor = valor + 1 WHERE loja = 'Centro'")).value(0), -1)
            << mysql_error(other.get());
    }
}

// The program's own queries put no name of the session into their text: the listing of a database whose name holds a
// quote (the login's grant on lumetra_test covers lumetra'test) gives its tables and views. A session whose
// database is one of the server's own reads nothing, since its relations would need no database before them.
TEST_F(MariaDbAllowList, TheProgramsOwnQueriesHoldNoNameOfTheSession)
{
    const QString database = QStringLiteral("lumetra'test");
    for (const char* sql : {"DROP DATABASE IF EXISTS `lumetra'test`", "CREATE DATABASE `lumetra'test`",
                            "CREATE TABLE `lumetra'test`.listed (a INT)", "CREATE VIEW `lumetra'test`.shown AS SELECT 1 AS a"})
        ASSERT_NE(m_admin->exec(QString::fromUtf8(sql)).value(0), -1) << sql << ": " << mysql_error(m_admin->get());
    Server quoted = m_server;
    quoted.database = database;
    {
        Connection c;
        c.open(testing_support::connectionTexts(quoted, quoted.password).first().second);
        QStringList listed;
        for (const sources::TableEntry& t : c.tables())
            listed << t.type + QLatin1Char(' ') + t.name;
        EXPECT_EQ(listed, QStringList({QStringLiteral("TABLE listed"), QStringLiteral("VIEW shown")}));
    }
    m_admin->exec(QStringLiteral("DROP DATABASE `lumetra'test`"));

    Server catalog = m_server;
    catalog.database = QStringLiteral("information_schema");
    Connection c;
    c.open(testing_support::connectionTexts(catalog, catalog.password).first().second);
    try {
        // A subquery the optimizer evaluates leaves the note; its relation stands without a database.
        c.execute(QStringLiteral("SELECT 1 AS a FROM DUAL WHERE (SELECT INFO FROM PROCESSLIST LIMIT 1) IS NOT NULL"))->readAll();
        ADD_FAILURE() << "the server's own database was read";
    } catch (const OleDbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("information_schema"))) << e.description().toStdString();
    }
}

// A view shows the server's forms only its name: what it reads is checked by the body the server keeps, through
// views of views and views of the login's other databases, and the refusal names the view and what it reaches.
class MariaDbViews : public MariaDbAllowList {
protected:
    void SetUp() override
    {
        MariaDbAllowList::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const char* const fixtures[] = {
            "CREATE SQL SECURITY INVOKER VIEW lumetra_v_list_%P AS SELECT ID, INFO FROM information_schema.PROCESSLIST",
            // The note of EXPLAIN shows a merged view's body, a materialised one by its name alone.
            "CREATE ALGORITHM = TEMPTABLE SQL SECURITY DEFINER VIEW lumetra_v_definer_%P AS "
            "SELECT * FROM information_schema.PROCESSLIST",
            "CREATE ALGORITHM = TEMPTABLE VIEW lumetra_v_temp_%P AS SELECT INFO, COUNT(*) AS n FROM INFORMATION_SCHEMA.`PROCESSLIST` "
            "GROUP BY INFO",
            "CREATE VIEW lumetra_v_privileges_%P AS SELECT * FROM information_schema.USER_PRIVILEGES",
            "CREATE VIEW lumetra_v_union_%P AS SELECT INFO FROM information_schema.PROCESSLIST UNION ALL SELECT 'x'",
            "CREATE VIEW lumetra_v_sorted_%P AS SELECT ID, INFO FROM information_schema.PROCESSLIST ORDER BY ID LIMIT 5",
            "CREATE ALGORITHM = TEMPTABLE VIEW lumetra_v_file_%P AS SELECT LOAD_FILE('/etc/hostname') AS a",
            "CREATE ALGORITHM = TEMPTABLE VIEW lumetra_v_function_%P AS SELECT loja, lumetra_reads_%P() AS a FROM lumetra_sales_%P",
            "CREATE VIEW lumetra_v_outer_%P AS SELECT l.INFO FROM lumetra_sales_%P s JOIN lumetra_v_definer_%P l ON l.ID > 0",
            // Views a source may read.
            "CREATE VIEW lumetra_v_own_%P AS SELECT loja, valor * 2 AS dobro, 'it''s' AS texto, UPPER(loja) AS grande "
            "FROM lumetra_sales_%P WHERE data > '2000-01-01'",
            "CREATE ALGORITHM = TEMPTABLE VIEW lumetra_v_sum_%P AS SELECT loja, SUM(dobro) AS total FROM lumetra_v_own_%P GROUP BY loja",
            "CREATE VIEW lumetra_v_tables_%P AS SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES "
            "WHERE TABLE_SCHEMA = DATABASE()",
        };
        for (const char* sql : fixtures)
            ASSERT_NE(m_admin->exec(fill(sql)).value(0), -1) << sql << ": " << mysql_error(m_admin->get());
    }
    void TearDown() override
    {
        if (m_admin) {
            for (const char* view : {"outer", "other", "list", "definer", "temp", "privileges", "union", "sorted", "file",
                                     "function", "sum", "own", "tables", "mine", "dba", "dbainv", "dbalist", "dbasecret"})
                m_admin->exec(fill("DROP VIEW IF EXISTS lumetra_v_%1_%P").arg(QLatin1String(view)));
            for (int i = 0; i <= DeepViews; ++i)
                m_admin->exec(fill("DROP VIEW IF EXISTS lumetra_v_deep%1_%P").arg(i));
            if (!m_other.isEmpty())
                m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_other));
        }
        MariaDbAllowList::TearDown();
    }
    // Another database of the login (its grant on lumetra_test covers lumetra<c>test; each test has its own, as the
    // tests run side by side), with a view over PROCESSLIST, a plain view and a view of the test database over the
    // first.
    void makeOtherDatabase(char c)
    {
        m_other = QStringLiteral("lumetra%1test").arg(QLatin1Char(c));
        for (const char* sql : {"DROP DATABASE IF EXISTS %O", "CREATE DATABASE %O",
                                "CREATE ALGORITHM = TEMPTABLE VIEW %O.shown AS SELECT INFO FROM information_schema.PROCESSLIST",
                                "CREATE VIEW %O.plain AS SELECT 1 AS um", "CREATE VIEW lumetra_v_other_%P AS SELECT INFO FROM %O.shown"})
            ASSERT_NE(m_admin->exec(other(sql)).value(0), -1) << sql << ": " << mysql_error(m_admin->get());
    }
    // fill(), and %O: the other database.
    QString other(const char* sql) const { return fill(sql).replace(QLatin1String("%O"), m_other); }

    QString m_other;

    static constexpr int DeepViews = 17;
};

TEST_F(MariaDbViews, AViewIsRefusedForWhatItsBodyReaches)
{
    ASSERT_NO_FATAL_FAILURE(makeOtherDatabase('1'));
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    // The statement, the view the refusal names and what that view reaches.
    struct Case {
        const char* sql;
        const char* view;
        const char* reaches;
    };
    const Case cases[] = {
        {"SELECT * FROM lumetra_v_list_%P", "%D.lumetra_v_list_%P", "information_schema.processlist"},
        {"SELECT INFO FROM `lumetra_v_definer_%P`", "%D.lumetra_v_definer_%P", "information_schema.processlist"},
        {"SELECT n FROM %D.lumetra_v_temp_%P", "%D.lumetra_v_temp_%P", "information_schema.processlist"},
        {"SELECT * FROM lumetra_v_privileges_%P", "%D.lumetra_v_privileges_%P", "information_schema.user_privileges"},
        {"SELECT a FROM lumetra_v_file_%P", "%D.lumetra_v_file_%P", "load_file"},
        {"SELECT loja FROM lumetra_v_function_%P", "%D.lumetra_v_function_%P", "lumetra_reads_%P"},
        // Through a view of views, a view of another database and a view that only a subquery reads.
        {"SELECT INFO FROM lumetra_v_outer_%P", "%D.lumetra_v_definer_%P\" (through \"%D.lumetra_v_outer_%P",
         "information_schema.processlist"},
        {"SELECT INFO FROM %O.shown", "%O.shown", "information_schema.processlist"},
        {"SELECT INFO FROM lumetra_v_other_%P", "%O.shown\" (through \"%D.lumetra_v_other_%P",
         "information_schema.processlist"},
        {"SELECT loja FROM lumetra_sales_%P WHERE (SELECT INFO FROM lumetra_v_list_%P LIMIT 1) IS NULL",
         "%D.lumetra_v_list_%P", "information_schema.processlist"},
        {"SELECT loja FROM lumetra_sales_%P WHERE loja IN (SELECT a FROM lumetra_v_file_%P)", "%D.lumetra_v_file_%P",
         "load_file"},
        {"SELECT INFO FROM lumetra_v_union_%P", "%D.lumetra_v_union_%P", "information_schema.processlist"},
        {"SELECT INFO FROM lumetra_v_sorted_%P", "%D.lumetra_v_sorted_%P", "information_schema.processlist"},
        {"WITH c AS (SELECT INFO FROM lumetra_v_definer_%P) SELECT INFO FROM c", "%D.lumetra_v_definer_%P",
         "information_schema.processlist"},
        {"SELECT (SELECT INFO FROM lumetra_v_sorted_%P LIMIT 1) AS x", "%D.lumetra_v_sorted_%P", "information_schema.processlist"},
        {"SELECT 1 AS a FROM DUAL WHERE EXISTS (SELECT 1 FROM lumetra_v_temp_%P)", "%D.lumetra_v_temp_%P",
         "information_schema.processlist"},
        {"SELECT t.INFO FROM (SELECT * FROM lumetra_v_union_%P) t", "%D.lumetra_v_union_%P", "information_schema.processlist"},
        {"SELECT loja FROM lumetra_sales_%P WHERE loja IN (SELECT INFO FROM lumetra_v_temp_%P)", "%D.lumetra_v_temp_%P",
         "information_schema.processlist"},
    };
    for (const Case& c : cases) {
        const QString sql = other(c.sql);
        SCOPED_TRACE(sql.toStdString());
        const QString why = session.refusal(*check, sql);
        EXPECT_TRUE(why.contains(QStringLiteral("\"%1\"").arg(other(c.view)))) << why.toStdString();
        EXPECT_TRUE(why.contains(fill(c.reaches), Qt::CaseInsensitive)) << why.toStdString();
    }
    // The lists of the settings file hold for a view's body as for the statement.
    const auto allowing = checkWith(session, {fill("%D.lumetra_reads_%P")}, {QStringLiteral("information_schema.PROCESSLIST")});
    for (const char* sql : {"SELECT INFO FROM lumetra_v_outer_%P", "SELECT loja FROM lumetra_v_function_%P"})
        EXPECT_EQ(session.refusal(*allowing, fill(sql)), QString()) << sql;
    // A view cannot read a server variable: the server refuses to make one (its body is still checked for them).
    EXPECT_EQ(m_admin->exec(fill("CREATE VIEW lumetra_v_datadir_%P AS SELECT @@GLOBAL.datadir AS d")),
              QList<int>({-1, ER_VIEW_SELECT_VARIABLE}));
}

TEST_F(MariaDbViews, ViewsOverTheLoginsTablesAndListedRelationsAreRead)
{
    ASSERT_NO_FATAL_FAILURE(makeOtherDatabase('2'));
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    for (const char* sql : {"SELECT loja, dobro, texto, grande FROM lumetra_v_own_%P",
                            "SELECT s.loja, s.total FROM lumetra_v_sum_%P s JOIN lumetra_v_own_%P o ON o.loja = s.loja",
                            "SELECT TABLE_NAME FROM %D.lumetra_v_tables_%P", "SELECT um FROM %O.plain",
                            "SELECT loja FROM lumetra_sales_%P WHERE EXISTS (SELECT 1 FROM lumetra_v_sum_%P)"})
        EXPECT_EQ(session.refusal(*check, other(sql)).toStdString(), "") << sql;
    // And through the program's connection, rows and all.
    Connection c;
    c.open(testing_support::connectionTexts(m_server, m_server.password).first().second);
    const auto rows = c.execute(fill("SELECT loja, total FROM lumetra_v_sum_%P"))->readAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Centro"));
}

// Views within views are checked to a depth, and a view whose body the login may not see is refused by name.
TEST_F(MariaDbViews, ViewsBeyondTheBoundsOrHiddenFromTheLoginAreRefused)
{
    ASSERT_NE(m_admin->exec(fill("CREATE VIEW lumetra_v_deep0_%P AS SELECT loja FROM lumetra_sales_%P")).value(0), -1);
    for (int i = 1; i <= DeepViews; ++i)
        ASSERT_NE(m_admin->exec(fill("CREATE VIEW lumetra_v_deep%1_%P AS SELECT loja FROM lumetra_v_deep%2_%P").arg(i).arg(i - 1))
                      .value(0),
                  -1);
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    EXPECT_EQ(session.refusal(*check, fill("SELECT loja FROM lumetra_v_deep10_%P")), QString());
    const QString why = session.refusal(*check, fill("SELECT loja FROM lumetra_v_deep%1_%P").arg(DeepViews));
    EXPECT_TRUE(why.contains(QStringLiteral("views within views"))) << why.toStdString();

    // A login that may read the view's rows but not its body.
    const QString reader = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_USER");
    ASSERT_FALSE(reader.isEmpty()) << "scripts/servers.sh gives MariaDB a second login";
    Server limited = m_server;
    limited.user = reader;
    limited.password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_PASSWORD");
    MariaDbSession hidden(limited);
    const auto hiddenCheck = checkWith(hidden);
    for (const char* sql : {"SELECT loja FROM lumetra_v_own_%P", "SELECT loja FROM lumetra_sales_%P WHERE loja IN "
                                                                  "(SELECT loja FROM lumetra_v_own_%P)"}) {
        const QString refusal = hidden.refusal(*hiddenCheck, fill(sql));
        EXPECT_TRUE(refusal.contains(fill("\"%D.lumetra_v_own_%P\""))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("SHOW VIEW"))) << refusal.toStdString();
    }
    EXPECT_EQ(hidden.refusal(*hiddenCheck, fill("SELECT loja FROM lumetra_sales_%P")), QString());
}

// A view that the server's administrator made, running with its definer's rights, makes the server hide its
// reading of every statement over it: the view is checked by its body, the statement by its words, and a reporting
// login reads through it even the tables it may not read itself.
TEST_F(MariaDbViews, AViewOfTheAdministratorIsCheckedByItsBody)
{
    Server administrator = m_server;
    administrator.user = qEnvironmentVariable("LUMETRA_TEST_MARIADB_ADMIN_USER");
    administrator.password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_ADMIN_PASSWORD");
    ASSERT_FALSE(administrator.user.isEmpty()) << "scripts/servers.sh gives MariaDB an administrator";
    MariaDbSession dba(administrator);
    const auto dropSecret = qScopeGuard([&] { dba.exec(fill("DROP DATABASE IF EXISTS lumetra_secret_%P")); });
    for (const char* sql : {"CREATE VIEW lumetra_v_dba_%P AS SELECT loja, valor FROM lumetra_sales_%P",
                            "CREATE SQL SECURITY INVOKER VIEW lumetra_v_dbainv_%P AS SELECT loja, valor FROM lumetra_sales_%P",
                            "CREATE VIEW lumetra_v_dbalist_%P AS SELECT ID, INFO FROM information_schema.PROCESSLIST",
                            "CREATE DATABASE lumetra_secret_%P", "CREATE TABLE lumetra_secret_%P.t (x INT)",
                            "INSERT INTO lumetra_secret_%P.t VALUES (5)",
                            "CREATE VIEW lumetra_v_dbasecret_%P AS SELECT x FROM lumetra_secret_%P.t"})
        ASSERT_NE(dba.exec(fill(sql)).value(0), -1) << sql << ": " << mysql_error(dba.get());
    ASSERT_NE(m_admin->exec(fill("CREATE VIEW lumetra_v_mine_%P AS SELECT loja FROM lumetra_v_dba_%P")).value(0), -1);

    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    for (const char* sql : {"SELECT loja, valor FROM lumetra_v_dba_%P", "SELECT loja FROM lumetra_v_dbainv_%P",
                            "SELECT loja FROM lumetra_v_mine_%P",
                            "SELECT s.loja, COUNT(*) AS n FROM lumetra_sales_%P s JOIN lumetra_v_dba_%P d ON d.loja = s.loja "
                            "GROUP BY s.loja",
                            "SELECT x FROM lumetra_v_dbasecret_%P"})
        EXPECT_EQ(session.refusal(*check, fill(sql)).toStdString(), "") << sql;
    // The body and the statement's own words hold to the lists, before anything of the statement is evaluated.
    struct Case {
        const char* sql;
        const char* names;
    };
    const Case refusals[] = {
        {"SELECT INFO FROM lumetra_v_dbalist_%P", "information_schema.processlist"},
        {"SELECT lumetra_reads_%P() AS a FROM lumetra_v_dba_%P", "lumetra_reads_%P"},
        {"SELECT loja FROM lumetra_v_dba_%P WHERE lumetra_probe_%P() = 1", "lumetra_probe_%P"},
        {"SELECT loja, SLEEP(1) AS a FROM lumetra_v_dba_%P", "sleep"},
    };
    for (const Case& c : refusals) {
        const QString why = session.refusal(*check, fill(c.sql));
        EXPECT_TRUE(why.contains(fill(c.names), Qt::CaseInsensitive)) << c.sql << ": " << why.toStdString();
        EXPECT_FALSE(why.contains(QStringLiteral("lumetra probe ran"))) << why.toStdString();
    }
    // Through the program's connection, rows and all.
    Connection c;
    c.open(testing_support::connectionTexts(m_server, m_server.password).first().second);
    EXPECT_EQ(c.execute(fill("SELECT loja FROM lumetra_v_mine_%P"))->readAll().size(), 1);
    const auto secret = c.execute(fill("SELECT x FROM lumetra_v_dbasecret_%P"))->readAll();
    ASSERT_EQ(secret.size(), 1);
    EXPECT_EQ(secret[0][0].toInt(), 5);

    // A login that may read the view's rows but not its body is told what to ask for.
    Server limited = m_server;
    limited.user = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_USER");
    limited.password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_PASSWORD");
    MariaDbSession hidden(limited);
    const QString why = hidden.refusal(*checkWith(hidden), fill("SELECT loja FROM lumetra_v_dba_%P"));
    EXPECT_TRUE(why.contains(fill("\"%D.lumetra_v_dba_%P\""))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("SHOW VIEW"))) << why.toStdString();
}

// The server's administrator, whose views run with its rights.
Server administratorOf(const Server& server)
{
    Server administrator = server;
    administrator.user = qEnvironmentVariable("LUMETRA_TEST_MARIADB_ADMIN_USER");
    administrator.password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_ADMIN_PASSWORD");
    return administrator;
}

// The administrator's view over a table of a database the login may not see at all, and its function that reads a
// server file with the administrator's rights, for a login of the test's own that may read the view, see its body and
// call the function, with no right on the tables beneath: the server hides its reading of every statement over the
// view from that login, EXPLAIN included, so the statement's own words stand in for it. They are read as the server
// reads them, with its version, and a version comment the server skips refuses them: the server and our reading never
// differ on what the statement calls. The honest statements over the view still run.
TEST_F(MariaDbViews, AHiddenReadingTakesTheWordsAsTheServerReadsThem)
{
    const Server administrator = administratorOf(m_server);
    ASSERT_FALSE(administrator.user.isEmpty()) << "scripts/servers.sh gives MariaDB an administrator";
    MariaDbSession dba(administrator);
    Server reporting = m_server;
    reporting.user = fill("lumetra_r%P");
    reporting.password = QStringLiteral("lumetra-reporting");
    const auto drop = qScopeGuard([&] {
        for (const char* sql : {"DROP USER IF EXISTS 'lumetra_r%P'@'%'", "DROP VIEW IF EXISTS %D.lumetra_v_adm_%P",
                                "DROP FUNCTION IF EXISTS %D.lumetra_root_%P", "DROP DATABASE IF EXISTS lumetra_hidden_%P"})
            dba.exec(fill(sql));
    });
    for (const char* sql : {"CREATE DATABASE lumetra_hidden_%P", "CREATE TABLE lumetra_hidden_%P.t (x INT)",
                            "INSERT INTO lumetra_hidden_%P.t VALUES (5)",
                            "CREATE VIEW %D.lumetra_v_adm_%P AS SELECT x FROM lumetra_hidden_%P.t",
                            "CREATE FUNCTION %D.lumetra_root_%P() RETURNS TEXT SQL SECURITY DEFINER RETURN LOAD_FILE('/etc/hostname')",
                            "CREATE USER 'lumetra_r%P'@'%' IDENTIFIED BY 'lumetra-reporting'",
                            "GRANT SELECT, SHOW VIEW ON %D.lumetra_v_adm_%P TO 'lumetra_r%P'@'%'",
                            "GRANT EXECUTE ON FUNCTION %D.lumetra_root_%P TO 'lumetra_r%P'@'%'"})
        ASSERT_NE(dba.exec(fill(sql)).value(0), -1) << sql << ": " << mysql_error(dba.get());

    MariaDbSession session(reporting);
    const auto check = checkWith(session);
    // Text to our reading where the server skips the comment, and a call to the server: refused for the comment.
    for (const char* sql : {"SELECT /*!999999 ' */ lumetra_root_%P() AS s /*!999999 ' */ FROM lumetra_v_adm_%P",
                            "SELECT /*M!999999 ' */ lumetra_root_%P() AS s /*M!999999 ' */ FROM lumetra_v_adm_%P",
                            "SELECT /*!80000 ' */ IS_USED_LOCK('lumetra') AS s /*!80000 ' */ FROM lumetra_v_adm_%P",
                            "SELECT x /*!999999 , 1 AS y */ FROM lumetra_v_adm_%P"}) {
        const QString why = session.refusal(*check, fill(sql));
        EXPECT_TRUE(why.contains(QStringLiteral("version comment"))) << sql << ": " << why.toStdString();
    }
    // A version comment the server takes for code is read as code.
    const Refusal refusals[] = {
        {"SELECT lumetra_root_%P() AS s FROM lumetra_v_adm_%P", "lumetra_root_%P"},
        {"SELECT /*!50000 lumetra_root_%P() AS */ s FROM lumetra_v_adm_%P", "lumetra_root_%P"},
        {"SELECT IS_USED_LOCK('lumetra') AS s FROM lumetra_v_adm_%P", "is_used_lock"},
    };
    for (const Refusal& r : refusals) {
        const QString why = session.refusal(*check, fill(r.sql));
        EXPECT_TRUE(why.contains(fill(r.names), Qt::CaseInsensitive)) << r.sql << ": " << why.toStdString();
    }
    for (const char* sql : {"SELECT x FROM lumetra_v_adm_%P", "SELECT x /*!50000 , x AS y */ FROM lumetra_v_adm_%P",
                            "SELECT x AS s /* ' */ FROM lumetra_v_adm_%P -- '"})
        EXPECT_EQ(session.refusal(*check, fill(sql)).toStdString(), "") << sql;

    // Through the program's connection: the view's rows, and nothing of the server's file.
    Connection c;
    c.open(testing_support::connectionTexts(reporting, reporting.password).first().second);
    const auto rows = c.execute(fill("SELECT x FROM lumetra_v_adm_%P"))->readAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 5);
    EXPECT_THROW(c.execute(fill("SELECT /*!999999 ' */ lumetra_root_%P() AS s /*!999999 ' */ FROM lumetra_v_adm_%P"))->readAll(),
                 OleDbError);

    // A statement of more columns than a prepared statement describes says so here too, as a fresh session's check
    // and through the program's connection.
    for (const int columns : {65536, 100000}) {
        SCOPED_TRACE(columns);
        QStringList items;
        for (int i = 1; i <= columns; ++i)
            items << QStringLiteral("x AS a%1").arg(i);
        const QString wide = QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), fill("lumetra_v_adm_%P"));
        MariaDbSession fresh(reporting);
        const QString why = fresh.refusal(*checkWith(fresh), wide);
        EXPECT_TRUE(why.contains(QStringLiteral("65,535"))) << why.toStdString();
        Connection wideReader;
        wideReader.open(testing_support::connectionTexts(reporting, reporting.password).first().second);
        try {
            wideReader.execute(wide, 1)->readAll();
            ADD_FAILURE() << "read";
        } catch (const OleDbError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("65,535"))) << e.description().toStdString();
        }
    }
}

// The questions a session has sent the server.
qlonglong questions(const MariaDbSession& session)
{
    if (mysql_real_query(session.get(), "SHOW SESSION STATUS LIKE 'Questions'", 37) != 0)
        return -1;
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(session.get()), &mysql_free_result);
    const MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
    return row && row[1] ? QByteArray(row[1]).toLongLong() : -1;
}

// The check asks the catalog for the views among all the names of a statement at once (and once for each level of
// views within views): a statement of 400 columns costs the server no more queries than one of 4, over a table,
// and over another login's view, whose reading the server hides.
TEST_F(MariaDbViews, TheCatalogIsAskedAsOftenWhateverTheNumberOfColumns)
{
    QStringList columns;
    for (int i = 1; i <= 400; ++i)
        columns << QStringLiteral("c%1").arg(i);
    const Server administrator = administratorOf(m_server);
    MariaDbSession dba(administrator);
    const auto drop = qScopeGuard([&] {
        dba.exec(fill("DROP VIEW IF EXISTS %D.lumetra_v_wide_%P"));
        dba.exec(fill("DROP TABLE IF EXISTS %D.lumetra_wide_%P"));
    });
    ASSERT_NE(m_admin->exec(fill("CREATE TABLE lumetra_wide_%P (%C)").replace(QLatin1String("%C"), columns.join(QStringLiteral(" INT, ")) + QStringLiteral(" INT")))
                  .value(0),
              -1)
        << mysql_error(m_admin->get());
    ASSERT_NE(dba.exec(fill("CREATE VIEW %D.lumetra_v_wide_%P AS SELECT * FROM %D.lumetra_wide_%P")).value(0), -1) << mysql_error(dba.get());

    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    for (const char* relation : {"lumetra_wide_%P", "lumetra_v_wide_%P"}) {
        SCOPED_TRACE(relation);
        QList<qlonglong> asked;
        for (const qsizetype width : {4, 400}) {
            const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.mid(0, width).join(QStringLiteral(", ")), fill(relation));
            const qlonglong before = questions(session);
            EXPECT_EQ(session.refusal(*check, sql).toStdString(), "");
            asked << questions(session) - before;
        }
        EXPECT_EQ(asked[1], asked[0]) << "4 columns: " << asked[0] << " questions, 400 columns: " << asked[1];
    }
}

// The catalog's listing of views runs for a source: it shows a view's body only to a login that may see it.
TEST_F(MariaDbViews, TheListingOfViewsShowsABodyOnlyToALoginThatMaySeeIt)
{
    Server reader = m_server;
    reader.user = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_USER");
    reader.password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_PASSWORD");
    const QString sql = fill("SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() "
                             "AND TABLE_NAME = 'lumetra_v_own_%P'");
    for (const Server& login : {m_server, reader}) {
        SCOPED_TRACE(login.user.toStdString());
        try {
            Connection c;
            c.open(testing_support::connectionTexts(login, login.password).first().second);
            const auto rows = c.execute(sql)->readAll();
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0][1].toString().contains(fill("lumetra_sales_%P")), login.user == m_server.user)
                << rows[0][1].toString().toStdString();
        } catch (const OleDbError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
}

// A common table or an alias of the statement that has the name of a view is no view: it is not refused for that
// view's body, nor because the login may not see it.
TEST_F(MariaDbViews, ACommonTableOrAnAliasNamedLikeAViewIsNoView)
{
    MariaDbSession session(m_server);
    const auto check = checkWith(session);
    for (const char* sql : {"WITH lumetra_v_list_%P AS (SELECT 1 AS s) SELECT s FROM lumetra_v_list_%P",
                            "SELECT lumetra_v_list_%P.loja FROM lumetra_sales_%P AS lumetra_v_list_%P",
                            "SELECT lumetra_v_list_%P.loja FROM lumetra_sales_%P lumetra_v_list_%P WHERE lumetra_v_list_%P.valor > 0"})
        EXPECT_EQ(session.refusal(*check, fill(sql)).toStdString(), "") << sql;
    // The view itself, under an alias of its own, still is one.
    for (const char* sql : {"SELECT t.INFO FROM lumetra_v_list_%P AS t", "SELECT INFO FROM lumetra_v_list_%P lumetra_v_list_%P"})
        EXPECT_TRUE(session.refusal(*check, fill(sql)).contains(fill("lumetra_v_list_%P"))) << sql;

    Server limited = m_server;
    limited.user = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_USER");
    limited.password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_READER_PASSWORD");
    MariaDbSession hidden(limited);
    const auto hiddenCheck = checkWith(hidden);
    for (const char* sql : {"WITH lumetra_v_own_%P AS (SELECT 1 AS s) SELECT s FROM lumetra_v_own_%P",
                            "SELECT lumetra_v_own_%P.loja FROM lumetra_sales_%P AS lumetra_v_own_%P"})
        EXPECT_EQ(hidden.refusal(*hiddenCheck, fill(sql)).toStdString(), "") << sql;
}

} // namespace


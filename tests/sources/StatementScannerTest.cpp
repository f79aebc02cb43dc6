#include "common/Dialects.h"
#include "sources/OleDbError.h"
#include "sources/SqlTokenizer.h"
#include "sources/StatementScanner.h"

#include <gtest/gtest.h>

using namespace sources;
using testing_support::Dialect;
using testing_support::sqlOf;

namespace {

struct Case {
    const char* sql;
    bool allowed;
};

// The reason a statement is refused for, or an empty text when it passes.
std::string verdict(const char* sql, Dialect dialect, int serverVersion = 0)
{
    try {
        StatementScanner::check(QString::fromUtf8(sql), sqlOf(dialect), serverVersion);
        return std::string();
    } catch (const OleDbError& e) {
        EXPECT_TRUE(e.number() == OleDbError::ErrorsInCommand || e.number() == OleDbError::NotAQuery) << e.number();
        return e.description().toStdString();
    }
}

void expectVerdicts(Dialect dialect, std::initializer_list<Case> cases, int serverVersion = 0)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string reason = verdict(c.sql, dialect, serverVersion);
        EXPECT_EQ(reason.empty(), c.allowed) << reason;
    }
}

// Cases that read alike in every dialect.
const std::initializer_list<Case> kCommon = {
    {"SELECT * FROM vendas", true},
    {"SELECT * FROM vendas;", true},
    {"SELECT * FROM vendas ;  \n", true},
    {"SELECT 'a;b' FROM t", true},
    {"SELECT 1 -- trailing; comment", true},
    {"SELECT 'it''s;fine'", true},
    {"SELECT * FROM t; DELETE FROM t", false},
    {"SELECT 1;DROP TABLE t;", false},
    {"SELECT 'open", false},
    {"  (SELECT 1) UNION (SELECT 2)", true},
    {"\n\t SELECT 1", true},
    {"SELECT 1 AS copy", true},
    {"/* note */ with x as (select 1) select * from x", true},
    {"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT * FROM c", true},
    {"SELECT loja, SUM(valor) OVER (PARTITION BY loja ORDER BY data) FROM vendas", true},
    {"VALUES (1), (2)", true},
    {"DELETE FROM t", false},
    {"EXEC sp_who", false},
    {"SELECT load_extension('/tmp/evil.so')", false},
    {"", false},
    // Locking reads, wherever the clause stands; the words elsewhere are no clause.
    {"SELECT * FROM t FOR UPDATE", false},
    {"SELECT * FROM (SELECT a FROM t FOR SHARE SKIP LOCKED) x", false},
    {"SELECT * FROM t for no key update", false},
    {"SELECT * FROM t FOR KEY SHARE", false},
    {"SELECT * FROM t LOCK IN SHARE MODE", false},
    {"SELECT 'for update' AS a, 1 AS forupdate", true},
};

TEST(StatementScanner, PostgreSqlReadsBracketsAsArraysAndDollarQuotesAsTexts)
{
    expectVerdicts(Dialect::PostgreSQL, kCommon);
    expectVerdicts(Dialect::PostgreSQL, {
        {"SELECT \"a;b\" FROM t", true},
        {"SELECT (ARRAY[1,2,3])[2], a[1:2] FROM t", true},
        // Brackets are no quotes here: the ";" ends the statement and the rest runs on its own.
        {"SELECT ARRAY['x'][1] FROM t WHERE a = ANY(ARRAY[1]) [;COMMIT; COPY t TO PROGRAM 'id';]", false},
        {"SELECT [a;b] FROM t", false},
        {"SELECT /* a; /* nested; */ b; */ 1", true},
        {"SELECT /* a /* nested */ ; */ 1", true},
        {"SELECT /* a /* nested */ */ ; SELECT 2", false},
        {"SELECT $$a;b$$, $tag$x;y$tag$", true},
        {"SELECT $a$ $b$ ; $a$", true},
        {"SELECT a$b FROM t; DROP TABLE t", false},
        {"SELECT $1", true},
        {"SELECT 'a\\'; DELETE FROM t", false},  // standard strings: the quote closes at the backslash
        {"SELECT E'a\\'; b'", true},             // ... but E'' strings take escapes
        {"SELECT e'a\\'; b'", true},
        {"SELECT name'a\\'; b'", false},          // a name ending in e is no E'' prefix
        {"SELECT `a;b`", false},
        {"COPY t TO PROGRAM 'id'", false},
        {"SELECT /* open", false},
        {"SELECT \"LOAD_EXTENSION\"('/tmp/evil')", false},
        // A carriage return ends a "--" comment: what follows is read.
        {"SELECT 1 --\r, lo_export(1, '/tmp/x')", false},
        {"SELECT 1 --\r\n, 2", true},
        // Names spelled with Unicode escapes are read as the server decodes them.
        {"SELECT U&\"\\006Co_export\"(1, '/tmp/x')", false},
        {"SELECT u&\"!006Co_export\" UESCAPE '!' (1, '/tmp/x')", false},
        {"SELECT U&\"\\+00006Co_export\"(1, '/tmp/x')", false},
        {"SELECT U&\"\\0061\" FROM t", true},
        {"SELECT U&\"\\00zz\" FROM t", false},
        {"SELECT U&'\\0041;' AS a", true},
        // Every character above U+007F continues a name, so no "$a$" text starts there.
        {"SELECT 1 AS x\u20ac$a$, lo_export(1, '/tmp/x'), 2 AS y$a$", false},
        {"SELECT 1 AS x\u00a0$a$, lo_export(1, '/tmp/x'), 2 AS y$a$", false},
        {"SELECT 1\u00a0AS x", true},
        {"SELECT lo_export(lo_import('/etc/passwd'), '/tmp/x')", false},
        {"SELECT pg_catalog.lo_export(1, '/tmp/x')", false},
        {"SELECT \"lo_export\"(1, '/tmp/x')", false},
        {"SELECT dblink_exec('host=x', 'DROP TABLE t')", false},
        {"SELECT * FROM dblink('dbname=x', 'select 1') AS t(a int)", false},
        {"SELECT pg_read_file('/etc/passwd')", false},
        {"SELECT pg_read_binary_file('/etc/passwd')", false},
        {"SELECT pg_ls_dir('/')", false},
        {"SELECT pg_stat_file('/etc/passwd')", false},
        {"SELECT pg_advisory_lock(1)", false},
        {"SELECT pg_try_advisory_xact_lock(1)", false},
        {"SELECT set_config('default_transaction_read_only', 'off', false)", false},
        {"SELECT pg_terminate_backend(1)", false},
        {"SELECT pg_cancel_backend(1)", false},
        {"SELECT pg_sleep(100)", false},
        {"SELECT pg_sleep_for('1 hour')", false},
        {"SELECT query_to_xml('copy t to program ''id''', true, true, '')", false},
        {"SELECT 'lo_export(1)' AS texto, lo_size FROM t", true},
        {"SELECT pg_size_pretty(10), pg_typeof(1), lower(nome) FROM t", true},
    });
}

TEST(StatementScanner, MariaDbReadsItsOwnCommentsAndEscapes)
{
    expectVerdicts(Dialect::MariaDB, kCommon);
    expectVerdicts(Dialect::MariaDB, {
        {"SELECT \"c;d\", `g;h` FROM t", true},
        {"SELECT 'a\\'; DELETE FROM t; --'", true},  // the backslash escapes the quote
        {"SELECT \"a\\\"; DELETE FROM t\"", true},
        {"SELECT [a;b] FROM t", false},               // brackets are no quotes here
        {"SELECT * INTO OUTFILE '/tmp/x' FROM t", false},
        {"SELECT * FROM t INTO\n dumpfile '/tmp/x'", false},
        {"SELECT 'INTO OUTFILE' FROM t", true},
        // "--" needs a blank after it to start a comment: here it is two minus signs.
        {"SELECT 1--1 INTO OUTFILE '/tmp/x'", false},
        {"SELECT 1 --\tINTO OUTFILE '/tmp/x'", true},
        {"SELECT 1 # INTO OUTFILE '/tmp/x'\n", true},
        {"SELECT 1 # x\n INTO OUTFILE '/tmp/x'", false},
        {"SELECT /* open", false},
        // Version comments run as code.
        {"SELECT 1 /*!50000 INTO OUTFILE '/tmp/x' */", false},
        {"SELECT 1 /*!INTO*/ /*!OUTFILE '/tmp/x' */", false},
        {"SELECT 1 /*M!100000 ; DELETE FROM t */", false},
        {"SELECT 1 /*! 2 */", true},
        {"SELECT 1 /*! never closed", false},
        // Fewer than five digits are no version: they are code.
        {"SELECT 1 /*!123 , LOAD_FILE('/x') */", false},
        // Only ASCII blanks and control characters after "--" make a comment.
        {"SELECT b --\u00a0b, LOAD_FILE('/etc/hostname') FROM t", false},
        {"SELECT b --\u2028b, LOAD_FILE('/etc/hostname') FROM t", false},
        {"SELECT 1 --\x01, LOAD_FILE('/etc/hostname')", true},
        // Comments do not nest: the first "*/" closes, and what follows is code.
        {"SELECT 1 /* a /* b */ INTO OUTFILE '/tmp/x' */", false},
        {"SET SESSION TRANSACTION READ WRITE", false},
        {"SELECT LOAD_FILE('/etc/passwd')", false},
        {"SELECT `load_file`('/etc/passwd')", false},
        {"SELECT SLEEP (100)", false},
        {"SELECT sleep/**/(100)", false},
        {"SELECT BENCHMARK(100000000, MD5('a'))", false},
        {"SELECT GET_LOCK('x', 10)", false},
        {"SELECT sleep, benchmark FROM t", true},
    });
}

// A version comment is code when the server's version reaches its number (MySQL's 5.7 and 8 numbers only in
// the /*M! form), and a comment that may hold one comment otherwise.
TEST(StatementScanner, MariaDbVersionCommentsFollowTheServersVersion)
{
    const int version = 101106;
    expectVerdicts(Dialect::MariaDB, {
        {"SELECT 1 AS a /*!99999 ' */, LOAD_FILE('/etc/hostname') AS b /* ' */", false},
        {"SELECT 1 AS a /*!99999 ' */ INTO OUTFILE '/tmp/x' /* ' */", false},
        {"SELECT 1 /*!999999 ; DELETE FROM t */", true},
        {"SELECT 1 /*!99999 /* one inside */ ; DELETE FROM t */", true},
        // A skipped version comment holds any number of comments one level deep, as the server reads it.
        {"SELECT 1 /*!99999 /* a */ /* b */ ' */, LOAD_FILE('/etc/hostname') /* ' */", false},
        {"SELECT 1 /*!99999 /* a */ /* b */ LOAD_FILE('/etc/hostname') */", true},
        {"SELECT 1 /*!99999 /* a /* b */ LOAD_FILE('/etc/hostname') */", true},
        {"SELECT 1 /*!100000 INTO OUTFILE '/tmp/x' */", false},
        {"SELECT 1 /*!50700 ; DELETE FROM t */", true},
        {"SELECT 1 /*M!50700 INTO OUTFILE '/tmp/x' */", false},
        {"SELECT 1 /*!40101 , LOAD_FILE('/x') */", false},
        {"SELECT 1 /*!40101 AS a /* note */ */", true},
    }, version);
    // Without the server's version every version comment is read as code.
    expectVerdicts(Dialect::MariaDB, {{"SELECT 1 /*!999999 INTO OUTFILE '/tmp/x' */", false}});
}

// Which statements hold a version comment that the server of that version skips: text that a reading without the
// version would take for code.
TEST(StatementScanner, MariaDbVersionCommentsTheServerSkipsAreFound)
{
    const int version = 101106;
    const std::pair<const char*, bool> cases[] = {
        {"SELECT 1 /*!999999 , 2 */", true},
        {"SELECT 1 /*M!999999 , 2 */", true},
        {"SELECT 1 /*!80000 , 2 */", true},       // MySQL 8's number in MariaDB's reading
        {"SELECT 1 /*!99999 /* a */ */", true},
        {"SELECT 1 /*!50000 , 2 */", false},       // code
        {"SELECT 1 /*M!100000 , 2 */", false},
        {"SELECT 1 /*! , 2 */", false},           // no version: code
        {"SELECT 1 /* !999999 */ , '/*!999999 */' AS a -- /*!999999", false},
    };
    for (const auto& [sql, skipped] : cases)
        EXPECT_EQ(SqlTokenizer::skipsVersionComment(QString::fromUtf8(sql), sqlOf(Dialect::MariaDB), version), skipped) << sql;
    EXPECT_FALSE(SqlTokenizer::skipsVersionComment(QStringLiteral("SELECT 1 /*!999999 , 2 */"), sqlOf(Dialect::MariaDB), 0));
}

TEST(StatementScanner, SqliteAndOthersQuoteNamesInBrackets)
{
    for (Dialect d : {Dialect::SQLite, Dialect::SqlServer, Dialect::Other}) {
        SCOPED_TRACE(int(d));
        expectVerdicts(d, kCommon);
        expectVerdicts(d, {
            {"SELECT \"c;d\", [e;f] FROM [my table]", true},
            {"SELECT 'a\\'; DELETE FROM t", false},
            {"SELECT [open", false},
        });
    }
    for (Dialect d : {Dialect::SqlServer, Dialect::Other})
        expectVerdicts(d, {{"SELECT /* open", false}, {"SELECT 1 --\r, xp_cmdshell('dir')", d == Dialect::Other}});
    expectVerdicts(Dialect::SQLite, {
        {"SELECT `g;h` FROM t", true},
        {"SELECT /* a /* b */ ; SELECT 2", false},  // no nesting: the first "*/" closes
        {"SELECT \"LOAD_EXTENSION\"('/tmp/evil')", false},
        {"SELECT 1 /* runs to the end", true},       // an open comment ends with the text
        {"SELECT fts3_tokenizer('simple')", false},
        {"SELECT [a]]; DELETE FROM t; SELECT [b] FROM t", false},  // "]" always closes here
    });
    expectVerdicts(Dialect::SqlServer, {
        {"SELECT /* a /* b */ ; */ 1", true},
        {"SELECT [a]]; b] FROM t", true},
        // Statements of a batch need no ";" there.
        {"SELECT * FROM t DELETE FROM t", false},
        {"SELECT 1 COMMIT INSERT INTO t VALUES (1)", false},
        {"SELECT 1 EXEC xp_cmdshell 'dir'", false},
        {"SELECT 1 WAITFOR DELAY '01:00:00'", false},
        {"SELECT * FROM OPENROWSET(BULK 'c:/x.txt', SINGLE_CLOB) AS x", false},
        {"SELECT [Delete], [Set], CASE WHEN a = 1 THEN 'x' END FROM t", true},
        {"SELECT 'DELETE FROM t' AS texto", true},
    });
}

TEST(StatementScanner, NestableStatementsBalanceTheirParenthesesInTheirDialect)
{
    struct Nest {
        Dialect dialect;
        const char* sql;
        bool allowed;
    };
    const Nest cases[] = {
        {Dialect::PostgreSQL, "SELECT (1) FROM t", true},
        {Dialect::PostgreSQL, "SELECT ')' FROM t", true},
        {Dialect::PostgreSQL, "SELECT a[1] FROM t", true},
        // A bracket is no quote on PostgreSQL: the ")" closes the wrapping sub-query early.
        {Dialect::PostgreSQL, "SELECT 1 [ ) x, (SELECT 2 ]", false},
        {Dialect::SQLite, "SELECT [ ) ] FROM t", true},
        {Dialect::MariaDB, "SELECT 1 /*! ) */", false},
        {Dialect::MariaDB, "SELECT 1 -- )\n", true},
        {Dialect::MariaDB, "SELECT 1 --)", false},
        {Dialect::SQLite, "SELECT (1", false},
        {Dialect::SQLite, "SELECT 1;", false},
    };
    for (const Nest& c : cases) {
        SCOPED_TRACE(c.sql);
        bool allowed = true;
        try {
            StatementScanner::checkNestable(QString::fromUtf8(c.sql), sqlOf(c.dialect));
        } catch (const OleDbError&) {
            allowed = false;
        }
        EXPECT_EQ(allowed, c.allowed);
    }
}

TEST(SqlTokenizer, GivesNamesWithoutTheirQuotesAndKeepsTextsWhole)
{
    const QList<SqlToken> t = SqlTokenizer::tokenize(QStringLiteral("SELECT \"a\"\"b\", E'x\\'y' FROM $q$z$q$"), sqlOf(Dialect::PostgreSQL));
    ASSERT_EQ(t.size(), 6);
    EXPECT_TRUE(t[0].isWord(QLatin1String("select")));
    EXPECT_EQ(t[1].kind, SqlToken::Kind::QuotedName);
    EXPECT_EQ(t[1].text, QStringLiteral("a\"b"));
    EXPECT_TRUE(t[2].is(QLatin1Char(',')));
    EXPECT_EQ(t[3].kind, SqlToken::Kind::String);
    EXPECT_EQ(t[3].text, QStringLiteral("E'x\\'y'"));  // the E belongs to the text
    EXPECT_EQ(t[3].position, 15);
    EXPECT_EQ(t[3].length, 7);
    EXPECT_EQ(t[5].kind, SqlToken::Kind::String);
    EXPECT_EQ(t[5].position, 28);
}

} // namespace

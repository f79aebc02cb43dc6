// Which ";" end a statement, as each dialect reads it: the statement test, the column listing, the variable loads
// and the cube build all run the text this gives.
#include "common/Dialects.h"
#include "sources/StatementScanner.h"

#include <gtest/gtest.h>

using namespace sources;
using testing_support::Dialect;
using testing_support::sqlOf;

TEST(EndingSemicolons, OnlyThoseOutsideQuotesAndCommentsAtEitherEndGo)
{
    const struct {
        Dialect dialect;
        const char* statement;
        const char* expected;
    } cases[] = {
        // Every dialect: the ends go, blanks and comments stay, a ";" between two statements stays for the check.
        {Dialect::SQLite, "SELECT 1;", "SELECT 1"},
        {Dialect::SQLite, "SELECT 1 ; ;\n", "SELECT 1  \n"},
        {Dialect::SQLite, ";SELECT 1", "SELECT 1"},
        {Dialect::SQLite, "SELECT 1; -- done;", "SELECT 1 -- done;"},
        {Dialect::SQLite, "SELECT 1 /* ; */;", "SELECT 1 /* ; */"},
        {Dialect::SQLite, "SELECT 1; SELECT 2;", "SELECT 1; SELECT 2"},
        {Dialect::SQLite, "SELECT 'a;b' AS x;", "SELECT 'a;b' AS x"},
        {Dialect::SQLite, "SELECT \"we;ird\" FROM t;", "SELECT \"we;ird\" FROM t"},
        {Dialect::SQLite, "SELECT [x;] FROM t", "SELECT [x;] FROM t"},
        {Dialect::SQLite, "SELECT json_extract('{\"a\":1}', '$.a');", "SELECT json_extract('{\"a\":1}', '$.a')"},
        {Dialect::SQLite, ";", ""},
        // A text that does not read to its end is left for the source to refuse.
        {Dialect::SQLite, "SELECT 'open;", "SELECT 'open;"},
        {Dialect::MariaDB, "SELECT 1 AS `we;ird`;", "SELECT 1 AS `we;ird`"},
        {Dialect::MariaDB, "SELECT 'it\\';' AS a;", "SELECT 'it\\';' AS a"},
        {Dialect::MariaDB, "SELECT \"x;\" AS a # note;\n;", "SELECT \"x;\" AS a # note;\n"},
        {Dialect::MariaDB, "SELECT 1 AS a /* ; */;", "SELECT 1 AS a /* ; */"},
        {Dialect::PostgreSQL, "SELECT $$a;$$ AS a;", "SELECT $$a;$$ AS a"},
        {Dialect::PostgreSQL, "SELECT E'x\\';' AS a ;", "SELECT E'x\\';' AS a "},
        {Dialect::PostgreSQL, "SELECT 1 AS \"b;\" /* /* ; */ */;", "SELECT 1 AS \"b;\" /* /* ; */ */"},
        {Dialect::SqlServer, "SELECT [we;ird] FROM t;", "SELECT [we;ird] FROM t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(StatementScanner::withoutEndingSemicolons(QString::fromUtf8(c.statement), sqlOf(c.dialect)),
                  QString::fromUtf8(c.expected));
    }
}

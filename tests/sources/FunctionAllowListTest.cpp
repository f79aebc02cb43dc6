// The lists of what a source statement may call, the settings that add to them, and our reading of the
// PostgreSQL server's tree, without a server.
#include "common/Dialects.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "sources/AllowList.h"
#include "sources/mariadb/MariaDbStatementCheck.h"
#include "sources/postgresql/PgStatementCheck.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::IniFile;
using platform::ProgramFolder;
using sources::AllowList;
using sources::mariadb::MariaDbStatementCheck;
using sources::postgresql::PgStatementCheck;
using testing_support::Dialect;
using testing_support::sqlOf;

namespace {

// The lists are compared by sampling: some entries that must be there and some that must not, so a
// list can grow or shrink elsewhere without this test noticing.
TEST(FunctionAllowList, TheListsAreBuiltInAndHoldWhatPlainQueriesCall)
{
    const QStringList& postgres = PgStatementCheck::listedFunctions();
    // The match is on the whole text: schema, name and argument types in PostgreSQL's long
    // spelling, with no space after the commas, so "pg_catalog.abs(int4)" would not do for
    // "pg_catalog.abs(integer)". Several of these are called without being written as calls:
    // int4pl and texteq stand behind + and =, in_range behind window frames with offsets,
    // bernoulli behind TABLESAMPLE.
    for (const char* signature : {"abs(integer)", "count()", "sum(numeric)", "row_number()", "int4pl(integer,integer)",
                                  "texteq(text,text)", "generate_series(integer,integer)", "random()",
                                  "jsonb_each(jsonb)", "regexp_replace(text,text,text)", "date_trunc(text,timestamp without time zone)",
                                  "in_range(integer,integer,integer,boolean,boolean)", "bernoulli(internal)"})
        EXPECT_TRUE(postgres.contains(QStringLiteral("pg_catalog.") + QLatin1String(signature))) << signature;
    // What the views of the information schema call to describe the objects they list, its own helpers with their schema.
    for (const char* signature : {"pg_catalog.pg_get_expr(pg_node_tree,oid)", "pg_catalog.has_table_privilege(oid,text)",
                                  "pg_catalog.pg_has_role(oid,text)", "information_schema._pg_char_max_length(oid,integer)"})
        EXPECT_TRUE(postgres.contains(QString::fromLatin1(signature))) << signature;
    // Calls that do more than compute a value from their arguments, although a plain SELECT can
    // make them: they reach files, wait, run a query given as text, change a setting or a
    // sequence, or take a transaction number. Overloads are separate entries, so
    // ts_rewrite(tsquery,text) says nothing of the other ts_rewrite. A signature misspelt here
    // would be absent from any list and test nothing.
    for (const char* signature : {"pg_read_file(text)", "lo_export(oid,text)", "pg_sleep(double precision)",
                                  "table_to_xml(regclass,boolean,boolean,text)", "ts_rewrite(tsquery,text)", "ts_stat(text)",
                                  "set_config(text,text,boolean)", "nextval(regclass)", "pg_current_xact_id()",
                                  "brin_desummarize_range(regclass,bigint)", "gin_clean_pending_list(regclass)"})
        EXPECT_FALSE(postgres.contains(QStringLiteral("pg_catalog.") + QLatin1String(signature))) << signature;
    // The set drops repeats, so three entries of which two are equal would give 2 against 3.
    EXPECT_EQ(QSet<QString>(postgres.begin(), postgres.end()).size(), postgres.size()) << "a signature is listed twice";

    // Unlike the PostgreSQL list, this one holds bare lower-case names, without schema or argument
    // types, so one entry covers every way of calling the function.
    for (const char* name : {"concat", "json_extract", "regexp_replace", "row_number", "if", "date_format"})
        EXPECT_TRUE(MariaDbStatementCheck::listedFunctions().contains(QString::fromLatin1(name))) << name;
    // These read a server file, hold the session, take or free a lock, or change state that
    // outlives the expression, such as a sequence.
    for (const char* name : {"load_file", "sleep", "benchmark", "get_lock", "release_lock", "master_pos_wait", "nextval",
                             "last_insert_id", "sys_exec"})
        EXPECT_FALSE(MariaDbStatementCheck::listedFunctions().contains(QString::fromLatin1(name))) << name;
    // Words that can stand before an opening parenthesis without calling a function, as in x IN
    // (1, 2) or DECIMAL(10,2).
    for (const char* word : {"in", "exists", "over", "columns", "decimal", "char"})
        EXPECT_TRUE(MariaDbStatementCheck::listedKeywords().contains(QString::fromLatin1(word))) << word;
    // trigcond is something MariaDB prints when it explains a statement, so it belongs with the
    // printouts alone and must not pass as a keyword of a source statement.
    EXPECT_FALSE(MariaDbStatementCheck::listedKeywords().contains(QStringLiteral("trigcond")));
    EXPECT_TRUE(MariaDbStatementCheck::notePrintouts().contains(QStringLiteral("trigcond")));
}

TEST(FunctionAllowList, SettingsAreSplitAtCommasOutsideParenthesesAndQuotes)
{
    struct Case {
        const char* value;
        QStringList entries;
    };
    // Entries lose the blanks around them but keep inner blanks and quotes, and blank entries
    // vanish. In "public.f(integer, text),public.g" only the second comma splits. In x."a(b" the
    // parenthesis is quoted and must not count as open, or the comma after it would not split and
    // y.z would stick to that entry.
    const Case cases[] = {
        {"", {}},
        {"  ,  , ", {}},
        {"public.crosstab", {QStringLiteral("public.crosstab")}},
        {" public.crosstab , lumetra.f ", {QStringLiteral("public.crosstab"), QStringLiteral("lumetra.f")}},
        {"public.f(integer, text),public.g", {QStringLiteral("public.f(integer, text)"), QStringLiteral("public.g")}},
        {"\"my,schema\".f, x.\"a(b\", y.z", {QStringLiteral("\"my,schema\".f"), QStringLiteral("x.\"a(b\""), QStringLiteral("y.z")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AllowList::splitEntries(QString::fromUtf8(c.value)), c.entries);
    }
}

TEST(FunctionAllowList, EachDatabaseKindHasItsOwnKeyInTheProgramFoldersSettings)
{
    const QString path = ProgramFolder::filePath(QLatin1String(ProgramFolder::SettingsFile));
    // Asked before the first write, since afterwards the file is there in either case; the answer
    // decides how the test cleans up.
    const bool existed = QFile::exists(path);
    const IniFile ini(path);
    const QString section = QLatin1String(ProgramFolder::SettingsSection);
    // The order matters: the restoring at the end takes these by index, 0 and 1 for the functions
    // of PostgreSQL and MariaDB, 2 for the relations.
    const QString before[] = {ini.read(section, QStringLiteral("PostgreSQL Allowed Functions")),
                              ini.read(section, QStringLiteral("MariaDB Allowed Functions")),
                              ini.read(section, QStringLiteral("PostgreSQL Allowed Relations"))};
    ASSERT_TRUE(ini.write(section, QStringLiteral("PostgreSQL Allowed Functions"), QStringLiteral("public.crosstab, public.f(int, text)")));
    ASSERT_TRUE(ini.write(section, QStringLiteral("MariaDB Allowed Functions"), QStringLiteral("vendas.taxa")));
    ASSERT_TRUE(ini.write(section, QStringLiteral("PostgreSQL Allowed Relations"), QStringLiteral("pg_catalog.pg_statistic")));

    // The value has two commas but gives two entries, since the one inside f(int, text) does not
    // split.
    EXPECT_EQ(AllowList::userFunctions(sqlOf(Dialect::PostgreSQL)),
              (QStringList{QStringLiteral("public.crosstab"), QStringLiteral("public.f(int, text)")}));
    EXPECT_EQ(AllowList::userFunctions(sqlOf(Dialect::MariaDB)), QStringList{QStringLiteral("vendas.taxa")});
    // The other kinds' keys are filled at this point, so an empty answer shows that nothing falls
    // back to them.
    EXPECT_TRUE(AllowList::userFunctions(sqlOf(Dialect::SQLite)).isEmpty());
    EXPECT_TRUE(AllowList::userFunctions(sqlOf(Dialect::SqlServer)).isEmpty());
    EXPECT_EQ(AllowList::userRelations(sqlOf(Dialect::PostgreSQL)), QStringList{QStringLiteral("pg_catalog.pg_statistic")});
    EXPECT_TRUE(AllowList::userRelations(sqlOf(Dialect::SQLite)).isEmpty());

    // A failed EXPECT does not end the test, so the settings are put back after one too.
    if (existed) {
        ini.write(section, QStringLiteral("PostgreSQL Allowed Functions"), before[0]);
        ini.write(section, QStringLiteral("MariaDB Allowed Functions"), before[1]);
        ini.write(section, QStringLiteral("PostgreSQL Allowed Relations"), before[2]);
    } else {
        QFile::remove(path);
    }
}

// Pieces of trees as the server writes them (debug_print_rewritten), and what each calls.
TEST(PgTreeReading, EveryFieldThatNamesAFunctionOrAnOperatorIsRead)
{
    // The commands are a list, so their order and repeats count; functions and operators are sets
    // of object numbers, where a second use adds nothing.
    struct Case {
        const char* name;
        const char* tree;
        QList<int> commands;
        QSet<quint32> functions;
        QSet<quint32> operators;
    };
    const Case cases[] = {
        {"a query and a call", "({QUERY :commandType 1 :querySource 0 {FUNCEXPR :funcid 1067 :funcresulttype 23 :funcretset true}",
         {1}, {1067}, {}},
        {"an operator with its function", "{OPEXPR :opno 551 :opfuncid 177 :opresulttype 23 :opretset false}", {}, {177}, {551}},
        {"an operator whose function is not filled in", "{OPEXPR :opno 551 :opfuncid 0 :opresulttype 23}", {}, {}, {551}},
        {"an array comparison", "{SCALARARRAYOPEXPR :opno 96 :opfuncid 65 :hashfuncid 0 :negfuncid 0 :useOr true}", {}, {65}, {96}},
        {"aggregate and window", "{AGGREF :aggfnoid 2147 :aggtype 20} {WINDOWFUNC :winfnoid 3100 :wintype 20}", {}, {2147, 3100}, {}},
        {"sorting and grouping", "{SORTGROUPCLAUSE :tleSortGroupRef 1 :eqop 96 :sortop 97 :nulls_first false :hashable true}", {},
         {}, {96, 97}},
        {"a row comparison", "{ROWCOMPAREEXPR :rctype 1 :opnos (o 97 521) :opfamilies (o 1976 1976) :inputcollids (o 0 0)}", {}, {},
         {97, 521}},
        {"window frame offsets", "{WINDOWCLAUSE :frameOptions 3091 :startInRangeFunc 4128 :endInRangeFunc 0 :inRangeColl 0}", {},
         {4128}, {}},
        {"a sampling method", "{TABLESAMPLECLAUSE :tsmhandler 3313 :args ({CONST :consttype 700})}", {}, {3313}, {}},
        {"a cycle mark", "{CTECYCLECLAUSE :cycle_mark_type 16 :cycle_mark_collation 0 :cycle_mark_neop 85}", {}, {}, {85}},
        {"names of fields in an escaped text are no fields",
         "{ALIAS :aliasname a\\ :funcid\\ 2622 :colnames (\"x\\ :opno\\ 1\")}", {}, {}, {}},
        {"every query of a tree", "({QUERY :commandType 1} {QUERY :commandType 3})", {1, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PgStatementCheck::Reading r = PgStatementCheck::read(QByteArray(c.tree));
        // Equality, not containment: a number read from the wrong field fails just as a missed one
        // does.
        EXPECT_EQ(r.commands, c.commands);
        EXPECT_EQ(r.functions, c.functions);
        EXPECT_EQ(r.operators, c.operators);
    }
}

// The relations a tree reads (a view's own entry and those of its expansion alike) and whether a query of it locks
// rows: a list of row marks is empty ("<>") in every query that takes none.
TEST(PgTreeReading, RelationsAndRowLocksAreRead)
{
    struct Case {
        const char* name;
        const char* tree;
        QSet<quint32> relations;
        bool locks;
    };
    // In the second tree the view's own :relid 12000 comes after its nested subquery and must
    // still be read beside 1260 and 2964. In the third the outer query's empty row marks come
    // first, and the inner query's list alone makes the whole tree lock.
    const Case cases[] = {
        {"a table", "{QUERY :commandType 1 :rtable ({RANGETBLENTRY :alias <> :rtekind 0 :relid 1260 :relkind r}) :rowMarks <>}",
         {1260}, false},
        {"a view and its expansion",
         "{RANGETBLENTRY :rtekind 1 :subquery {QUERY :commandType 1 :rtable ({RANGETBLENTRY :rtekind 0 :relid 1260} "
         "{RANGETBLENTRY :rtekind 0 :relid 2964}) :rowMarks <>} :relid 12000 :relkind v}",
         {1260, 2964, 12000}, false},
        {"a subquery's row lock",
         "{QUERY :commandType 1 :rowMarks <> :rtable ({RANGETBLENTRY :subquery {QUERY :commandType 1 :rowMarks "
         "({ROWMARKCLAUSE :rti 1 :strength 1 :waitPolicy 0 :pushedDown false})}})}",
         {}, true},
        {"names in an escaped text are no fields", "{ALIAS :aliasname a\\ :relid\\ 1260 :colnames (\"\\:rowMarks\\ \\(\")}", {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PgStatementCheck::Reading r = PgStatementCheck::read(QByteArray(c.tree));
        EXPECT_EQ(r.relations, c.relations);
        EXPECT_EQ(r.locks, c.locks);
    }
}

TEST(FunctionAllowList, TheRelationListHoldsDescriptionsOfObjectsAndNoSecrets)
{
    const QStringList& relations = PgStatementCheck::listedRelations();
    for (const char* name : {"pg_catalog.pg_class", "pg_catalog.pg_type", "pg_catalog.pg_namespace", "pg_catalog.pg_tables",
                             "information_schema.columns"})
        EXPECT_TRUE(relations.contains(QString::fromLatin1(name))) << name;
    // Holds the built-in list to the server's two own schemas: a bare name or a relation in
    // "public" fails, and such relations can only come from the setting.
    for (const QString& r : relations)
        EXPECT_TRUE(r.startsWith(QLatin1String("pg_catalog.")) || r.startsWith(QLatin1String("information_schema."))) << r.toStdString();
    EXPECT_EQ(QSet<QString>(relations.begin(), relations.end()).size(), relations.size()) << "a relation is listed twice";
}

} // namespace

/*
 * Decides from a statement's tokens whether it may serve as a data source, looking at single words
 * and their neighbours without building a syntax tree. Working on tokens means that a word or a
 * ";" inside a text or a comment does not count, except in the one search of the raw text that
 * ends check. A refusal is an exception with its reason, and a plain return means acceptance. The
 * entry points keep no state between calls and tokenize the statement anew. checkNestable refuses
 * even a final ";", so a statement that may end in one has to go through withoutTrailingSemicolons
 * first.
 */
#include "platform/oledb/StatementScanner.h"

#include "platform/oledb/OleDbError.h"
#include "platform/oledb/SqlTokenizer.h"

#include <QRegularExpression>
#include <QSet>

namespace platform::oledb {

namespace {

using Dialect = ProviderPlan::Dialect;
using Kind = SqlToken::Kind;

// Uses the same error code as the tokenizer does for an unclosed quote, so only the message tells
// the cases apart.
[[noreturn]] void refuse(const QString& reason)
{
    throw OleDbError(OleDbError::ErrorsInCommand, reason);
}

// Entries must be in lower case: matches compares them exactly, and deniedFunction lowers the name
// before it asks.
struct DenyList {
    QStringList exact;
    QStringList prefixes;

    // A prefix covers a family of names: "lo_" catches lo_import and lo_export, while lowrite
    // lacks the underscore and needs its exact entry.
    bool matches(const QString& lower) const
    {
        if (exact.contains(lower))
            return true;
        for (const QString& p : prefixes)
            if (lower.startsWith(p))
                return true;
        return false;
    }
};

const DenyList& denyListOf(Dialect dialect)
{
    // Large objects and server files, other databases (dblink), locks and sleeps that hold the
    // server, settings that undo the read-only session, other sessions, and the XML helpers that
    // run a query given as text.
    static const DenyList postgres{
        {QStringLiteral("lowrite"), QStringLiteral("loread"), QStringLiteral("set_config"),
         QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_stat_file"),
         QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile"), QStringLiteral("pg_notify"),
         QStringLiteral("pg_logical_emit_message"), QStringLiteral("pg_switch_wal"), QStringLiteral("pg_promote"),
         QStringLiteral("pg_drop_replication_slot"), QStringLiteral("pg_import_system_collations"),
         QStringLiteral("pg_logdir_ls"), QStringLiteral("pg_current_logfile")},
        {QStringLiteral("lo_"), QStringLiteral("dblink"), QStringLiteral("pg_read"), QStringLiteral("pg_ls_"),
         QStringLiteral("pg_advisory"), QStringLiteral("pg_try_advisory"), QStringLiteral("pg_sleep"),
         QStringLiteral("pg_file_"), QStringLiteral("pg_create_"), QStringLiteral("query_to_xml"),
         QStringLiteral("cursor_to_xml"), QStringLiteral("pg_replication_origin")}};
    // With no prefixes here, only the whole name counts: sleep is refused, sleep_log is not.
    static const DenyList mariadb{
        {QStringLiteral("load_file"), QStringLiteral("sleep"), QStringLiteral("benchmark"), QStringLiteral("get_lock"),
         QStringLiteral("release_lock"), QStringLiteral("release_all_locks"), QStringLiteral("master_pos_wait"),
         QStringLiteral("master_gtid_wait"), QStringLiteral("sys_exec"), QStringLiteral("sys_eval")},
        {}};
    static const DenyList sqlite{{QStringLiteral("load_extension"), QStringLiteral("fts3_tokenizer")}, {}};
    static const DenyList sqlServer{
        {QStringLiteral("openrowset"), QStringLiteral("opendatasource"), QStringLiteral("openquery"),
         QStringLiteral("openxml")},
        {QStringLiteral("xp_")}};
    // Dialects without a list refuse nothing through it; load_extension is still refused by
    // deniedFunction.
    static const DenyList none;
    switch (dialect) {
    case Dialect::PostgreSQL: return postgres;
    case Dialect::MariaDB: return mariadb;
    case Dialect::SQLite: return sqlite;
    case Dialect::SqlServer: return sqlServer;
    default: return none;
    }
}

// SQL Server runs a batch of statements that need no ";" between them: a word that can only begin
// a statement starts a second one there.
bool beginsTransactSqlStatement(const SqlToken& t)
{
    static const QSet<QString> words = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("EXEC"), QStringLiteral("EXECUTE"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"),
        QStringLiteral("BEGIN"), QStringLiteral("SAVE"), QStringLiteral("CREATE"), QStringLiteral("DROP"),
        QStringLiteral("ALTER"), QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"),
        QStringLiteral("DENY"), QStringLiteral("DECLARE"), QStringLiteral("SET"), QStringLiteral("USE"),
        QStringLiteral("BACKUP"), QStringLiteral("RESTORE"), QStringLiteral("DBCC"), QStringLiteral("KILL"),
        QStringLiteral("SHUTDOWN"), QStringLiteral("RECONFIGURE"), QStringLiteral("WAITFOR"), QStringLiteral("BULK"),
        QStringLiteral("CHECKPOINT"), QStringLiteral("PRINT"), QStringLiteral("RAISERROR"), QStringLiteral("THROW")};
    // Only bare words count, so a column written as [UPDATE] does not start a statement.
    return t.kind == Kind::Word && words.contains(t.text.toUpper());
}

// Final semicolons are dropped first, so "SELECT 1;;" passes and "SELECT 1; SELECT 2" is refused.
// A text of nothing but ";" gives an empty list, which check refuses for lack of a first word.
QList<SqlToken> statementTokens(const QString& statement, Dialect dialect)
{
    QList<SqlToken> tokens = SqlTokenizer::tokenize(statement, dialect);
    while (!tokens.isEmpty() && tokens.last().is(QLatin1Char(';')))
        tokens.removeLast();
    for (const SqlToken& t : tokens)
        if (t.is(QLatin1Char(';')))
            refuse(QStringLiteral("Only one statement may run at a time; the text holds several."));
    return tokens;
}

} // namespace

// Expects the bare name, without quotes or schema, in any case.
bool StatementScanner::deniedFunction(const QString& name, ProviderPlan::Dialect dialect)
{
    const QString lower = name.toLower();
    // Loading code is refused whatever the dialect claims to be.
    return lower == QLatin1String("load_extension") || denyListOf(dialect).matches(lower);
}

void StatementScanner::check(const QString& statement, ProviderPlan::Dialect dialect)
{
    const QList<SqlToken> tokens = statementTokens(statement, dialect);
    // Opening parentheses are skipped so that "((SELECT 1))" is judged by its SELECT.
    qsizetype first = 0;
    while (first < tokens.size() && tokens[first].is(QLatin1Char('(')))
        ++first;
    // Stays empty when there are no tokens or the first one is not a bare word; the message then
    // shows the first 20 characters of the statement instead.
    const QString word = first < tokens.size() && tokens[first].kind == Kind::Word ? tokens[first].text.toUpper() : QString();
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") && word != QLatin1String("VALUES")
        && word != QLatin1String("TABLE"))
        refuse(QStringLiteral("Only queries can serve as a source; the statement begins with \"%1\".")
                   .arg(word.isEmpty() ? statement.trimmed().left(20) : word));

    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        const bool call = i + 1 < tokens.size() && tokens[i + 1].is(QLatin1Char('('));
        if ((t.kind == Kind::Word || t.kind == Kind::QuotedName) && call && deniedFunction(t.text, dialect))
            refuse(QStringLiteral("The function \"%1\" may not be used in the statement of a data source.").arg(t.text));
        // Tested at every position, since "SELECT 1 DROP TABLE t" holds two statements with no ";"
        // between them.
        if (dialect == Dialect::SqlServer && beginsTransactSqlStatement(t))
            refuse(QStringLiteral("Only one statement may run at a time; \"%1\" begins another.").arg(t.text));
        // The bare word is refused wherever it stands, even as a column name; quoted as "copy" it
        // passes.
        if (dialect == Dialect::PostgreSQL && t.isWord(QLatin1String("COPY")))
            refuse(QStringLiteral("A statement of a data source may not copy data to or from files."));
        // The two words must be neighbours as tokens, so a line break or a comment between them
        // changes nothing.
        if (dialect == Dialect::MariaDB && t.isWord(QLatin1String("INTO")) && i + 1 < tokens.size()
            && (tokens[i + 1].isWord(QLatin1String("OUTFILE")) || tokens[i + 1].isWord(QLatin1String("DUMPFILE"))))
            refuse(QStringLiteral("A statement of a data source may not write files."));
    }
    // Some SQLite drivers leave extension loading on, and a function name can reach it in many
    // spellings: the raw text is searched.
    static const QRegularExpression loadsCode(QStringLiteral("load_extension"), QRegularExpression::CaseInsensitiveOption);
    // Applies to every dialect and also hits the name inside a text or a comment: "SELECT
    // 'load_extension'" is refused.
    if (loadsCode.match(statement).hasMatch())
        refuse(QStringLiteral("A statement of a data source may not load code."));
}

QString StatementScanner::withoutTrailingSemicolons(const QString& statement, ProviderPlan::Dialect dialect)
{
    const QList<SqlToken> tokens = SqlTokenizer::tokenize(statement, dialect);
    // Ends as the index of the first ";" of the closing run, or as the token count when there is
    // none.
    qsizetype last = tokens.size();
    while (last > 0 && tokens[last - 1].is(QLatin1Char(';')))
        --last;
    // For "SELECT 1 ; ; -- x" the first of the two ";" is at position 9, so the result is "SELECT
    // 1 " and the comment goes too. Without a final ";" the text comes back unchanged, and
    // tokens[last], which would be out of range, is not read.
    return last == tokens.size() ? statement : statement.left(tokens[last].position);
}

void StatementScanner::checkNestable(const QString& statement, ProviderPlan::Dialect dialect)
{
    const QList<SqlToken> tokens = SqlTokenizer::tokenize(statement, dialect);
    int depth = 0;
    for (const SqlToken& t : tokens) {
        if (t.is(QLatin1Char(';')))
            refuse(QStringLiteral("Invalid statement: it holds a \";\"."));
        if (t.is(QLatin1Char('(')))
            ++depth;
        // Stopping at the first negative depth matters: "SELECT 1) UNION (SELECT 2" balances in
        // total, but its \")\" would close the parenthesis the caller puts around the statement.
        if (t.is(QLatin1Char(')')) && --depth < 0)
            refuse(QStringLiteral("Invalid statement: a \")\" has no \"(\"."));
    }
    // Only a positive rest can get here, and it would swallow the caller's closing parenthesis.
    if (depth != 0)
        refuse(QStringLiteral("Invalid statement: a \"(\" is not closed."));
}

} // namespace platform::oledb

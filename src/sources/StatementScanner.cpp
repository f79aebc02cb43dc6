/*
 * Reads a source statement as the tokens of its dialect and throws OleDbError for what a data
 * source must not run. check() is the main path: it drops ending semicolons, tests the first word,
 * looks for locking clauses, then walks the tokens for harmful calls, words that begin another
 * statement, and file targets. Working on tokens keeps text inside quotes and comments from
 * matching a rule. checkNestable() and checkExpression() test text that is to be put inside a
 * larger query, and share checkBalanced(). No state is kept between calls.
 */
#include "sources/StatementScanner.h"

#include "sources/OleDbError.h"
#include "sources/SqlDialect.h"
#include "sources/SqlTokenizer.h"

#include <QSet>

namespace sources {

namespace {

using Kind = SqlToken::Kind;

[[noreturn]] void refuse(const QString& reason)
{
    throw OleDbError(OleDbError::ErrorsInCommand, reason);
}

// A call of one of the dialect's well-known harmful functions; loading code is one whatever the dialect.
bool isDenied(const QString& name, const SqlDialect& dialect)
{
    // The name is lowered but the dialect's lists are not, so deniedFunctions and deniedPrefixes
    // must hold lower-case entries to match.
    const QString lower = name.toLower();
    if (lower == QLatin1String("load_extension") || dialect.deniedFunctions.contains(lower))
        return true;
    for (const QString& p : dialect.deniedPrefixes)
        if (lower.startsWith(p))
            return true;
    return false;
}

// Only semicolons at the end are dropped: "SELECT 1;;" leaves two tokens, while "SELECT 1; SELECT
// 2" still holds one in the middle and throws. An empty statement, or one of semicolons alone,
// gives an empty list, which check() then refuses as no query.
QList<SqlToken> statementTokens(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    QList<SqlToken> tokens = SqlTokenizer::tokenize(statement, dialect, serverVersion);
    while (!tokens.isEmpty() && tokens.last().is(QLatin1Char(';')))
        tokens.removeLast();
    for (const SqlToken& t : tokens)
        if (t.is(QLatin1Char(';')))
            throw OleDbError::severalStatements();
    return tokens;
}

bool isName(const SqlToken& t) { return t.kind == Kind::Word || t.kind == Kind::QuotedName; }

// Refuses a ";" anywhere and parentheses that do not balance.
void checkBalanced(const QList<SqlToken>& tokens, const QString& what)
{
    // Testing for a depth below zero at each step, and not just the sum at the end, catches ")(":
    // it adds up to 0, but its first ")" would close the parenthesis the text is put into.
    int depth = 0;
    for (const SqlToken& t : tokens) {
        if (t.is(QLatin1Char(';')))
            refuse(QStringLiteral("Invalid %1: it holds a \";\".").arg(what));
        if (t.is(QLatin1Char('(')))
            ++depth;
        if (t.is(QLatin1Char(')')) && --depth < 0)
            refuse(QStringLiteral("Invalid %1: a \")\" has no \"(\".").arg(what));
    }
    if (depth != 0)
        refuse(QStringLiteral("Invalid %1: a \"(\" is not closed.").arg(what));
}

// Running out of tokens counts as no match, so callers may start at any index up to the last
// token.
bool wordsAt(const QList<SqlToken>& tokens, qsizetype i, const QList<QLatin1String>& words)
{
    for (const QLatin1String word : words)
        if (i >= tokens.size() || !tokens[i++].isWord(word))
            return false;
    return true;
}

} // namespace

void StatementScanner::refuseLocking(const QList<SqlToken>& tokens)
{
    // The words of a clause must be neighbouring tokens, so FOR NO KEY UPDATE needs its own entry
    // beside FOR UPDATE. Blanks and comments between them are gone by now and hide nothing; a
    // quoted "update" is a name and does not match.
    static const QList<QList<QLatin1String>> clauses = {
        {QLatin1String("for"), QLatin1String("update")},
        {QLatin1String("for"), QLatin1String("share")},
        {QLatin1String("for"), QLatin1String("no"), QLatin1String("key"), QLatin1String("update")},
        {QLatin1String("for"), QLatin1String("key"), QLatin1String("share")},
        {QLatin1String("lock"), QLatin1String("in"), QLatin1String("share"), QLatin1String("mode")},
    };
    for (qsizetype i = 0; i < tokens.size(); ++i)
        for (const QList<QLatin1String>& clause : clauses)
            if (wordsAt(tokens, i, clause))
                throw OleDbError::locksRows();
}

void StatementScanner::check(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    const QList<SqlToken> tokens = statementTokens(statement, dialect, serverVersion);
    // A query may open with parentheses, as in "(SELECT 1) UNION (SELECT 2)", so the first word is
    // looked for behind them.
    qsizetype first = 0;
    while (first < tokens.size() && tokens[first].is(QLatin1Char('(')))
        ++first;
    // Stays empty when there is no token left or it is not a bare word; the message then quotes
    // the first 20 characters of the statement instead.
    const QString word = first < tokens.size() && tokens[first].kind == Kind::Word ? tokens[first].text.toUpper() : QString();
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") && word != QLatin1String("VALUES")
        && word != QLatin1String("TABLE"))
        throw OleDbError(OleDbError::NotAQuery,
                         QStringLiteral("Only queries can serve as a source; the statement begins with \"%1\".")
                             .arg(word.isEmpty() ? statement.trimmed().left(20) : word));

    refuseLocking(tokens);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        // Blanks are no tokens, so "f (x)" is a call just as "f(x)" is. For "s.f(x)" the name
        // tested is f, the token right before the parenthesis.
        const bool call = i + 1 < tokens.size() && tokens[i + 1].is(QLatin1Char('('));
        if (isName(t) && call && isDenied(t.text, dialect))
            refuse(QStringLiteral("The function \"%1\" may not be used in the statement of a data source.").arg(t.text));
        // Bare words alone count here, so a column whose name is quoted may be called like a
        // statement. statementWords and fileTargets are compared in upper case.
        if (t.kind == Kind::Word && dialect.statementWords.contains(t.text.toUpper()))
            refuse(QStringLiteral("Only one statement may run at a time; \"%1\" begins another.").arg(t.text));
        if (t.isWord(QLatin1String("INTO")) && i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Word
            && dialect.fileTargets.contains(tokens[i + 1].text.toUpper()))
            refuse(QStringLiteral("A statement of a data source may not write files."));
    }
}

// Any name or keyword right before a "(" is listed, repeats included: "SELECT count(*) FROM t
// WHERE a IN (1)" gives count and in. Callers have to expect such keywords among the names.
QStringList StatementScanner::calledFunctions(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    const QList<SqlToken> tokens = SqlTokenizer::tokenize(statement, dialect, serverVersion);
    QStringList names;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
        if (isName(tokens[i]) && tokens[i + 1].is(QLatin1Char('(')))
            names << tokens[i].text.toLower();
    return names;
}

bool StatementScanner::beginsWithSelection(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Each round skips blanks and then one comment, so any mix of them before the first word is
    // passed over. The line break that ends a "--" comment is taken as a blank in the next round.
    for (;;) {
        while (i < n && text[i].isSpace())
            ++i;
        if (text.mid(i, 2) == QLatin1String("--")) {
            while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            break;
        }
    }
    // Stopping at the first character that is neither letter nor underscore reads "SELECT*" as
    // SELECT. A text that opens with "(" gives an empty word and so false.
    qsizetype j = i;
    while (j < n && (text[j].isLetter() || text[j] == QLatin1Char('_')))
        ++j;
    const QString word = text.mid(i, j - i).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

void StatementScanner::checkNestable(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    // Takes the raw tokens, not statementTokens(), so that an ending ";" is refused too: within
    // parentheses it would cut the outer query short.
    checkBalanced(SqlTokenizer::tokenize(statement, dialect, serverVersion), QStringLiteral("statement"));
}

void StatementScanner::checkExpression(const QString& expression, const SqlDialect& dialect, int serverVersion)
{
    const QString what = QStringLiteral("expression \"%1\"").arg(expression);
    const QList<SqlToken> tokens = SqlTokenizer::tokenize(expression, dialect, serverVersion);
    if (tokens.isEmpty())
        refuse(QStringLiteral("Invalid expression: a field has no name."));
    checkBalanced(tokens, what);
    // Between tokens only blanks: a comment would swallow what the query puts after the expression.
    qsizetype end = 0;
    for (const SqlToken& t : tokens) {
        if (!expression.mid(end, t.position - end).trimmed().isEmpty())
            refuse(QStringLiteral("Invalid %1: it holds a comment.").arg(what));
        end = t.position + t.length;
    }
    // The same test for what follows the last token, as in "a -- x".
    if (!expression.mid(end).trimmed().isEmpty())
        refuse(QStringLiteral("Invalid %1: it holds a comment.").arg(what));
    // The parentheses are known to balance here, so depth 0 means outside all of them:
    // "coalesce(a, b)" passes, "a, b" would become two items.
    int depth = 0;
    for (const SqlToken& t : tokens) {
        depth += t.is(QLatin1Char('(')) ? 1 : t.is(QLatin1Char(')')) ? -1 : 0;
        if (depth == 0 && t.is(QLatin1Char(',')))
            refuse(QStringLiteral("Invalid %1: it holds a \",\" outside parentheses.").arg(what));
    }
}

QString StatementScanner::withoutEndingSemicolons(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    QList<SqlToken> tokens;
    try {
        tokens = SqlTokenizer::tokenize(statement, dialect, serverVersion);
    } catch (const OleDbError&) {
        return statement;
    }
    const auto isEnd = [](const SqlToken& t) { return t.is(QLatin1Char(';')); };
    qsizetype first = 0;
    // For ";SELECT 1;;" first becomes 1 and last 3, so tokens 0, 3 and 4 are removed and "SELECT
    // 1" remains. With semicolons alone first reaches the end, the second loop does not run, and
    // all of them go.
    while (first < tokens.size() && isEnd(tokens[first]))
        ++first;
    qsizetype last = tokens.size();
    while (last > first && isEnd(tokens[last - 1]))
        --last;
    QString text = statement;
    // From the end, so that each position still holds.
    for (qsizetype i = tokens.size() - 1; i >= 0; --i)
        if (i < first || i >= last)
            text.remove(tokens[i].position, tokens[i].length);
    return text;
}

} // namespace sources

#include "platform/oledb/StatementScanner.h"

#include "platform/oledb/OleDbError.h"

#include <QRegularExpression>

namespace platform::oledb {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The tag of a PostgreSQL dollar quote starting at i ("$$" or "$tag$"), or an empty text.
QString dollarTag(const QString& s, qsizetype i)
{
    if (s[i] != QLatin1Char('$') || (i > 0 && isWordChar(s[i - 1])))
        return QString();
    qsizetype j = i + 1;
    while (j < s.size() && isWordChar(s[j]) && !s[j].isDigit())
        ++j;
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return s.mid(i, j - i + 1);
    return QString();
}

} // namespace

QString StatementScanner::skeleton(const QString& s, bool backslashEscapes, bool* complete)
{
    QString out = s;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            out[k] = QLatin1Char(' ');
    };
    *complete = true;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('#') && backslashEscapes) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*') && backslashEscapes
                   && (s.mid(i, 3) == QLatin1String("/*!") || s.mid(i, 4) == QLatin1String("/*M!"))) {
            // MariaDB runs the text of /*! ... */ as part of the statement: only the markers go.
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                *complete = false;
                return QString();
            }
            qsizetype body = s.indexOf(QLatin1Char('!'), i) + 1;
            while (body < end && s[body].isDigit())
                ++body;
            blank(i, body);
            blank(end, end + 2);
            i = body;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // Nested comments (PostgreSQL) are closed by counting.
            int depth = 1;
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (s[j] == QLatin1Char('/') && j + 1 < n && s[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (s[j] == QLatin1Char('*') && j + 1 < n && s[j + 1] == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (depth > 0) {
                *complete = false;
                return QString();
            }
            blank(i, j);
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            // E'...' strings of PostgreSQL take backslash escapes too.
            const bool escapes = c == QLatin1Char('\'')
                && (backslashEscapes || (i > 0 && (s[i - 1] == QLatin1Char('E') || s[i - 1] == QLatin1Char('e'))
                                         && (i < 2 || !isWordChar(s[i - 2]))));
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (escapes && s[j] == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            if (!closed) {
                *complete = false;
                return QString();
            }
            blank(i, j);
            i = j;
        } else if (c == QLatin1Char('$') && !dollarTag(s, i).isEmpty()) {
            const QString tag = dollarTag(s, i);
            const qsizetype end = s.indexOf(tag, i + tag.size());
            if (end < 0) {
                *complete = false;
                return QString();
            }
            blank(i, end + tag.size());
            i = end + tag.size();
        } else {
            ++i;
        }
    }
    return out;
}

void StatementScanner::check(const QString& statement, bool backslashEscapes)
{
    bool complete = false;
    QString bare = skeleton(statement, backslashEscapes, &complete);
    if (!complete)
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement has a quote or a comment that is not closed."));
    bare = bare.trimmed();
    while (bare.endsWith(QLatin1Char(';')))
        bare = bare.chopped(1).trimmed();
    if (bare.contains(QLatin1Char(';')))
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("Only one statement may run at a time; the text holds several."));
    static const QRegularExpression firstWord(QStringLiteral("^[\\s(]*([A-Za-z]+)"));
    const QString word = firstWord.match(bare).captured(1).toUpper();
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") && word != QLatin1String("VALUES")
        && word != QLatin1String("TABLE"))
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("Only queries can serve as a source; the statement begins with \"%1\".")
                             .arg(word.isEmpty() ? bare.left(20) : word));
    // Some SQLite drivers leave extension loading on; a statement must never load code. The raw
    // text is searched, since SQLite also takes a quoted function name.
    static const QRegularExpression loadsCode(QStringLiteral("load_extension"), QRegularExpression::CaseInsensitiveOption);
    if (loadsCode.match(statement).hasMatch())
        throw OleDbError(OleDbError::ErrorsInCommand, QStringLiteral("A statement of a data source may not load code."));
    static const QRegularExpression intoFile(QStringLiteral("\\bINTO\\s+(OUTFILE|DUMPFILE)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (intoFile.match(bare).hasMatch())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("A statement of a data source may not write files."));
}

} // namespace platform::oledb

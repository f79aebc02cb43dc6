/*
 * Turns an SQL statement into tokens in one pass from left to right, with the differences between
 * databases held as flags chosen once per scan. The main loop looks at the character at m_i and
 * hands over to one helper, which must leave m_i just past what it read. Some decisions also look
 * back: at the last token to recognise E'...', at the character before a "$" to recognise a dollar
 * quote. An unclosed quote or comment throws, so a caller gets the whole list or nothing.
 */
#include "platform/oledb/SqlTokenizer.h"

#include "platform/oledb/OleDbError.h"

namespace platform::oledb {

namespace {

using Dialect = ProviderPlan::Dialect;

// The starting values are the rules of each dialect that has no case of its own in rulesOf, so a
// new flag must default to what those dialects need.
struct Rules {
    bool doubleQuoteIsName = true;   // "..." names; otherwise a text (MariaDB)
    bool backtickNames = true;
    bool bracketNames = true;
    bool bracketDoubling = false;    // "]]" inside [...] stands for "]" (SQL Server only)
    bool backslashEscapes = false;   // inside '...' and "..." texts
    bool escapeStrings = false;      // E'...' takes backslash escapes (PostgreSQL)
    bool dollarQuotes = false;
    bool nestedComments = false;
    bool hashComments = false;
    bool dashNeedsBlank = false;     // "--" starts a comment only before a blank (MariaDB)
    bool executableComments = false; // /*! ... */ and /*M! ... */ run as code (MariaDB)
    bool dollarInNames = false;
};

Rules rulesOf(Dialect dialect)
{
    Rules r;
    switch (dialect) {
    case Dialect::PostgreSQL:
        r.backtickNames = false;
        r.bracketNames = false;
        r.escapeStrings = true;
        r.dollarQuotes = true;
        r.nestedComments = true;
        r.dollarInNames = true;
        break;
    case Dialect::MariaDB:
        r.doubleQuoteIsName = false;
        r.bracketNames = false;
        r.backslashEscapes = true;
        r.hashComments = true;
        r.dashNeedsBlank = true;
        r.executableComments = true;
        r.dollarInNames = true;
        break;
    case Dialect::SqlServer:
        r.backtickNames = false;
        r.bracketDoubling = true;
        r.nestedComments = true;
        break;
    default:
        break;
    }
    return r;
}

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

// Being noreturn matters to the callers: quoted, for one, reads m_s[j] right after the range check
// that calls this.
[[noreturn]] void notClosed()
{
    throw OleDbError(OleDbError::ErrorsInCommand, QStringLiteral("The statement has a quote or a comment that is not closed."));
}

class Scanner {
public:
    Scanner(const QString& s, Dialect dialect)
        : m_s(s)
        , m_n(s.size())
        , m_rules(rulesOf(dialect))
    {
    }

    QList<SqlToken> run()
    {
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            if (c.isSpace()) {
                ++m_i;
            } else if (startsComment()) {
                // Comments must be tried before symbols, or "--" would come out as two minus
                // signs.
                skipComment();
            } else if (m_inExecutable && at(m_i, "*/")) {
                m_inExecutable = false;
                m_i += 2;
            } else if (c == QLatin1Char('\'')) {
                // An E prefix has already been read as a word by now, so it is looked for among
                // the tokens and not in the text ahead.
                const bool escapes = m_rules.backslashEscapes || (m_rules.escapeStrings && escapePrefix());
                quoted(QLatin1Char('\''), QLatin1Char('\''), SqlToken::Kind::String, escapes);
            } else if (c == QLatin1Char('"')) {
                if (m_rules.doubleQuoteIsName)
                    quoted(c, c, SqlToken::Kind::QuotedName, false);
                else
                    quoted(c, c, SqlToken::Kind::String, m_rules.backslashEscapes);
            } else if (c == QLatin1Char('`') && m_rules.backtickNames) {
                quoted(c, c, SqlToken::Kind::QuotedName, false);
            } else if (c == QLatin1Char('[') && m_rules.bracketNames) {
                quoted(c, QLatin1Char(']'), SqlToken::Kind::QuotedName, false);
            } else if (c == QLatin1Char('$') && m_rules.dollarQuotes && !dollarTag().isEmpty()) {
                dollarQuoted();
            } else if (isNameStart(c)) {
                word();
            } else if (c.isDigit()) {
                number();
            } else {
                // Operators are not joined: "<=" gives "<" and "=", and PostgreSQL's "$1" gives
                // "$" and the number 1.
                m_tokens.append(SqlToken{SqlToken::Kind::Symbol, QString(c), m_i});
                ++m_i;
            }
        }
        if (m_inExecutable)
            notClosed();
        return m_tokens;
    }

private:
    // Checks the range for each character, so callers may ask at or past the end of the text and
    // get false.
    bool at(qsizetype i, const char* text) const
    {
        for (qsizetype k = 0; text[k]; ++k)
            if (i + k >= m_n || m_s[i + k] != QLatin1Char(text[k]))
                return false;
        return true;
    }

    bool startsComment() const
    {
        if (at(m_i, "--")) {
            if (!m_rules.dashNeedsBlank)
                return true;
            // In MariaDB "5--1" is therefore 5, "-", "-", 1, while "-- x" and a "--" that ends the
            // text are comments.
            return m_i + 2 >= m_n || m_s[m_i + 2].isSpace() || m_s[m_i + 2].unicode() < 0x20;
        }
        if (m_rules.hashComments && m_s[m_i] == QLatin1Char('#'))
            return true;
        return at(m_i, "/*");
    }

    void skipComment()
    {
        // Of the openings startsComment accepts, only the block comment begins with "/"; the
        // others run to the line feed or to the end of the text.
        if (m_s[m_i] != QLatin1Char('/')) {
            const qsizetype end = m_s.indexOf(QLatin1Char('\n'), m_i);
            m_i = end < 0 ? m_n : end + 1;
            return;
        }
        if (m_rules.executableComments && (at(m_i, "/*!") || at(m_i, "/*M!"))) {
            // The server runs this text as part of the statement: only the markers and the
            // version number after them go.
            if (m_inExecutable)
                notClosed();  // the server does not nest them either; refuse what it would misread
            m_i = m_s.indexOf(QLatin1Char('!'), m_i) + 1;
            while (m_i < m_n && m_s[m_i].isDigit())
                ++m_i;
            m_inExecutable = true;
            return;
        }
        if (m_inExecutable)
            notClosed();  // how the server ends a comment inside one that runs is not worth guessing
        int depth = 1;
        qsizetype j = m_i + 2;
        while (j < m_n && depth > 0) {
            if (m_rules.nestedComments && at(j, "/*")) {
                ++depth;
                j += 2;
            } else if (at(j, "*/")) {
                --depth;
                j += 2;
            } else {
                ++j;
            }
        }
        if (depth > 0)
            notClosed();
        m_i = j;
    }

    // E'...' (also e'...'): the E stands alone, not as the end of a longer name.
    bool escapePrefix() const
    {
        if (m_tokens.isEmpty())
            return false;
        const SqlToken& last = m_tokens.last();
        // The position test demands that nothing lies between the E and the quote: in "E 'x'" the
        // word ends at 1 but the quote is at 2, so it is no prefix.
        return last.kind == SqlToken::Kind::Word && last.position + last.text.size() == m_i
            && last.text.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0;
    }

    // Reads from the opening quote at m_i to its closing one. The decoded content in inner serves
    // names only; a text keeps its quotes and escapes as written.
    void quoted(QChar open, QChar close, SqlToken::Kind kind, bool escapes)
    {
        const qsizetype start = m_i;
        QString inner;
        qsizetype j = m_i + 1;
        for (;;) {
            if (j >= m_n)
                notClosed();
            const QChar c = m_s[j];
            // The character after a backslash is taken unseen, so the middle quote of 'a\'b' does
            // not close the text. A backslash at the very end moves j past the text, and the check
            // at the top of the loop throws.
            if (escapes && c == QLatin1Char('\\')) {
                if (j + 1 < m_n)
                    inner += m_s[j + 1];
                j += 2;
                continue;
            }
            if (c == close) {
                // A doubled closing quote stands for one: "a""b" names a"b. For brackets this
                // holds only with bracketDoubling, where [a]]b] names a]b; otherwise the first "]"
                // ends the name.
                if (j + 1 < m_n && m_s[j + 1] == close && (open != QLatin1Char('[') || m_rules.bracketDoubling)) {
                    inner += close;
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            inner += c;
            ++j;
        }
        // Must come before the append and before m_i moves, because escapePrefix compares the last
        // token with m_i.
        if (kind == SqlToken::Kind::String && escapePrefix())
            m_tokens.removeLast();  // the E belongs to the text
        m_tokens.append(SqlToken{kind, kind == SqlToken::Kind::QuotedName ? inner : m_s.mid(start, j - start), start});
        m_i = j;
    }

    // The tag of a dollar quote at the current place ("$$" or "$tag$"), or an empty text. A "$"
    // inside a name, or one followed by digits ($1), starts none.
    QString dollarTag() const
    {
        if (m_i > 0 && (isNameStart(m_s[m_i - 1]) || m_s[m_i - 1].isDigit() || m_s[m_i - 1] == QLatin1Char('$')))
            return QString();
        qsizetype j = m_i + 1;
        if (j < m_n && m_s[j].isDigit())
            return QString();
        while (j < m_n && (isNameStart(m_s[j]) || m_s[j].isDigit()))
            ++j;
        // For "$$" the loop above takes nothing and the tag is those two characters; "$a b$" stops
        // at the blank and is no tag.
        if (j < m_n && m_s[j] == QLatin1Char('$'))
            return m_s.mid(m_i, j - m_i + 1);
        return QString();
    }

    // Call only where dollarTag is not empty, since an empty tag would be found at once. Only the
    // same tag closes the text, so "$a$ x $b$ y $a$" is one token.
    void dollarQuoted()
    {
        const QString tag = dollarTag();
        const qsizetype end = m_s.indexOf(tag, m_i + tag.size());
        if (end < 0)
            notClosed();
        m_tokens.append(SqlToken{SqlToken::Kind::String, m_s.mid(m_i, end + tag.size() - m_i), m_i});
        m_i = end + tag.size();
    }

    bool nameChar(QChar c) const
    {
        return isNameStart(c) || c.isDigit() || (m_rules.dollarInNames && c == QLatin1Char('$'));
    }

    // The caller has seen a name start at m_i, so at least one character is taken and the scan
    // moves on.
    void word()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && nameChar(m_s[m_i]))
            ++m_i;
        m_tokens.append(SqlToken{SqlToken::Kind::Word, m_s.mid(start, m_i - start), start});
    }

    // Takes letters and dots loosely, without checking the form: "1.5e3" and "0xFF" are one token
    // each, but "1e-5" becomes "1e", "-" and "5".
    void number()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && (nameChar(m_s[m_i]) || m_s[m_i] == QLatin1Char('.')))
            ++m_i;
        m_tokens.append(SqlToken{SqlToken::Kind::Number, m_s.mid(start, m_i - start), start});
    }

    // Only a reference: the statement must outlive the scanner, which tokenize ensures by using it
    // within one expression.
    const QString& m_s;
    const qsizetype m_n;
    const Rules m_rules;
    qsizetype m_i = 0;
    bool m_inExecutable = false;
    QList<SqlToken> m_tokens;
};

} // namespace

QList<SqlToken> SqlTokenizer::tokenize(const QString& statement, ProviderPlan::Dialect dialect)
{
    return Scanner(statement, dialect).run();
}

} // namespace platform::oledb

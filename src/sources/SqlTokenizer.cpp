/*
 * Cuts a SQL statement into words, quoted names, texts, numbers and single-character symbols by
 * the rules of a SqlDialect. run() walks the text once from left to right; m_i is the shared
 * place, and each helper starts at what it recognised and leaves m_i just past it. Blanks and
 * comments leave no token. Tokens are appended in the order of the text, which the look back for
 * an E before a quote relies on. An unclosed quote or a bad Unicode escape throws OleDbError, so
 * the caller gets no partial list.
 */
#include "sources/SqlTokenizer.h"

#include "sources/OleDbError.h"
#include "sources/SqlDialect.h"

namespace sources {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

[[noreturn]] void refuse(const QString& why) { throw OleDbError(OleDbError::ErrorsInCommand, why); }

[[noreturn]] void notClosed() { refuse(QStringLiteral("The statement has a quote or a comment that is not closed.")); }

[[noreturn]] void badEscape() { refuse(QStringLiteral("The statement has a Unicode escape that is not valid.")); }

// One pass over one statement: run() is called once, and skippedVersionComment() has its answer
// only after that. The scanner keeps references to the statement and the dialect, so both must
// outlive it.
class Scanner {
public:
    Scanner(const QString& s, const SqlDialect& dialect, int serverVersion)
        : m_s(s)
        , m_n(s.size())
        , m_rules(dialect)
        , m_serverVersion(serverVersion)
    {
    }

    QList<SqlToken> run()
    {
        // The order of the branches decides the reading: comments come before symbols, or "--"
        // would be two minus signs, and U& quotes come before words, or the U would become a name.
        // Each branch moves m_i forward, so the loop ends.
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            if (isBlank(c)) {
                ++m_i;
            } else if (startsComment(m_i)) {
                skipComment();
            } else if (m_inExecutable && at(m_i, "*/")) {
                m_inExecutable = false;
                // A name such as menu& never gets here at its last letter, because word() takes a
                // name whole.
                m_i += 2;
            } else if (m_rules.unicodeEscapes && (c == QLatin1Char('U') || c == QLatin1Char('u')) && at(m_i + 1, "&")
                       && m_i + 2 < m_n && (m_s[m_i + 2] == QLatin1Char('"') || m_s[m_i + 2] == QLatin1Char('\''))) {
                unicodeQuoted();
            } else if (c == QLatin1Char('\'')) {
                // The prefix must be looked up before quoted() runs, as that call replaces the E
                // token.
                const bool escapes = m_rules.backslashEscapes || (m_rules.escapeStrings && escapePrefix());
                quoted(m_i, QLatin1Char('\''), SqlToken::Kind::String, escapes);
            } else if (c == QLatin1Char('"')) {
                if (m_rules.doubleQuoteIsName)
                    quoted(m_i, c, SqlToken::Kind::QuotedName, false);
                else
                    quoted(m_i, c, SqlToken::Kind::String, m_rules.backslashEscapes);
            } else if (c == QLatin1Char('`') && m_rules.backtickNames) {
                quoted(m_i, c, SqlToken::Kind::QuotedName, false);
            } else if (c == QLatin1Char('[') && m_rules.bracketNames) {
                quoted(m_i, QLatin1Char(']'), SqlToken::Kind::QuotedName, false);
            } else if (c == QLatin1Char('$') && m_rules.dollarQuotes && !dollarTag().isEmpty()) {
                dollarQuoted();
            } else if (isNameStart(c)) {
                word();
            } else if (isAsciiDigit(c)) {
                number();
            } else {
                m_tokens.append(SqlToken{SqlToken::Kind::Symbol, QString(c), m_i, 1});
                ++m_i;
            }
        }
        // The text ended inside an executable comment whose content was already read as code.
        if (m_inExecutable)
            notClosed();
        return m_tokens;
    }

    bool skippedVersionComment() const { return m_skippedVersionComment; }

private:
    bool at(qsizetype i, const char* text) const
    {
        // A place past the end is no match, so callers can look ahead without a bounds check of
        // their own.
        for (qsizetype k = 0; text[k]; ++k)
            if (i + k >= m_n || m_s[i + k] != QLatin1Char(text[k]))
                return false;
        return true;
    }

    bool isBlank(QChar c) const
    {
        if (!m_rules.asciiBlanks)
            return c.isSpace();
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('\f') || c == QLatin1Char('\v');
    }

    bool isNameStart(QChar c) const
    {
        if (isAsciiLetter(c) || c == QLatin1Char('_'))
            return true;
        if (c.unicode() < 0x80)
            return false;
        // With asciiBlanks every character above U+007F belongs to a name, even a no-break space
        // (U+00A0); otherwise only letters do.
        return m_rules.asciiBlanks || c.isLetter();
    }

    bool nameChar(QChar c) const
    {
        return isNameStart(c) || isAsciiDigit(c) || (m_rules.dollarInNames && c == QLatin1Char('$'));
    }

    bool startsComment(qsizetype i) const
    {
        if (at(i, "--")) {
            // Where a blank is needed, "5--1" is two minus signs before a 1, while "5-- 1" starts
            // a comment. A "--" at the very end of the text counts as a comment too.
            if (!m_rules.dashNeedsBlank || i + 2 >= m_n)
                return true;
            const ushort next = m_s[i + 2].unicode();
            return next <= 0x20 || next == 0x7f;
        }
        if (m_rules.hashComments && m_s[i] == QLatin1Char('#'))
            return true;
        return at(i, "/*");
    }

    void skipComment()
    {
        // startsComment() has matched already, so anything but a slash is "--" or "#".
        if (m_s[m_i] != QLatin1Char('/')) {
            skipLine();
            return;
        }
        if (m_rules.executableComments && (at(m_i, "/*!") || at(m_i, "/*M!"))) {
            versionComment();
            return;
        }
        m_i = commentEnd(m_i + 2, m_rules.nestedComments ? -1 : 0);
    }

    void skipLine()
    {
        // The line end itself stays for run(), which skips it as a blank.
        while (m_i < m_n && m_s[m_i] != QLatin1Char('\n') && !(m_rules.returnEndsLine && m_s[m_i] == QLatin1Char('\r')))
            ++m_i;
    }

    // The place after the "*/" that closes a comment whose text starts at j; nesting -1 lets comments
    // nest to any depth, otherwise it is how deep comments may nest inside it (as many after one another
    // as come).
    qsizetype commentEnd(qsizetype j, int nesting) const
    {
        int depth = 1;
        while (j < m_n) {
            if (at(j, "/*") && (nesting < 0 || depth <= nesting)) {
                ++depth;
                j += 2;
            } else if (at(j, "*/")) {
                j += 2;
                if (--depth == 0)
                    return j;
            } else {
                ++j;
            }
        }
        if (m_rules.openCommentRunsToEnd)
            return m_n;
        notClosed();
    }

    // /*!NNNNN ... */ and /*M!NNNNNN ... */: code when the server's version reaches NNNNN (MySQL's
    // 5.7 and 8 numbers only in the /*M! form), otherwise a comment that may hold comments, one level deep
    // and any number of them. Without five digits the marker alone goes and the text is code.
    void versionComment()
    {
        if (m_inExecutable)
            notClosed();  // the server does not nest them either; refuse what it would misread
        const bool maria = at(m_i, "/*M!");
        const qsizetype start = m_i + (maria ? 4 : 3);
        qsizetype digits = 0;
        // Takes at most six digits, so both 50100 and 100500 are read whole.
        while (digits < 6 && start + digits < m_n && isAsciiDigit(m_s[start + digits]))
            ++digits;
        if (digits < 5) {
            m_i = start;
            m_inExecutable = true;
            return;
        }
        const int version = m_s.mid(start, digits).toInt();
        const bool code = m_serverVersion == 0
            || (version <= m_serverVersion && (version < 50700 || version > 99999 || maria));
        if (code) {
            m_i = start + digits;
            m_inExecutable = true;
        } else {
            m_skippedVersionComment = true;
            m_i = commentEnd(start, 1);
        }
    }

    // E'...' (also e'...'): the E stands alone, not as the end of a longer name.
    bool escapePrefix() const
    {
        if (m_tokens.isEmpty())
            return false;
        const SqlToken& last = m_tokens.last();
        // The word must end exactly at the quote: "E 'a'" has a gap and "typE'a'" has a longer
        // word, so neither counts.
        return last.kind == SqlToken::Kind::Word && last.position + last.text.size() == m_i
            && last.text.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0;
    }

    // The quoted text that opens at `start`; returns its inner text with doubled quotes made single.
    QString quotedBody(qsizetype start, QChar close, bool escapes, bool doubling)
    {
        QString inner;
        qsizetype j = start + 1;
        for (;;) {
            if (j >= m_n)
                notClosed();
            const QChar c = m_s[j];
            if (escapes && c == QLatin1Char('\\')) {
                // An escaped quote does not close the text. A backslash as the last character
                // moves j past the end, and the next turn refuses the statement.
                if (j + 1 < m_n)
                    inner += m_s[j + 1];
                j += 2;
                continue;
            }
            if (c == close) {
                // The body of 'it''s' becomes it's; a single closing quote ends the loop.
                if (doubling && j + 1 < m_n && m_s[j + 1] == close) {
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
        m_i = j;
        return inner;
    }

    void quoted(qsizetype start, QChar close, SqlToken::Kind kind, bool escapes)
    {
        // Without bracketDoubling, "[a]]" is the name a followed by a "]" symbol; with it,
        // "[a]]b]" is the name a]b.
        const bool doubling = m_s[start] != QLatin1Char('[') || m_rules.bracketDoubling;
        // For E'a\'b' with the E at 0, the text starts at 0 and all seven characters form one
        // token.
        const qsizetype from = kind == SqlToken::Kind::String && escapePrefix() ? m_tokens.last().position : start;
        const QString inner = quotedBody(start, close, escapes, doubling);
        if (from != start)
            m_tokens.removeLast();  // the E belongs to the text
        // A name's text is its unquoted inner part, but position and length cover the quotes too,
        // so the text's size may differ from the length. A String keeps its source form.
        m_tokens.append(SqlToken{kind, kind == SqlToken::Kind::QuotedName ? inner : m_s.mid(from, m_i - from), from, m_i - from});
    }

    // U&"..." names, whose escapes the server decodes before it looks the name up, and U&'...' texts;
    // either may be followed by UESCAPE 'c' naming another escape character.
    void unicodeQuoted()
    {
        const qsizetype start = m_i;
        const QChar quote = m_s[m_i + 2];
        // Backslashes stay in the body, since decodeUnicode() still needs them. uescape() must run
        // before the token is built, because it may move m_i past a UESCAPE clause that belongs to
        // the token.
        const QString inner = quotedBody(m_i + 2, quote, false, true);
        const QChar escape = uescape();
        if (quote == QLatin1Char('\'')) {
            m_tokens.append(SqlToken{SqlToken::Kind::String, m_s.mid(start, m_i - start), start, m_i - start});
            return;
        }
        m_tokens.append(SqlToken{SqlToken::Kind::QuotedName, decodeUnicode(inner, escape), start, m_i - start});
    }

    // The escape character of a U& quote: the one UESCAPE names after it (consumed), else "\".
    QChar uescape()
    {
        qsizetype j = m_i;
        // Blanks and comments may stand before UESCAPE and again before its character. Only j
        // moves, so without a UESCAPE clause m_i stays at the closing quote and run() reads the
        // gap itself.
        const auto skipGap = [&] {
            for (;;) {
                while (j < m_n && isBlank(m_s[j]))
                    ++j;
                if (j < m_n && at(j, "--")) {
                    while (j < m_n && m_s[j] != QLatin1Char('\n') && m_s[j] != QLatin1Char('\r'))
                        ++j;
                } else if (at(j, "/*")) {
                    j = commentEnd(j + 2, -1);
                } else {
                    return;
                }
            }
        };
        skipGap();
        // The character after the word is tested so that a longer name such as UESCAPED is not
        // taken for the clause.
        if (m_s.mid(j, 7).compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) != 0 || (j + 7 < m_n && nameChar(m_s[j + 7])))
            return QLatin1Char('\\');
        j += 7;
        skipGap();
        // Exactly one character must stand between the quotes. Hex digits, "+", quotes and blanks
        // are refused next, as most of them could be confused with the escapes themselves.
        if (!(j + 2 < m_n && m_s[j] == QLatin1Char('\'') && m_s[j + 2] == QLatin1Char('\'')))
            badEscape();
        const QChar e = m_s[j + 1];
        if (isAsciiDigit(e) || QStringLiteral("abcdefABCDEF+'\" \t\n\r\f").contains(e))
            badEscape();
        m_i = j + 3;
        return e;
    }

    static QString decodeUnicode(const QString& inner, QChar escape)
    {
        QString name;
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] != escape) {
                name += inner[i];
                continue;
            }
            // A doubled escape character stands for itself.
            if (i + 1 < inner.size() && inner[i + 1] == escape) {
                name += escape;
                ++i;
                continue;
            }
            // Four hex digits follow the escape, or six after a "+": d\0061t and d\+000061t both
            // give dat. Too few digits, zero and codes above 10FFFF are refused.
            const bool six = i + 1 < inner.size() && inner[i + 1] == QLatin1Char('+');
            const qsizetype from = i + (six ? 2 : 1);
            const qsizetype length = six ? 6 : 4;
            bool ok = from + length <= inner.size();
            const uint code = ok ? inner.mid(from, length).toUInt(&ok, 16) : 0;
            if (!ok || code == 0 || code > 0x10FFFF)
                badEscape();
            const char32_t point = code;
            name += QString::fromUcs4(&point, 1);
            // Stops on the last digit; the loop's own step then moves past it.
            i = from + length - 1;
        }
        return name;
    }

    // The tag of a dollar quote at the current place ("$$" or "$tag$"), or an empty text; "$1" is a
    // parameter. A "$" inside a name never gets here: the name took it.
    QString dollarTag() const
    {
        qsizetype j = m_i + 1;
        // For "$1" the empty answer makes run() emit a "$" symbol and then the number 1.
        if (j < m_n && isAsciiDigit(m_s[j]))
            return QString();
        if (j < m_n && isNameStart(m_s[j])) {
            ++j;
            while (j < m_n && (isNameStart(m_s[j]) || isAsciiDigit(m_s[j])))
                ++j;
        }
        if (j < m_n && m_s[j] == QLatin1Char('$'))
            return m_s.mid(m_i, j - m_i + 1);
        return QString();
    }

    void dollarQuoted()
    {
        const QString tag = dollarTag();
        // The search begins after the opening tag, so that tag cannot close itself. In "$a$x$a$"
        // the closing tag is found at 4 and the token is seven characters long.
        const qsizetype end = m_s.indexOf(tag, m_i + tag.size());
        if (end < 0)
            notClosed();
        m_tokens.append(SqlToken{SqlToken::Kind::String, m_s.mid(m_i, end + tag.size() - m_i), m_i, end + tag.size() - m_i});
        m_i = end + tag.size();
    }

    void word()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && nameChar(m_s[m_i]))
            ++m_i;
        m_tokens.append(SqlToken{SqlToken::Kind::Word, m_s.mid(start, m_i - start), start, m_i - start});
    }

    // PostgreSQL's numbers end where a "$" or a character above U+007F stands; elsewhere a name may
    // begin with digits.
    void number()
    {
        const qsizetype start = m_i;
        // Points and letters stay in the number, so 1.5e3 is one token, but a sign ends it: 1e-5
        // becomes 1e, "-" and 5.
        const auto part = [&](QChar c) {
            if (c == QLatin1Char('.'))
                return true;
            if (m_rules.asciiNumbers)
                return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('_');
            return nameChar(c);
        };
        while (m_i < m_n && part(m_s[m_i]))
            ++m_i;
        m_tokens.append(SqlToken{SqlToken::Kind::Number, m_s.mid(start, m_i - start), start, m_i - start});
    }

    const QString& m_s;
    const qsizetype m_n;
    const SqlDialect& m_rules;
    const int m_serverVersion;
    qsizetype m_i = 0;
    bool m_inExecutable = false;
    bool m_skippedVersionComment = false;
    QList<SqlToken> m_tokens;
};

} // namespace

QList<SqlToken> SqlTokenizer::tokenize(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    return Scanner(statement, dialect, serverVersion).run();
}

bool SqlTokenizer::skipsVersionComment(const QString& statement, const SqlDialect& dialect, int serverVersion)
{
    // Needs the full scan, as such a comment may stand anywhere; a statement that tokenize()
    // refuses throws here as well.
    Scanner scanner(statement, dialect, serverVersion);
    scanner.run();
    return scanner.skippedVersionComment();
}

} // namespace sources

#pragma once

#include <QList>
#include <QString>

namespace sources {

struct SqlDialect;

struct SqlToken {
    enum class Kind {
        Word,        // keyword or bare name
        QuotedName,  // a name in the dialect's name quotes; text holds the bare name, escapes decoded
        String,      // a quoted literal; text holds it as written
        Number,
        Symbol,      // one character of punctuation or an operator
    };
    Kind kind = Kind::Symbol;
    QString text;
    qsizetype position = 0;
    qsizetype length = 0;  // of the token as written

    bool is(QChar c) const { return kind == Kind::Symbol && text.size() == 1 && text[0] == c; }
    // A keyword or a bare name, compared without regard to case.
    bool isWord(QLatin1String word) const
    {
        return kind == Kind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
    }
};

// Splits a statement into tokens as its database reads it, leaving out blanks and comments, by the rules of the
// dialect's SqlDialect, which its provider describes: which quotes hold names and which texts, which escapes a
// text takes, which comments nest, and which characters separate tokens (PostgreSQL's in
// postgresql/PgProvider.cpp, MariaDB's version comments in mariadb/MariaDbProvider.cpp, ...).
// This is our reading, a first filter that explains a refusal; what runs is decided by the server.
class SqlTokenizer {
public:
    // serverVersion is MariaDB's version number (10.11.6 is 101106), which decides which version
    // comments are code; 0 when it is not known, which reads them all as code. Throws OleDbError
    // (ErrorsInCommand) when a quote or a comment is not closed or an escape is not valid.
    static QList<SqlToken> tokenize(const QString& statement, const SqlDialect& dialect, int serverVersion = 0);
    // Whether the statement holds a version comment that a server of that version skips as a comment: text that
    // another reader (another version, or 0 here) would take for code. Throws as tokenize().
    static bool skipsVersionComment(const QString& statement, const SqlDialect& dialect, int serverVersion);
};

} // namespace sources

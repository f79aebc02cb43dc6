#pragma once

#include "platform/oledb/ProviderMap.h"

#include <QList>
#include <QString>

namespace platform::oledb {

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

// Splits a statement into tokens as its database reads it, leaving out blanks and comments. Each
// dialect has its own rules:
// - PostgreSQL: only ASCII blanks separate tokens and every character above U+007F belongs to a name;
//   "--" comments end at a line feed or a carriage return; "..." names, U&"..." names with Unicode
//   escapes (and UESCAPE), E'...' escapes, $tag$...$tag$ texts, nested /* */ comments; brackets are
//   array syntax, not quotes.
// - MariaDB: only ASCII blanks separate tokens; "..." and '...' texts with backslash escapes, `...`
//   names, "#" comments, "--" only before an ASCII blank or control character, /* */ that does not
//   nest, and /*!NNNNN ... */ (/*M!NNNNNN ... */) whose text is code when the server's version reaches
//   NNNNN and otherwise a comment that holds any number of comments one level deep.
// - SQLite: only ASCII blanks separate tokens; "..." `...` and [...] names, /* */ that does not nest.
// - SQL Server and the rest: "..." and [...] names, nested /* */ comments on SQL Server.
// This is our reading, a first filter that explains a refusal; what runs is decided by the server.
class SqlTokenizer {
public:
    // serverVersion is MariaDB's version number (10.11.6 is 101106), which decides which version
    // comments are code; 0 when it is not known, which reads them all as code. Throws OleDbError
    // (ErrorsInCommand) when a quote or a comment is not closed or an escape is not valid.
    static QList<SqlToken> tokenize(const QString& statement, ProviderPlan::Dialect dialect, int serverVersion = 0);
};

} // namespace platform::oledb

#pragma once

#include "platform/oledb/ProviderMap.h"

#include <QList>
#include <QString>

namespace platform::oledb {

struct SqlToken {
    enum class Kind {
        Word,        // keyword or bare name
        QuotedName,  // a name in the dialect's name quotes; text holds the bare name
        String,      // a quoted literal; text holds it as written
        Number,
        Symbol,      // one character of punctuation or an operator
    };
    Kind kind = Kind::Symbol;
    QString text;
    qsizetype position = 0;

    bool is(QChar c) const { return kind == Kind::Symbol && text.size() == 1 && text[0] == c; }
    // A keyword or a bare name, compared without regard to case.
    bool isWord(QLatin1String word) const
    {
        return kind == Kind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
    }
};

// Splits a statement into tokens as its database reads it, leaving out blanks and comments. Each
// dialect has its own rules, and they decide what a statement really holds:
// - PostgreSQL: "..." names, E'...' escapes, $tag$...$tag$ texts, nested /* */ comments; brackets
//   are array syntax, not quotes.
// - MariaDB: "..." and '...' texts with backslash escapes, `...` names, "#" comments, "--" only when
//   a blank follows, /* */ that does not nest, and /*! ... */ (/*M! ... */) whose text runs as code.
// - SQLite and the rest: "..." `...` and [...] names, /* */ that does not nest.
// - SQL Server: "..." and [...] names, nested /* */ comments.
class SqlTokenizer {
public:
    // Throws OleDbError (ErrorsInCommand) when a quote or a comment is not closed.
    static QList<SqlToken> tokenize(const QString& statement, ProviderPlan::Dialect dialect);
};

} // namespace platform::oledb

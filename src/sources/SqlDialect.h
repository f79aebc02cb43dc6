#pragma once

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringList>

namespace sources {

// A database's SQL as our own reading of a statement takes it (SqlTokenizer, StatementScanner): how it quotes and
// comments, how it quotes a name, and what our reading refuses before the server is asked. Each provider describes
// its own, and a plan names the one its statements follow (ProviderPlan::dialect).
struct SqlDialect {
    // Quotes and comments.
    bool doubleQuoteIsName = true;      // "..." names; otherwise a text (MariaDB)
    bool backtickNames = true;
    bool bracketNames = true;
    bool bracketDoubling = false;       // "]]" inside [...] stands for "]" (SQL Server only)
    bool backslashEscapes = false;      // inside '...' and "..." texts
    bool escapeStrings = false;         // E'...' takes backslash escapes (PostgreSQL)
    bool unicodeEscapes = false;        // U&"..." names and U&'...' texts (PostgreSQL)
    bool dollarQuotes = false;
    bool nestedComments = false;
    bool hashComments = false;
    bool dashNeedsBlank = false;        // "--" starts a comment only before an ASCII blank or control (MariaDB)
    bool executableComments = false;    // /*! ... */ and /*M! ... */ (MariaDB)
    bool dollarInNames = false;
    bool asciiBlanks = false;           // only ASCII blanks separate tokens; characters above U+007F are name characters
    bool returnEndsLine = true;         // a carriage return ends a "--" comment
    bool openCommentRunsToEnd = false;  // an unclosed /* comment runs to the end (SQLite)
    bool asciiNumbers = false;          // a number ends at a "$" or a character above U+007F (PostgreSQL)

    // The quotes of a name in the program's own SQL; null: the driver's own quoting.
    QChar nameOpen;
    QChar nameClose;
    // A condition of the program's own SQL that holds for no row, calling no operator where the database's search
    // path could find another than the system's.
    QString noRows = QStringLiteral("1=0");

    // The dialect's well-known functions that reach the server's files and programs, large objects, other
    // databases and sessions, locks, sleeps and waits, settings, sequences, and the helpers that run a query given
    // as text, by their normalised names (lower case, without schema) and by the prefixes of their names. Our
    // reading refuses a call of one with a clear reason; it is no gate (see StatementScanner).
    QStringList deniedFunctions;
    QStringList deniedPrefixes;
    // Words that begin a second statement without a ";" between them (SQL Server's batches), in upper case.
    QSet<QString> statementWords;
    // The words after INTO that write a file on the server (MariaDB's OUTFILE and DUMPFILE), in upper case.
    QStringList fileTargets;
    // The key of the program folder's settings that allows more functions, for a database whose server reports
    // what a statement calls (AllowList); empty for the others.
    QString functionsSetting;
    // The key that allows more relations of the system schemas, for a database whose server reports what a
    // statement reads (AllowList); empty for the others.
    QString relationsSetting;
};

} // namespace sources

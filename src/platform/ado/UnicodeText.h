#pragma once

#include <QString>

struct sqlite3;

namespace platform::ado {

// Unicode text rules that the repository's statements expect of the database engine: an
// upper-case function and a case-insensitive comparison for name columns.
class UnicodeText {
public:
    // Orders texts as people expect a list of names: first without regard to case and accents,
    // then, for texts that differ only in accents, by their case-folded form. Two texts compare
    // equal only when they differ in letter case alone ("ÁREA" equals "área", not "Area").
    static int compare(const QString& a, const QString& b);

    // Registers UCASE(text) and replaces the NOCASE collation of db by compare() above, so that
    // columns declared COLLATE NOCASE compare whole Unicode, not just ASCII letters.
    static void registerOn(sqlite3* db);
};

} // namespace platform::ado

#pragma once

struct sqlite3;

namespace sources::sqlite {

class SqliteGuard;

// SQLite's own instr(), replace(), the two-argument trim(), ltrim() and rtrim(), like() and glob()
// take time that grows with the product of their arguments' lengths, inside one step of a statement
// where the progress handler cannot stop them. These give the same results: instr() and replace()
// search in time that grows with the lengths alone, and the others stop with an error once the
// guard's time limit has passed. printf() and format() refuse a %c repeated beyond the length limit,
// which SQLite's own would go on repeating long after the value has become too long.
class SqliteGuardedFunctions {
public:
    // Puts them in place of SQLite's own on the connection; false when SQLite refused one.
    static bool install(sqlite3* db, SqliteGuard* guard);
};

} // namespace sources::sqlite

#pragma once

namespace sources {
struct SqlDialect;
}

namespace testing_support {

// The SQL of each provider, as our reading of a statement follows it, by the name the tests give it: SQL Server's and
// that of the other drivers of the ODBC provider.
enum class Dialect { SQLite, PostgreSQL, MariaDB, SqlServer, Other };
const sources::SqlDialect& sqlOf(Dialect dialect);

} // namespace testing_support

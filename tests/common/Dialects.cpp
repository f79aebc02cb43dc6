/*
 * Maps each dialect name the tests use to the SqlDialect its provider hands out, so a test reads
 * statements by the provider's own description.
 */
#include "common/Dialects.h"

#include "sources/mariadb/MariaDbProvider.h"
#include "sources/odbc/OdbcProvider.h"
#include "sources/postgresql/PgProvider.h"
#include "sources/sqlite/SqliteProvider.h"

namespace testing_support {

const sources::SqlDialect& sqlOf(Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite: return sources::sqlite::SqliteProvider::sqlDialect();
    case Dialect::PostgreSQL: return sources::postgresql::PgProvider::sqlDialect();
    case Dialect::MariaDB: return sources::mariadb::MariaDbProvider::sqlDialect();
    case Dialect::SqlServer: return sources::odbc::OdbcProvider::sqlServerDialect();
    // Leaves the switch for the return below it, which gives the ODBC provider's general dialect.
    case Dialect::Other: break;
    }
    return sources::odbc::OdbcProvider::sqlDialect();
}

} // namespace testing_support

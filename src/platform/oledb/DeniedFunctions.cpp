/*
 * Decides by name alone whether a source statement in a given dialect calls something it must not.
 * contains() lower-cases the name, settles load_extension before it looks at the dialect, then
 * takes that dialect's entries from listOf() and tries the whole names before the prefixes. The
 * lists are constants shared by all calls, so a lookup changes nothing and needs no preparation. A
 * result of false says only that the name is not listed.
 */
#include "platform/oledb/DeniedFunctions.h"

#include <QStringList>

namespace platform::oledb {

namespace {

using Dialect = ProviderPlan::Dialect;

// Entries must be written in lower case, because contains() lowers only the name it looks up.
struct List {
    QStringList names;
    // Each entry covers every name that starts with it: "lo_" takes in lo_import, but not lowrite,
    // which therefore stands among the whole names.
    QStringList prefixes;
};

// The first call builds the lists of all dialects, since their declarations stand before the
// switch; later calls return references to the same objects, which live until the program ends.
const List& listOf(Dialect dialect)
{
    // Server files and programs, large objects, other databases, other sessions, advisory locks, sleeps,
    // settings, sequence advances, server administration, and the helpers that run a query given as text.
    static const List postgres{
        {QStringLiteral("lowrite"), QStringLiteral("loread"), QStringLiteral("set_config"),
         QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_stat_file"),
         QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile"), QStringLiteral("pg_notify"),
         QStringLiteral("pg_logical_emit_message"), QStringLiteral("pg_switch_wal"), QStringLiteral("pg_promote"),
         QStringLiteral("pg_import_system_collations"), QStringLiteral("pg_logdir_ls"),
         QStringLiteral("pg_current_logfile"), QStringLiteral("pg_log_backend_memory_contexts"),
         QStringLiteral("pg_hba_file_rules"), QStringLiteral("pg_ident_file_mappings"),
         QStringLiteral("pg_show_all_file_settings"), QStringLiteral("nextval"), QStringLiteral("setval"),
         QStringLiteral("ts_stat"), QStringLiteral("ts_rewrite")},
        {QStringLiteral("lo_"), QStringLiteral("dblink"), QStringLiteral("pg_read"), QStringLiteral("pg_ls_"),
         QStringLiteral("pg_advisory"), QStringLiteral("pg_try_advisory"), QStringLiteral("pg_sleep"),
         QStringLiteral("pg_file_"), QStringLiteral("pg_create_"), QStringLiteral("query_to_xml"),
         QStringLiteral("cursor_to_xml"), QStringLiteral("pg_replication_"), QStringLiteral("pg_drop_replication"),
         QStringLiteral("pg_logical_slot_"), QStringLiteral("pg_copy_"), QStringLiteral("pg_wal_replay_"),
         QStringLiteral("pg_backup_"), QStringLiteral("pg_start_backup"), QStringLiteral("pg_stop_backup"),
         QStringLiteral("pg_stat_reset")}};
    static const List mariadb{
        {QStringLiteral("load_file"), QStringLiteral("sleep"), QStringLiteral("benchmark"), QStringLiteral("get_lock"),
         QStringLiteral("release_lock"), QStringLiteral("release_all_locks"), QStringLiteral("master_pos_wait"),
         QStringLiteral("master_gtid_wait"), QStringLiteral("wsrep_sync_wait_upto_gtid"), QStringLiteral("sys_exec"),
         QStringLiteral("sys_eval"), QStringLiteral("nextval"), QStringLiteral("setval")},
        {}};
    static const List sqlite{{QStringLiteral("load_extension"), QStringLiteral("fts3_tokenizer")}, {}};
    static const List sqlServer{
        {QStringLiteral("openrowset"), QStringLiteral("opendatasource"), QStringLiteral("openquery"),
         QStringLiteral("openxml")},
        {QStringLiteral("xp_")}};
    static const List none;
    switch (dialect) {
    case Dialect::PostgreSQL: return postgres;
    case Dialect::MariaDB: return mariadb;
    case Dialect::SQLite: return sqlite;
    case Dialect::SqlServer: return sqlServer;
    default: return none;
    }
}

} // namespace

// The name must come without its schema: "pg_catalog.pg_sleep" equals no entry and begins with no
// listed prefix.
bool DeniedFunctions::contains(const QString& name, ProviderPlan::Dialect dialect)
{
    const QString lower = name.toLower();
    // Stands before the list lookup so that it also holds for dialects whose own list lacks the
    // name or is empty.
    if (lower == QLatin1String("load_extension"))
        return true;
    const List& list = listOf(dialect);
    if (list.names.contains(lower))
        return true;
    // For PostgreSQL, "PG_SLEEP_FOR" arrives here as "pg_sleep_for", equals no whole name and is
    // caught by the prefix "pg_sleep".
    for (const QString& p : list.prefixes)
        if (lower.startsWith(p))
            return true;
    return false;
}

} // namespace platform::oledb

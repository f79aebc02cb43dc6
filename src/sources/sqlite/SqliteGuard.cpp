#include "sources/sqlite/SqliteGuard.h"

#include "sources/sqlite/SqliteGuardedFunctions.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

namespace sources::sqlite {

namespace {

std::atomic<qint64> g_tempLimit{qint64(1) << 30};

// The plain scalar, aggregate and window functions a source statement may call on SQLite: no
// extension loading, no tokenizer pointers, no blobs of any size the statement names.
bool allowedFunction(const char* name)
{
    static const QSet<QByteArray> allowed = [] {
        QSet<QByteArray> set;
        for (const char* f :
             {"abs", "avg", "char", "coalesce", "concat", "concat_ws", "count", "cume_dist", "date", "datetime",
              "dense_rank", "first_value", "format", "glob", "group_concat", "hex", "ifnull", "iif", "instr",
              "julianday", "lag", "last_value", "lead", "length", "like", "likelihood", "likely", "lower", "ltrim",
              "max", "min", "nth_value", "ntile", "nullif", "octet_length", "percent_rank", "printf", "quote",
              "random", "rank", "replace", "round", "row_number", "rtrim", "sign", "strftime", "string_agg",
              "substr", "substring", "sum", "time", "timediff", "total", "trim", "typeof", "unhex", "unicode",
              "unixepoch", "unlikely", "upper", "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil",
              "ceiling", "cos", "cosh", "degrees", "exp", "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow",
              "power", "radians", "sin", "sinh", "sqrt", "tan", "tanh", "trunc", "json", "json_array",
              "json_array_length", "json_extract", "json_object", "json_type", "json_valid", "json_quote",
              "json_group_array", "json_group_object", "datepart", "to_char"})
            set.insert(QByteArray(f));
        return set;
    }();
    return name && allowed.contains(QByteArray(name).toLower());
}

bool describesSchema(const char* pragma)
{
    return pragma && SqliteGuard::schemaPragmas().contains(QByteArray(pragma).toLower());
}

// Sets up a table-valued function: a statement that names it is compiled, and never run.
bool setUp(sqlite3* db, const QByteArray& function)
{
    sqlite3_stmt* stmt = nullptr;
    const int prepared = sqlite3_prepare_v2(db, QByteArray("SELECT * FROM " + function).constData(), -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    return prepared == SQLITE_OK;
}

// The names of the library's pragmas.
QList<QByteArray> pragmaNames(sqlite3* db)
{
    QList<QByteArray> names;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_pragma_list", -1, &list, nullptr) == SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW)
            names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    return names;
}

} // namespace

SqliteGuard::SqliteGuard()
    : m_temp(tempLimit())
{
}

// Every other pragma stays refused: some set or change the database, others show the files behind it or the
// program's build.
const QList<QByteArray>& SqliteGuard::schemaPragmas()
{
    static const QList<QByteArray> pragmas = {"table_list", "table_info", "table_xinfo", "index_list",
                                              "index_info", "index_xinfo", "foreign_key_list"};
    return pragmas;
}

void SqliteGuard::setTempLimit(qint64 bytes)
{
    g_tempLimit.store(bytes > 0 ? bytes : qint64(1) << 30);
}

qint64 SqliteGuard::tempLimit()
{
    return g_tempLimit.load();
}

QString SqliteGuard::uri(const QString& path) const
{
    if (!m_temp.registered())
        return QString();
    const QString file = path.isEmpty() ? QStringLiteral(":memory:") : QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    return QStringLiteral("file:") + file + QStringLiteral("?vfs=") + QString::fromLatin1(m_temp.name());
}

bool SqliteGuard::install(sqlite3* db)
{
    // The connection must have been opened through uri(), on the file system of bounded temporary files.
    sqlite3_vfs* vfs = nullptr;
    if (!m_temp.registered() || sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs
        || m_temp.name() != vfs->zName)
        return false;
    // Sizes a read never needs: long values and statements, deep expressions, many arguments, long
    // compound selects and LIKE patterns, and other databases.
    const std::pair<int, int> limits[] = {
        {SQLITE_LIMIT_LENGTH, MaxLength},
        {SQLITE_LIMIT_SQL_LENGTH, 1000000},
        {SQLITE_LIMIT_EXPR_DEPTH, 500},
        {SQLITE_LIMIT_FUNCTION_ARG, 100},
        {SQLITE_LIMIT_COMPOUND_SELECT, 100},
        {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10000},
        {SQLITE_LIMIT_VARIABLE_NUMBER, 100},
        {SQLITE_LIMIT_ATTACHED, 0},
    };
    for (const auto& [limit, value] : limits)
        sqlite3_limit(db, limit, value);
    if (sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1) != MaxLength)
        return false;
    if (!SqliteGuardedFunctions::install(db, this))
        return false;
    // SQLite sets up a table-valued function the first time a statement names it, which the authorizer would see as a
    // change of the schema: json_each and json_tree, which only read their argument, and every pragma function are set
    // up here, before the authorizer is in place. A pragma function runs its pragma when it is read, which the
    // authorizer then allows or refuses by the pragma's name: only the schema's are allowed.
    for (const QByteArray& pragma : pragmaNames(db))
        setUp(db, "pragma_" + pragma);  // a pragma without a function has nothing to set up
    QList<QByteArray> readOnly = {"json_each('[]')", "json_tree('[]')"};
    for (const QByteArray& pragma : schemaPragmas())
        readOnly << "pragma_" + pragma;
    for (const QByteArray& function : std::as_const(readOnly))
        if (!setUp(db, function))
            return false;
    // Often: one step may cost as much as a value of the longest length, and a few rows take few steps.
    sqlite3_progress_handler(db, 16, &SqliteGuard::onProgress, this);
    return sqlite3_set_authorizer(db, &SqliteGuard::authorize, this) == SQLITE_OK;
}

void SqliteGuard::start(int seconds)
{
    m_timedOut = false;
    m_temp.reset();
    m_deniedFunction.clear();
    m_deniedPragma.clear();
    m_deniedAction = false;
    m_deadline = seconds > 0 ? QDeadlineTimer(qint64(seconds) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    m_running = true;
}

bool SqliteGuard::expired()
{
    if (interrupted())
        return true;
    if (m_running && m_deadline.hasExpired())
        m_timedOut = true;
    return m_timedOut;
}

int SqliteGuard::authorize(void* self, int action, const char* a1, const char* a2, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // A pragma function runs its pragma as a statement of its own, which names the pragma here.
    case SQLITE_PRAGMA:
        if (describesSchema(a1))
            return SQLITE_OK;
        static_cast<SqliteGuard*>(self)->m_deniedPragma = QString::fromUtf8(a1);
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (allowedFunction(a2))
            return SQLITE_OK;
        static_cast<SqliteGuard*>(self)->m_deniedFunction = QString::fromUtf8(a2);
        return SQLITE_DENY;
    default:
        static_cast<SqliteGuard*>(self)->m_deniedAction = true;
        return SQLITE_DENY;
    }
}

int SqliteGuard::onProgress(void* self)
{
    return static_cast<SqliteGuard*>(self)->expired() ? 1 : 0;
}

} // namespace sources::sqlite

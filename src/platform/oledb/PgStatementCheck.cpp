/*
 * Has the server parse a statement without running it, and refuses it unless the rewritten tree
 * holds nothing but SELECT queries and names no denied function or operator. check() leads: it
 * loads the denied object numbers once per object, has parseAndDescribe() prepare the statement
 * and catch the tree from a server notice, and compares what read() finds in it. The settings that
 * make the server send the tree are local to a transaction, so the caller must have one open. Each
 * refusal is thrown as an OleDbError.
 */
#include "platform/oledb/PgStatementCheck.h"

#include "platform/oledb/DeniedFunctions.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/PgWire.h"
#include "platform/oledb/ProviderMap.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <memory>

namespace platform::oledb {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

constexpr int SelectCommand = 1;

// A failure the server reported for a statement, numbered as the driver's errors are.
[[noreturn]] void failWith(pg_conn* conn, const PGresult* result)
{
    const QString text = PgWire::errorText(conn, result);
    // Comes first, because after a lost connection the failure says nothing about the statement
    // itself.
    if (PQstatus(conn) != CONNECTION_OK)
        throw OleDbError(OleDbError::ProviderFailure, text);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // 42703 is PostgreSQL's code for an undefined column, the form in which a name unknown to the
    // source shows up.
    const bool unknownName = state && qstrcmp(state, "42703") == 0;
    throw OleDbError(unknownName ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

Result run(pg_conn* conn, const char* sql, const QList<QByteArray>& values = {})
{
    // The pointers borrow the bytes of values, which must stay alive until the call returns.
    QList<const char*> pointers;
    for (const QByteArray& v : values)
        pointers << v.constData();
    Result r(PgWire::execParams(conn, sql, int(values.size()), nullptr, pointers.constData(), nullptr, nullptr, 0), &PQclear);
    // A null result, which libpq gives when it cannot even send the command, is treated as a fatal
    // error.
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        failWith(conn, r.get());
    return r;
}

// "a" and "b" become "{a,b}"; an empty list becomes "{}", which matches nothing in the query of
// loadDenied().
QByteArray textArray(const QStringList& items)
{
    // The names hold letters, digits and "_" only, which need no quotes in an array text.
    return QStringLiteral("{%1}").arg(items.join(QLatin1Char(','))).toUtf8();
}

// Collects the tree that the server sends with the notice "rewritten parse tree:" while it parses.
struct TreeCatcher {
    QByteArray tree;
    bool catching = false;

    static void receive(void* self, const PGresult* notice)
    {
        auto* catcher = static_cast<TreeCatcher*>(self);
        // The plain severity field is translated into the server's language; this one always reads
        // "LOG".
        const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
        const char* message = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
        if (catcher->catching && severity && qstrcmp(severity, "LOG") == 0 && message
            && QByteArray(message).startsWith("rewritten parse tree"))
            catcher->tree += PQresultErrorField(notice, PG_DIAG_MESSAGE_DETAIL);
    }
};

// Our notice receiver while one is alive. The one before comes back at its end: libpq's own, which
// hands notices to the connection's notice processor and needs no argument.
class ReceiverScope {
public:
    ReceiverScope(pg_conn* conn, TreeCatcher* catcher)
        : m_conn(conn)
        , m_previous(PQsetNoticeReceiver(conn, &TreeCatcher::receive, catcher))
    {
    }
    ~ReceiverScope() { PQsetNoticeReceiver(m_conn, m_previous, nullptr); }
    // A copy would put the previous receiver back while the other scope still needs its own.
    ReceiverScope(const ReceiverScope&) = delete;
    ReceiverScope& operator=(const ReceiverScope&) = delete;

private:
    pg_conn* m_conn;
    PQnoticeReceiver m_previous;
};

} // namespace

PgStatementCheck::PgStatementCheck(pg_conn* connection)
    : m_conn(connection)
{
}

void PgStatementCheck::loadDenied()
{
    const auto dialect = ProviderPlan::Dialect::PostgreSQL;
    // $1 holds whole names and $2 prefixes. left() compares a prefix literally, where LIKE would
    // take its "_" as a wildcard. Functions are matched by name alone, so each schema and each
    // overload of a name is covered. The second half adds the operators carried out by a denied
    // function (oprcode), because a statement can call the function through them without naming
    // it.
    const Result r = run(m_conn,
                         "WITH denied AS (SELECT p.oid, p.proname FROM pg_catalog.pg_proc p "
                         "WHERE p.proname::text = ANY ($1::text[]) OR EXISTS (SELECT 1 FROM unnest($2::text[]) AS x(prefix) "
                         "WHERE left(p.proname::text, length(x.prefix)) = x.prefix)) "
                         "SELECT 'f', d.oid::bigint, d.proname::text FROM denied d "
                         "UNION ALL SELECT 'o', o.oid::bigint, d.proname::text FROM pg_catalog.pg_operator o "
                         "JOIN denied d ON d.oid = o.oprcode::oid",
                         {textArray(DeniedFunctions::names(dialect)), textArray(DeniedFunctions::prefixes(dialect))});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const quint32 oid = QByteArray(PQgetvalue(r.get(), i, 1)).toUInt();
        const QString name = QString::fromUtf8(PQgetvalue(r.get(), i, 2));
        (PQgetvalue(r.get(), i, 0)[0] == 'f' ? m_deniedFunctions : m_deniedOperators).insert(oid, name);
    }
    // Set last, so that a failure above leaves the lists to be loaded again at the next check().
    m_loaded = true;
}

QByteArray PgStatementCheck::parseAndDescribe(const QByteArray& statement, QList<Column>& columns)
{
    // Local settings: they end with the transaction, and are set back before the statement runs.
    const Result before = run(m_conn,
                              "SELECT pg_catalog.current_setting('client_min_messages'), "
                              "pg_catalog.set_config('client_min_messages', 'log', true), "
                              "pg_catalog.set_config('debug_pretty_print', 'off', true), "
                              "pg_catalog.set_config('debug_print_rewritten', 'on', true)");
    // The level in force before, which is set back once the statement is described.
    const QByteArray level = PQgetvalue(before.get(), 0, 0);
    // Declared before the scope and so destroyed after it: libpq never keeps a pointer to a
    // catcher that is gone.
    TreeCatcher catcher;
    ReceiverScope scope(m_conn, &catcher);
    // Set only around the prepare, so that trees logged for this class's own statements do not mix
    // with the one to be checked.
    catcher.catching = true;
    // The empty name is the server's unnamed statement, which the next one replaces, so nothing
    // has to be released.
    Result parsed(PgWire::prepare(m_conn, "", statement.constData(), 0, nullptr), &PQclear);
    catcher.catching = false;
    if (!parsed || PQresultStatus(parsed.get()) != PGRES_COMMAND_OK)
        failWith(m_conn, parsed.get());
    // Must come before the next run(): statements with parameters go through the unnamed statement
    // as well and would replace this one.
    Result described(PgWire::describePrepared(m_conn, ""), &PQclear);
    if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        failWith(m_conn, described.get());
    for (int i = 0; i < PQnfields(described.get()); ++i)
        columns.append(Column{QString::fromUtf8(PQfname(described.get(), i)), PQftype(described.get(), i)});
    // A throw above skips this step; the settings then last until the transaction ends.
    run(m_conn,
        "SELECT pg_catalog.set_config('debug_print_rewritten', 'off', true), "
        "pg_catalog.set_config('client_min_messages', $1, true)",
        {level});
    // Tested after the settings are back, so this refusal leaves none behind. INSERT with
    // RETURNING does have columns and passes here; check() catches it by its command type.
    if (columns.isEmpty())
        throw OleDbError(OleDbError::NotAQuery, QStringLiteral("The statement returns no rows; only queries can serve as a source."));
    return catcher.tree;
}

QList<PgStatementCheck::Column> PgStatementCheck::check(const QString& statement)
{
    if (!m_loaded)
        loadDenied();
    QList<Column> columns;
    const QByteArray tree = parseAndDescribe(statement.toUtf8(), columns);
    // Without a tree nothing has been checked, so the statement is refused and not let through.
    if (tree.isEmpty())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The server did not give its reading of the statement, so it cannot be checked."));
    const Reading reading = read(tree);
    if (reading.commands.isEmpty())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The server's reading of the statement could not be understood, so it cannot be checked."));
    // A query inside another has a command type of its own. "WITH x AS (DELETE FROM t RETURNING *)
    // SELECT * FROM x" yields a SELECT and a second number that is not 1, and is refused.
    for (const int command : reading.commands)
        if (command != SelectCommand)
            throw OleDbError(OleDbError::NotAQuery,
                             QStringLiteral("The statement changes data or is no query; only queries can serve as a source."));
    const auto refuse = [](const QString& name) {
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The function \"%1\" may not be used in the statement of a data source.").arg(name));
    };
    for (const quint32 f : reading.functions)
        if (m_deniedFunctions.contains(f))
            refuse(m_deniedFunctions.value(f));
    // The map gives the name of the function behind the operator, so the message names that and
    // not the operator's sign.
    for (const quint32 o : reading.operators)
        if (m_deniedOperators.contains(o))
            refuse(m_deniedOperators.value(o));
    return columns;
}

PgStatementCheck::Reading PgStatementCheck::read(const QByteArray& tree)
{
    // Names and texts of the tree have their blanks escaped, so a field marker is always the server's.
    static const QRegularExpression command(QStringLiteral("\\{QUERY\\s+:commandType\\s+(\\d+)"));
    // ":funcid 2005" adds 2005 to the functions and ":opno 96" adds 96 to the operators. The two
    // need separate sets, because functions and operators are numbered in different catalogs and
    // the same number can occur in both.
    static const QRegularExpression call(
        QStringLiteral(":(funcid|aggfnoid|winfnoid|opfuncid|hashfuncid|negfuncid|opno)\\s+(\\d+)"));
    const QString text = QString::fromUtf8(tree);
    Reading r;
    // Goes through the whole text, so that subqueries and the queries of expanded views are found
    // as well as the outermost one.
    for (auto it = command.globalMatch(text); it.hasNext();)
        r.commands << it.next().captured(1).toInt();
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(1) == QLatin1String("opno") ? r.operators : r.functions).insert(m.captured(2).toUInt());
    }
    return r;
}

} // namespace platform::oledb

#include "sources/postgresql/PgStatementCheck.h"

#include "sources/AllowList.h"
#include "sources/OleDbError.h"
#include "sources/postgresql/PgProvider.h"
#include "sources/postgresql/PgWire.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace sources::postgresql {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

constexpr int SelectCommand = 1;

// The search path of the check's own queries: pg_temp last, so that no temporary relation or type comes first.
constexpr char ProgramPath[] = "pg_catalog, pg_temp";

// A failure the server reported for a statement, numbered as the driver's errors are.
[[noreturn]] void failWith(pg_conn* conn, const PGresult* result)
{
    const QString text = PgWire::errorText(conn, result);
    if (PQstatus(conn) != CONNECTION_OK)
        throw OleDbError(OleDbError::ProviderFailure, text);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool unknownName = state && qstrcmp(state, "42703") == 0;
    throw OleDbError(unknownName ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

Result run(pg_conn* conn, const char* sql, const QList<QByteArray>& values = {})
{
    QList<const char*> pointers;
    for (const QByteArray& v : values)
        pointers << v.constData();
    Result r(PgWire::execParams(conn, sql, int(values.size()), nullptr, pointers.constData(), nullptr, nullptr, 0), &PQclear);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        failWith(conn, r.get());
    return r;
}

// An array text of object numbers, for a parameter of type oid[].
QByteArray oidArray(const QSet<quint32>& oids)
{
    QStringList numbers;
    for (const quint32 oid : oids)
        numbers << QString::number(oid);
    return QStringLiteral("{%1}").arg(numbers.join(QLatin1Char(','))).toUtf8();
}

QString functionName(pg_conn* conn, quint32 oid)
{
    const Result r = run(conn, "SELECT $1::pg_catalog.oid::pg_catalog.regprocedure::pg_catalog.text", {QByteArray::number(oid)});
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

[[noreturn]] void badSetting(const QString& entry, const QString& key, const QString& why)
{
    throw OleDbError(OleDbError::ProviderFailure, AllowList::badEntry(entry, key, why));
}

QString settingKey(bool relation)
{
    return relation ? AllowList::relationsKey(PgProvider::sqlDialect()) : AllowList::settingKey(PgProvider::sqlDialect());
}

// Refuses a settings entry whose name the server does not read as "schema.name".
void checkSchemaName(pg_conn* conn, const QString& entry, const QByteArray& name, bool relation)
{
    const QString what = relation ? QStringLiteral("relation") : QStringLiteral("function");
    Result parts(nullptr, &PQclear);
    try {
        parts = run(conn, "SELECT pg_catalog.array_length(pg_catalog.parse_ident($1), 1)", {name});
    } catch (const OleDbError& e) {
        badSetting(entry, settingKey(relation), QStringLiteral("which is no %1 name: %2").arg(what, e.description()));
    }
    if (QByteArray(PQgetvalue(parts.get(), 0, 0)) != "2")
        badSetting(entry, settingKey(relation), QStringLiteral("which is no %1 with its schema; write it as schema.name.").arg(what));
}

// The object numbers of the first column of a result.
QSet<quint32> oids(const Result& r)
{
    QSet<quint32> numbers;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        numbers.insert(QByteArray(PQgetvalue(r.get(), i, 0)).toUInt());
    return numbers;
}

// Collects the tree that the server sends with the notice "rewritten parse tree:" while it parses.
struct TreeCatcher {
    QByteArray tree;
    bool catching = false;

    static void receive(void* self, const PGresult* notice)
    {
        auto* catcher = static_cast<TreeCatcher*>(self);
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
    ReceiverScope(const ReceiverScope&) = delete;
    ReceiverScope& operator=(const ReceiverScope&) = delete;

private:
    pg_conn* m_conn;
    PQnoticeReceiver m_previous;
};

} // namespace

const QStringList& PgStatementCheck::listedFunctions()
{
    // An entry of pg_catalog is written without its schema; the information schema's helpers name theirs.
    static const QStringList functions = [] {
        QStringList qualified;
        for (const QString& entry : AllowList::entries(QStringLiteral("postgresql.txt")))
            qualified << (entry.startsWith(QLatin1String("information_schema.")) ? entry : QStringLiteral("pg_catalog.") + entry);
        return qualified;
    }();
    return functions;
}

const QStringList& PgStatementCheck::listedRelations()
{
    static const QStringList relations = AllowList::entries(QStringLiteral("postgresql-relations.txt"));
    return relations;
}

PgStatementCheck::PgStatementCheck(pg_conn* connection, const QStringList& userFunctions, const QStringList& userRelations)
    : m_conn(connection)
{
    // The path the session began with stays the statement's, however often a check is made on the session.
    const Result r = run(m_conn,
                         "SELECT s.reset_val, pg_catalog.set_config('search_path', $1, false) FROM pg_catalog.pg_settings s "
                         "WHERE s.name OPERATOR(pg_catalog.=) 'search_path'",
                         {QByteArray(ProgramPath)});
    if (PQntuples(r.get()) != 1)
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server does not tell the session's search path."));
    m_statementPath = PQgetvalue(r.get(), 0, 0);
    allow(userFunctions);
    allowRelations(userRelations);
}

void PgStatementCheck::allow(const QStringList& userFunctions)
{
    // One signature a line; a function this server does not have resolves to nothing.
    const Result r = run(m_conn,
                         "SELECT f FROM (SELECT pg_catalog.to_regprocedure(s)::pg_catalog.oid::pg_catalog.int8 "
                         "FROM pg_catalog.unnest(pg_catalog.string_to_array($1, E'\\n')) AS s) AS x(f) WHERE f IS NOT NULL",
                         {listedFunctions().join(QLatin1Char('\n')).toUtf8()});
    m_allowed = oids(r);
    for (const QString& entry : userFunctions)
        allowUserFunction(entry);
}

void PgStatementCheck::allowUserFunction(const QString& entry)
{
    // The server reads the name as it reads names in statements; a function the server lacks allows nothing.
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    const QByteArray name = entry.left(open < 0 ? entry.size() : open).trimmed().toUtf8();
    checkSchemaName(m_conn, entry, name, false);
    Result r(nullptr, &PQclear);
    try {
        r = open < 0 ? run(m_conn,
                           "SELECT p.oid::pg_catalog.int8 FROM pg_catalog.pg_proc p "
                           "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) p.pronamespace "
                           "CROSS JOIN pg_catalog.parse_ident($1) AS i WHERE n.nspname OPERATOR(pg_catalog.=) i[1] AND p.proname OPERATOR(pg_catalog.=) i[2]",
                           {name})
                     : run(m_conn,
                           "SELECT f FROM (SELECT pg_catalog.to_regprocedure($1)::pg_catalog.oid::pg_catalog.int8) AS x(f) "
                           "WHERE f IS NOT NULL",
                           {entry.toUtf8()});
    } catch (const OleDbError& e) {
        badSetting(entry, settingKey(false), QStringLiteral("which cannot be read: %1").arg(e.description()));
    }
    m_allowed.unite(oids(r));
}

void PgStatementCheck::allowRelations(const QStringList& userRelations)
{
    resolveRelations(listedRelations());
    for (const QString& entry : userRelations)
        checkSchemaName(m_conn, entry, entry.toUtf8(), true);
    resolveRelations(userRelations);
}

// A name the server does not have resolves to nothing.
void PgStatementCheck::resolveRelations(const QStringList& names)
{
    if (names.isEmpty())
        return;
    const Result r = run(m_conn,
                         "SELECT c.oid::pg_catalog.int8 FROM pg_catalog.pg_class c "
                         "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                         "CROSS JOIN pg_catalog.unnest(pg_catalog.string_to_array($1, E'\\n')) AS s "
                         "CROSS JOIN pg_catalog.parse_ident(s) AS i "
                         "WHERE n.nspname OPERATOR(pg_catalog.=) i[1] AND c.relname OPERATOR(pg_catalog.=) i[2]",
                         {names.join(QLatin1Char('\n')).toUtf8()});
    m_allowedRelations.unite(oids(r));
}

void PgStatementCheck::usePath(const QByteArray& path)
{
    run(m_conn, "SELECT pg_catalog.set_config('search_path', $1, true)", {path});
}

void PgStatementCheck::checkDomains()
{
    const Result r = run(m_conn,
                         "SELECT c.contypid::pg_catalog.regtype::pg_catalog.text, c.conbin::pg_catalog.text "
                         "FROM pg_catalog.pg_constraint c WHERE c.contypid OPERATOR(pg_catalog.<>) 0 AND c.conbin IS NOT NULL");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        checkCalls(read(PQgetvalue(r.get(), i, 1)), QString::fromUtf8(PQgetvalue(r.get(), i, 0)));
}

void PgStatementCheck::checkCalls(const Reading& reading, const QString& domain)
{
    QSet<quint32> unknown;
    for (const quint32 o : reading.operators)
        if (!m_operatorFunctions.contains(o))
            unknown.insert(o);
    if (!unknown.isEmpty()) {
        const Result r = run(m_conn,
                             "SELECT o.oid::pg_catalog.int8, o.oprcode::pg_catalog.oid::pg_catalog.int8 "
                             "FROM pg_catalog.pg_operator o WHERE o.oid OPERATOR(pg_catalog.=) ANY ($1::pg_catalog.oid[])",
                             {oidArray(unknown)});
        for (int i = 0; i < PQntuples(r.get()); ++i)
            m_operatorFunctions.insert(QByteArray(PQgetvalue(r.get(), i, 0)).toUInt(), QByteArray(PQgetvalue(r.get(), i, 1)).toUInt());
    }
    QSet<quint32> called = reading.functions;
    for (const quint32 o : reading.operators) {
        if (!m_operatorFunctions.contains(o))
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The server's reading of the statement names an operator it does not know, so it cannot be checked."));
        called.insert(m_operatorFunctions.value(o));
    }
    QList<quint32> sorted(called.begin(), called.end());
    std::sort(sorted.begin(), sorted.end());
    for (const quint32 f : std::as_const(sorted)) {
        if (m_allowed.contains(f))
            continue;
        const QString refusal = AllowList::refusal(functionName(m_conn, f), PgProvider::sqlDialect());
        throw OleDbError(OleDbError::ErrorsInCommand,
                         domain.isEmpty() ? refusal
                                          : QStringLiteral("The domain %1 checks its values with a function, so no statement of this "
                                                           "database may be read. %2")
                                                .arg(domain, refusal));
    }
}

void PgStatementCheck::checkRelations(const Reading& reading)
{
    const QSet<quint32> unknown = reading.relations - m_allowedRelations;
    if (unknown.isEmpty())
        return;
    const Result r = run(m_conn,
                         "SELECT n.nspname::pg_catalog.text OPERATOR(pg_catalog.||) '.' OPERATOR(pg_catalog.||) c.relname::pg_catalog.text "
                         "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                         "WHERE c.oid OPERATOR(pg_catalog.=) ANY ($1::pg_catalog.oid[]) "
                         "AND n.nspname OPERATOR(pg_catalog.=) ANY ('{pg_catalog,information_schema,pg_toast}'::pg_catalog.name[]) "
                         "ORDER BY c.relkind OPERATOR(pg_catalog.<>) 'v', 1",
                         {oidArray(unknown)});
    // A view the statement reads is named rather than what it is made of.
    if (PQntuples(r.get()) > 0)
        throw OleDbError(OleDbError::ErrorsInCommand,
                         AllowList::relationRefusal(QString::fromUtf8(PQgetvalue(r.get(), 0, 0)), PgProvider::sqlDialect()));
}

QByteArray PgStatementCheck::parseAndDescribe(const QByteArray& statement, QList<Column>& columns)
{
    // Local settings: they end with the transaction, and are set back before the statement runs. The statement
    // is parsed with its own search path, and the check's own path comes back right after.
    const Result before = run(m_conn,
                              "SELECT pg_catalog.current_setting('client_min_messages'), "
                              "pg_catalog.set_config('client_min_messages', 'log', true), "
                              "pg_catalog.set_config('debug_pretty_print', 'off', true), "
                              "pg_catalog.set_config('debug_print_rewritten', 'on', true), "
                              "pg_catalog.set_config('search_path', $1, true)",
                              {m_statementPath});
    const QByteArray level = PQgetvalue(before.get(), 0, 0);
    TreeCatcher catcher;
    ReceiverScope scope(m_conn, &catcher);
    catcher.catching = true;
    Result parsed(PgWire::prepare(m_conn, "", statement.constData(), 0, nullptr), &PQclear);
    catcher.catching = false;
    if (!parsed || PQresultStatus(parsed.get()) != PGRES_COMMAND_OK)
        failWith(m_conn, parsed.get());
    Result described(PgWire::describePrepared(m_conn, ""), &PQclear);
    if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        failWith(m_conn, described.get());
    for (int i = 0; i < PQnfields(described.get()); ++i)
        columns.append(Column{QString::fromUtf8(PQfname(described.get(), i)), PQftype(described.get(), i)});
    run(m_conn,
        "SELECT pg_catalog.set_config('search_path', $2, true), pg_catalog.set_config('debug_print_rewritten', 'off', true), "
        "pg_catalog.set_config('client_min_messages', $1, true)",
        {level, QByteArray(ProgramPath)});
    if (columns.isEmpty())
        throw OleDbError::notAQuery();
    return catcher.tree;
}

QList<PgStatementCheck::Column> PgStatementCheck::check(const QString& statement)
{
    usePath(ProgramPath);
    // Before the parse, which already checks the values of composite and array literals of domains.
    checkDomains();
    QList<Column> columns;
    const QByteArray tree = parseAndDescribe(statement.toUtf8(), columns);
    if (tree.isEmpty())
        throw OleDbError::noReading();
    const Reading reading = read(tree);
    if (reading.commands.isEmpty())
        throw OleDbError::unreadableReading();
    for (const int command : reading.commands)
        if (command != SelectCommand)
            throw OleDbError::changesData();
    if (reading.locks)
        throw OleDbError::locksRows();
    checkCalls(reading, QString());
    checkRelations(reading);
    usePath(m_statementPath);
    return columns;
}

PgStatementCheck::Reading PgStatementCheck::read(const QByteArray& tree)
{
    // Names and texts of the tree have their blanks escaped, so a field marker is always the server's.
    static const QRegularExpression command(QStringLiteral("\\{QUERY\\s+:commandType\\s+(\\d+)"));
    // The fields that hold a function, and those that hold an operator (or a list of them, "(o 96 97)").
    static const QRegularExpression function(QStringLiteral(
        ":(?:funcid|aggfnoid|winfnoid|opfuncid|hashfuncid|negfuncid|startInRangeFunc|endInRangeFunc|tsmhandler)\\s+(\\d+)"));
    static const QRegularExpression operation(
        QStringLiteral(":(?:opno|eqop|sortop|cycle_mark_neop|opnos)\\s+(\\d+|\\(o(?:\\s+\\d+)*\\s*\\))"));
    static const QRegularExpression relation(QStringLiteral(":relid\\s+(\\d+)"));
    // A query's list of row locks, "<>" when it takes none.
    static const QRegularExpression locks(QStringLiteral(":rowMarks\\s+\\("));
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const QString text = QString::fromUtf8(tree);
    Reading r;
    for (auto it = command.globalMatch(text); it.hasNext();)
        r.commands << it.next().captured(1).toInt();
    const auto collect = [&](const QRegularExpression& field, QSet<quint32>& into) {
        for (auto it = field.globalMatch(text); it.hasNext();)
            for (auto n = number.globalMatch(it.next().captured(1)); n.hasNext();)
                if (const quint32 oid = n.next().captured().toUInt(); oid != 0)
                    into.insert(oid);
    };
    collect(function, r.functions);
    collect(operation, r.operators);
    collect(relation, r.relations);
    r.locks = text.contains(locks);
    return r;
}

} // namespace sources::postgresql

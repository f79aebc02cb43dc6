#include "sources/postgresql/PgProvider.h"

#include "sources/AllowList.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/HostLookup.h"
#include "sources/InterruptTarget.h"
#include "sources/OleDbError.h"
#include "sources/QueryRows.h"
#include "sources/Session.h"
#include "sources/SqlDialect.h"
#include "sources/StoredLogins.h"
#include "sources/postgresql/PgCancelRequest.h"
#include "sources/postgresql/PgCopyReader.h"
#include "sources/postgresql/PgDriver.h"
#include "sources/postgresql/PgExtendedResult.h"
#include "sources/postgresql/PgStatementCheck.h"
#include "sources/postgresql/PgWire.h"

#include <QSqlDatabase>

#include <libpq-fe.h>

namespace sources::postgresql {

namespace {

// The temporary files one statement may write on a PostgreSQL server, where the login may set it.
constexpr const char* TempFileLimit = "SET temp_file_limit = '2GB'";

// The server's cancel request, one per stopped read, within its own time limit.
class PgCancel : public InterruptTarget {
public:
    explicit PgCancel(pg_conn* connection)
        : m_request(connection)
        , m_socket(PQsocket(connection))
    {
    }
    bool valid() const { return m_request.valid(); }
    void request() override { m_request.send(); }
    int socket() const override { return m_socket; }
    void settle() override { m_request.finish(); }

private:
    PgCancelRequest m_request;
    int m_socket;
};

// The rows of a bulk read, read in place from the result's batches or copy.
class PgRows : public QueryRows {
public:
    PgRows(const Session& session, QSqlQuery query)
        : QueryRows(session, std::move(query))
        , m_result(dynamic_cast<const PgExtendedResult*>(this->query().result()))
    {
    }
    Cell cell(int i) const override { return m_result->cell(i); }
    qint64 integer(int i) const override { return m_result->integer(i); }
    qint64 key(int i) const override { return m_result->key(i); }
    double real(int i) const override { return m_result->real(i); }
    QByteArrayView utf8(int i) const override { return m_result->utf8(i); }

private:
    const PgExtendedResult* m_result;
};

} // namespace

PgProvider::PgProvider(Session& session)
    : Provider(session)
{
}

PgProvider::~PgProvider() = default;

const SqlDialect& PgProvider::sqlDialect()
{
    static const SqlDialect dialect = [] {
        SqlDialect d;
        d.backtickNames = false;
        d.bracketNames = false;
        d.escapeStrings = true;
        d.unicodeEscapes = true;
        d.dollarQuotes = true;
        d.nestedComments = true;
        d.dollarInNames = true;
        d.asciiBlanks = true;
        d.asciiNumbers = true;
        d.nameOpen = d.nameClose = QLatin1Char('"');
        d.noRows = QStringLiteral("false");
        // Server files and programs, large objects, other databases, other sessions, advisory locks, sleeps,
        // settings, sequence advances, server administration, and the helpers that run a query given as text.
        d.deniedFunctions = {
            QStringLiteral("lowrite"), QStringLiteral("loread"), QStringLiteral("set_config"),
            QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_stat_file"),
            QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile"), QStringLiteral("pg_notify"),
            QStringLiteral("pg_logical_emit_message"), QStringLiteral("pg_switch_wal"), QStringLiteral("pg_promote"),
            QStringLiteral("pg_import_system_collations"), QStringLiteral("pg_logdir_ls"),
            QStringLiteral("pg_current_logfile"), QStringLiteral("pg_log_backend_memory_contexts"),
            QStringLiteral("pg_hba_file_rules"), QStringLiteral("pg_ident_file_mappings"),
            QStringLiteral("pg_show_all_file_settings"), QStringLiteral("nextval"), QStringLiteral("setval"),
            QStringLiteral("ts_stat"), QStringLiteral("ts_rewrite")};
        d.deniedPrefixes = {
            QStringLiteral("lo_"), QStringLiteral("dblink"), QStringLiteral("pg_read"), QStringLiteral("pg_ls_"),
            QStringLiteral("pg_advisory"), QStringLiteral("pg_try_advisory"), QStringLiteral("pg_sleep"),
            QStringLiteral("pg_file_"), QStringLiteral("pg_create_"), QStringLiteral("query_to_xml"),
            QStringLiteral("cursor_to_xml"), QStringLiteral("pg_replication_"), QStringLiteral("pg_drop_replication"),
            QStringLiteral("pg_logical_slot_"), QStringLiteral("pg_copy_"), QStringLiteral("pg_wal_replay_"),
            QStringLiteral("pg_backup_"), QStringLiteral("pg_start_backup"), QStringLiteral("pg_stop_backup"),
            QStringLiteral("pg_stat_reset")};
        d.functionsSetting = QStringLiteral("PostgreSQL Allowed Functions");
        d.relationsSetting = QStringLiteral("PostgreSQL Allowed Relations");
        return d;
    }();
    return dialect;
}

QList<QByteArray> PgProvider::loginVariables()
{
    // Every variable libpq reads for an option, as its own table of options names them, and those it reads
    // besides: the service file's place and the system folder that holds one.
    QList<QByteArray> names = {"PGSERVICEFILE", "PGSYSCONFDIR"};
    if (PQconninfoOption* options = PQconndefaults()) {
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if (o->envvar)
                names.append(QByteArray(o->envvar));
        PQconninfoFree(options);
    }
    return names;
}

QList<QByteArray> PgProvider::loginFileVariables() { return {"PGPASSFILE", "PGSERVICEFILE", "PGSYSCONFDIR"}; }

// The libpq keywords of a session: the text's server, database and login, the session's settings and, unless
// stored logins are allowed, every option through which libpq would log in with something else (a password file,
// a service file, the environment, a certificate, GSSAPI) given a value that does not.
void PgProvider::connect()
{
    const ProviderPlan& plan = m_session.plan();
    QList<QByteArray> keywords, values;
    const auto set = [&](const char* keyword, const QString& value) {
        keywords.append(keyword);
        values.append(value.toUtf8());
    };
    const bool stored = StoredLogins::allowed();
    const auto given = [&](const char* keyword, const QString& value) {
        if (!stored || !value.isEmpty())
            set(keyword, value);
    };
    given("host", plan.host);
    resolveHost(keywords, values);
    given("port", plan.port > 0 ? QString::number(plan.port) : stored ? QString() : QStringLiteral("5432"));
    given("user", plan.user);
    given("password", plan.password);
    given("dbname", plan.database.isEmpty() && !stored ? plan.user : plan.database);
    given("sslmode", plan.sslMode.isEmpty() && !stored ? QStringLiteral("prefer") : plan.sslMode);
    // Read-only and within its times from the first moment, before any statement could run.
    const qint64 limit = qint64(m_session.commandTimeout()) * 1000;
    const qint64 wait = qMax<qint64>(limit, 60000);
    set("options", QStringLiteral("-c default_transaction_read_only=on -c standard_conforming_strings=on "
                                  "-c statement_timeout=%1 -c lock_timeout=%2 -c idle_in_transaction_session_timeout=%3")
                       .arg(limit)
                       .arg(limit > 0 ? limit : wait)
                       .arg(wait));
    set("client_encoding", QStringLiteral("UTF8"));
    set("application_name", QStringLiteral("Lumetra"));
    set("connect_timeout", QString::number(m_session.limits().connectSeconds));
    if (!stored) {
        set("passfile", QString::fromLatin1(StoredLogins::NoFile));
        set("sslcert", QString::fromLatin1(StoredLogins::NoFile));
        set("sslkey", QString::fromLatin1(StoredLogins::NoFile));
        set("sslpassword", QString());
        set("gssencmode", QStringLiteral("disable"));
        // Whatever else libpq would take from the environment gets its built-in value; the service, which libpq
        // reads before any option, adds nothing to options that are all given.
        if (PQconninfoOption* defaults = PQconndefaults()) {
            for (const PQconninfoOption* o = defaults; o->keyword; ++o) {
                if (o->envvar && qstrcmp(o->keyword, "service") != 0 && !keywords.contains(QByteArray(o->keyword)))
                    set(o->keyword, QString::fromUtf8(o->compiled ? o->compiled : ""));
            }
            PQconninfoFree(defaults);
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(
        new PgDriver(keywords, values, m_session.limits(), m_session.interrupt().wakeDescriptor()), m_session.name());
    if (!db.open())
        m_session.fail(db.lastError(), false);
}

// The server's cancel request, from the session's set-up on.
std::shared_ptr<InterruptTarget> PgProvider::stopRequest()
{
    auto cancel = std::make_shared<PgCancel>(PgExtendedResult::connectionOf(m_session.database().driver()));
    return cancel->valid() ? cancel : nullptr;
}

void PgProvider::setUp() { makeReadOnly(); }

// A server named by a single host name is looked up here, where Cancel ends the wait, and libpq gets each of its
// addresses beside the name, which the password file and TLS still check. A socket folder, an address or a list
// of servers goes to libpq as it is.
void PgProvider::resolveHost(QList<QByteArray>& keywords, QList<QByteArray>& values) const
{
    const QString host = m_session.plan().host;
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'))
        || host.contains(QLatin1Char(',')) || HostLookup::isNumeric(host))
        return;
    const QStringList addresses =
        HostLookup::addresses(host, m_session.limits().connectSeconds, m_session.interrupt());
    if (addresses.isEmpty())
        return;
    values[keywords.indexOf("host")] = QStringList(addresses.size(), host).join(QLatin1Char(',')).toUtf8();
    keywords.append("hostaddr");
    values.append(addresses.join(QLatin1Char(',')).toUtf8());
}

void PgProvider::makeReadOnly()
{
    pg_conn* conn = PgExtendedResult::connectionOf(m_session.database().driver());
    const auto run = [&](const char* sql) {
        PGresult* r = PgWire::execParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = ok ? QString() : PgWire::errorText(conn, r);
        PQclear(r);
        return error;
    };
    const auto fail = [&](const QString& error) {
        m_session.fail(QSqlError(QStringLiteral("Unable to open the session"), error, QSqlError::ConnectionError), false);
    };
    if (const QString error = run("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"); !error.isEmpty())
        fail(error);
    // A statement whose client is gone (the program ended without a word) is stopped by the server itself.
    if (PQserverVersion(conn) >= 140000)
        if (const QString error = run("SET client_connection_check_interval = 1000"); !error.isEmpty())
            fail(error);
    // Only a login that may set it (a superuser, one granted the setting) bounds a statement's temporary files;
    // for the others the server's own limit holds, and the refusal is no failure.
    run(TempFileLimit);
    if (PQstatus(conn) != CONNECTION_OK)
        fail(PgWire::errorText(conn, nullptr));
    m_check = std::make_unique<PgStatementCheck>(conn, AllowList::userFunctions(PgProvider::sqlDialect()),
                                                 AllowList::userRelations(PgProvider::sqlDialect()));
}

QStringList PgProvider::tables(QSql::TableType kind)
{
    QSqlDatabase db = m_session.database();
    QStringList names = db.tables(kind);
    // The driver lists what it could read, and says when that failed.
    if (db.lastError().isValid())
        m_session.fail(db.lastError(), false);
    for (QString& name : names)
        if (name.contains(QLatin1Char('.')))
            name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    return names;
}

// The statement's bare text is checked and run, the one a copy of its rows wraps.
QSqlQuery PgProvider::read(const QString& statement, int maxRows, bool bulk)
{
    const QString text = PgCopyReader::bare(statement);
    QList<PgStatementCheck::Column> described;
    try {
        described = m_check->check(text);
    } catch (const OleDbError& e) {
        m_session.failChecked(e);
    }
    const QSqlDatabase db = m_session.database();
    QSqlQuery query(new PgExtendedResult(db.driver(), PgExtendedResult::connectionOf(db.driver()), maxRows, bulk, described));
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.exec(text))
        m_session.fail(query.lastError(), true);
    if (!query.isSelect())
        throw OleDbError::notAQuery();
    return query;
}

bool PgProvider::isUnknownName(const QSqlError& error) const { return error.nativeErrorCode() == QLatin1String("42703"); }

std::unique_ptr<RowReader> PgProvider::stream(const QString& statement)
{
    return std::make_unique<PgRows>(m_session, read(statement, 0, true));
}

} // namespace sources::postgresql

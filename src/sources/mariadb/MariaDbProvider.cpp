#include "sources/mariadb/MariaDbProvider.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/HostLookup.h"
#include "sources/InterruptTarget.h"
#include "sources/OleDbError.h"
#include "sources/Session.h"
#include "sources/SqlDialect.h"
#include "sources/StoredLogins.h"
#include "sources/mariadb/MariaDbDriver.h"
#include "sources/mariadb/MariaDbResult.h"
#include "sources/mariadb/MariaDbStatementCheck.h"
#include "sources/mariadb/MariaDbStream.h"
#include "sources/mariadb/MariaDbWire.h"


#include <errmsg.h>
#include <mysql.h>

#include <system_error>
#include <thread>

namespace sources::mariadb {

namespace {

MYSQL* mysqlOf(const QSqlDatabase& db) { return MariaDbDriver::connectionOf(db.driver()); }

// A failure to reach the server at an address at all (nothing listens there, no route), after which another of its
// addresses may do.
bool isUnreachable(const QSqlError& error)
{
    const uint code = error.nativeErrorCode().toUInt();
    return code == CR_CONN_HOST_ERROR || code == CR_CONNECTION_ERROR || code == CR_UNKNOWN_HOST;
}

// RELEASE_ALL_LOCKS is native from MariaDB 10.5.2 and MySQL 5.7.5; before, the name is no native function.
bool hasReleaseAllLocks(MYSQL* mysql)
{
    const unsigned long version = mysql_get_server_version(mysql);
    return QByteArray(mysql_get_server_info(mysql)).contains("MariaDB") ? version >= 100502 : version >= 50705;
}

// The login of a MariaDB session, for the second connection that stops its statement.
struct Login {
    QString host, user, password;
    int port = 0;
    unsigned long thread = 0;
};

// The time of the request as a whole, from the moment it is sent: a server that ignores it holds a stopped read no
// longer, so that the read ends within 2 s of its Cancel.
constexpr int KillMilliseconds = 1500;

// KILL QUERY for the session's thread on a second connection of the same login, opened and asked through the
// driver, within the request's time, and within a step's bytes.
void killQuery(const Login& login)
{
    {
        MariaDbDriver driver(KillMilliseconds, -1);
        const MariaDbWire::Opening watch{(KillMilliseconds + 999) / 1000};
        if (driver.open(QString(), login.user, login.password, login.host, login.port, QString()))
            driver.killQuery(login.thread);
    }
    mysql_thread_end();
}

// The session's request to its server, one per stopped read, on a thread of its own that the session waits for
// when it closes.
class MariaDbKill : public InterruptTarget {
public:
    MariaDbKill(st_mysql* connection, const QSqlDatabase& db)
        : m_socket(static_cast<int>(mysql_get_socket(connection)))
    {
        m_login.host = db.hostName();
        m_login.user = db.userName();
        m_login.password = db.password();
        m_login.port = db.port();
        m_login.thread = mysql_thread_id(connection);
    }
    ~MariaDbKill() override { settle(); }
    void request() override
    {
        if (m_sent)
            return;
        m_sent = true;
        try {
            m_request = std::thread([login = m_login] { killQuery(login); });
        } catch (const std::system_error&) {
            // Without a thread to spare, sever() is what remains.
        }
    }
    int socket() const override { return m_socket; }
    void settle() override
    {
        if (m_request.joinable())
            m_request.join();
    }

private:
    Login m_login;
    int m_socket;
    bool m_sent = false;
    std::thread m_request;
};

} // namespace

MariaDbProvider::MariaDbProvider(Session& session)
    : Provider(session)
{
}

MariaDbProvider::~MariaDbProvider() = default;

const SqlDialect& MariaDbProvider::sqlDialect()
{
    static const SqlDialect dialect = [] {
        SqlDialect d;
        d.doubleQuoteIsName = false;
        d.bracketNames = false;
        d.backslashEscapes = true;
        d.hashComments = true;
        d.dashNeedsBlank = true;
        d.executableComments = true;
        d.dollarInNames = true;
        d.asciiBlanks = true;
        d.returnEndsLine = false;
        d.nameOpen = d.nameClose = QLatin1Char('`');
        d.deniedFunctions = {
            QStringLiteral("load_file"), QStringLiteral("sleep"), QStringLiteral("benchmark"), QStringLiteral("get_lock"),
            QStringLiteral("release_lock"), QStringLiteral("release_all_locks"), QStringLiteral("master_pos_wait"),
            QStringLiteral("master_gtid_wait"), QStringLiteral("wsrep_sync_wait_upto_gtid"), QStringLiteral("sys_exec"),
            QStringLiteral("sys_eval"), QStringLiteral("nextval"), QStringLiteral("setval")};
        d.fileTargets = {QStringLiteral("OUTFILE"), QStringLiteral("DUMPFILE")};
        d.functionsSetting = QStringLiteral("MariaDB Allowed Functions");
        return d;
    }();
    return dialect;
}

QList<QByteArray> MariaDbProvider::loginVariables()
{
    return {"MYSQL_PWD", "MYSQL_HOST", "MYSQL_TCP_PORT", "MYSQL_UNIX_PORT", "MARIADB_UNIX_PORT", "MYSQL_HOME", "MARIADB_HOME"};
}

void MariaDbProvider::connect()
{
    auto* driver = new MariaDbDriver(m_session.limits().connectSeconds * 1000, m_session.interrupt().wakeDescriptor());
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_session.name());
    logIn(db);
    reachServer(db, *driver);
    m_wire = std::make_unique<MariaDbWire>(mysqlOf(db), m_session.limits());
}

// KILL QUERY from a second connection, from the session's set-up on.
std::shared_ptr<InterruptTarget> MariaDbProvider::stopRequest()
{
    const QSqlDatabase db = m_session.database();
    return std::make_shared<MariaDbKill>(mysqlOf(db), db);
}

void MariaDbProvider::setUp()
{
    QSqlDatabase db = m_session.database();
    makeReadOnly(db);
}

// The text's server and login for the client library, and nothing else unless stored logins are allowed: a
// connection over the network (the library takes "localhost" for its socket, where a server may know the user
// running the program), the port named, and a password even when empty (without one the library reads
// MYSQL_PWD).
void MariaDbProvider::logIn(QSqlDatabase& db) const
{
    const ProviderPlan& plan = m_session.plan();
    const bool stored = StoredLogins::allowed();
    const bool local = plan.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    db.setHostName(local && !stored ? QStringLiteral("127.0.0.1") : plan.host);
    if (plan.port > 0 || !stored)
        db.setPort(plan.port > 0 ? plan.port : 3306);
    db.setDatabaseName(plan.database);
    db.setUserName(plan.user);
    db.setPassword(plan.password.isNull() && !stored ? QStringLiteral("") : plan.password);
}

// A server named by its host name is looked up here, where Cancel ends the wait, and the library connects to each
// of its addresses in turn: the session uses no TLS whose name check the address would change. "localhost" stays
// for the library, which takes it for its socket.
QStringList MariaDbProvider::addresses(const QString& host) const
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return {host};
    const QStringList found = HostLookup::addresses(host, m_session.limits().connectSeconds, m_session.interrupt());
    return found.isEmpty() ? QStringList{host} : found;
}

// The connection and its login wait at most the connection's time in all, every address tried (the driver), Cancel
// ends them at once, and they bring at most a step's bytes in all; once open, the wire sets each step's time. An
// address that cannot be reached gives way to the next, as libpq's list of hosts does; a server reached that refuses
// the login ends the connection there.
void MariaDbProvider::reachServer(QSqlDatabase& db, const MariaDbDriver& driver)
{
    const MariaDbWire::Opening watch(m_session.limits().connectSeconds);
    const QStringList tried = addresses(db.hostName());
    for (const QString& address : tried) {
        db.setHostName(address);
        if (db.open())
            return;
        for (const QString& why : {driver.openingEnded(), watch.failure()})
            if (!why.isEmpty())
                throw OleDbError(OleDbError::ProviderFailure, why);
        if (!isUnreachable(db.lastError()) || address == tried.constLast())
            m_session.fail(db.lastError(), false);
    }
}

void MariaDbProvider::makeReadOnly(QSqlDatabase& db)
{
    exec(db, QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
    const QString mode = keepDefaultQuoting(db);
    m_check = std::make_unique<MariaDbStatementCheck>(mysqlOf(db), mode, m_session.commandTimeout(),
                                                      MariaDbStatementCheck::userLists());
}

void MariaDbProvider::exec(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        m_session.fail(q.lastError(), false);
}

QString MariaDbProvider::keepDefaultQuoting(QSqlDatabase& db)
{
    // Quotes must read as the statement check reads them: "..." a text, a backslash an escape in
    // texts. The modes that change that (and the combined modes that imply them) leave the session;
    // the mode kept is put back before every read.
    static const QStringList changesQuoting = {
        QStringLiteral("ANSI_QUOTES"), QStringLiteral("NO_BACKSLASH_ESCAPES"), QStringLiteral("ANSI"),
        QStringLiteral("ORACLE"), QStringLiteral("POSTGRESQL"), QStringLiteral("MSSQL"), QStringLiteral("DB2"),
        QStringLiteral("MAXDB")};
    const auto modes = [&] {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT @@SESSION.sql_mode")) || !q.next())
            m_session.fail(q.lastError(), false);
        return q.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    QStringList kept;
    bool changed = false;
    for (const QString& m : modes()) {
        const QString mode = m.trimmed().toUpper();
        if (changesQuoting.contains(mode)) {
            changed = true;
            continue;
        }
        for (const QChar c : mode)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server reports an unknown SQL mode."));
        kept << mode;
    }
    const QString mode = kept.join(QLatin1Char(','));
    if (!changed)
        return mode;
    exec(db, QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
    for (const QString& m : modes())
        if (changesQuoting.contains(m.trimmed().toUpper()))
            throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server's SQL mode cannot be set for a data source."));
    return mode;
}


int MariaDbProvider::serverVersion() const { return m_check ? m_check->serverVersion() : 0; }

// The listing of the session's database, written here rather than by the Qt driver, which puts the database's
// name into its query between quotes as it stands. DATABASE() is a keyword of the grammar, never a function of
// a database.
QStringList MariaDbProvider::tables(QSql::TableType kind)
{
    m_wire->awaitReply();
    QStringList names;
    for (const auto& [type, tableType] : {std::pair{QSql::Tables, "BASE TABLE"}, std::pair{QSql::Views, "VIEW"}}) {
        if (!(kind & type))
            continue;
        QSqlQuery q(m_session.database());
        const bool read = q.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                                                "AND table_type = '%1'")
                                     .arg(QLatin1String(tableType)));
        while (read && q.next())
            names << q.value(0).toString();
        // A listing that failed, or stopped before its last row, says why: the wire when it cut the server off,
        // else the server or the library.
        if (!read || q.lastError().isValid()) {
            throwServerFailure();
            m_session.fail(q.lastError(), false);
        }
    }
    return names;
}

void MariaDbProvider::check(const QString& statement, int maxRows)
{
    m_wire->awaitReply();
    try {
        m_check->check(statement, maxRows);
    } catch (const OleDbError& e) {
        m_check->endRead();
        if (e.number() == OleDbError::ProviderFailure)
            throwServerFailure();
        m_session.failChecked(e);
    }
}

QSqlQuery MariaDbProvider::read(const QString& statement, int maxRows, bool)
{
    check(statement, maxRows);
    try {
        const QSqlDatabase db = m_session.database();
        auto stream = std::make_unique<MariaDbStream>(m_session, mysqlOf(db), statement, MariaDbStream::Budget::AllRows,
                                                      maxRows);
        if (stream->fields().isEmpty())
            throw OleDbError::notAQuery();
        QSqlQuery query(new MariaDbResult(db.driver(), std::move(stream), m_wire.get(), maxRows));
        // The read's end is a step of its own, not part of the wait for rows.
        m_wire->awaitReply();
        m_check->endRead();
        return query;
    } catch (...) {
        m_check->endRead();
        throw;
    }
}

std::unique_ptr<RowReader> MariaDbProvider::stream(const QString& statement)
{
    check(statement, 0);
    std::unique_ptr<MariaDbStream> stream;
    try {
        stream = std::make_unique<MariaDbStream>(m_session, mysqlOf(m_session.database()), statement);
    } catch (...) {
        m_check->endRead();
        throw;
    }
    m_check->endRead();
    if (stream->fields().isEmpty())
        throw OleDbError::notAQuery();
    return stream;
}

void MariaDbProvider::rollback()
{
    m_wire->awaitReply();
    QSqlDatabase db = m_session.database();
    db.rollback();
    // Where the name is no native function it would call a function of the session's database.
    MYSQL* mysql = mysqlOf(db);
    if (!mysql || !hasReleaseAllLocks(mysql))
        return;
    QSqlQuery release(db);
    release.exec(QStringLiteral("DO RELEASE_ALL_LOCKS()"));
}

void MariaDbProvider::explain(const QSqlError& error, bool) const
{
    if (error.type() == QSqlError::ConnectionError || MariaDbStatementCheck::isLostConnection(error.nativeErrorCode().toUInt()))
        throwServerFailure();
}

bool MariaDbProvider::isUnknownName(const QSqlError& error) const { return error.nativeErrorCode() == QLatin1String("1054"); }

void MariaDbProvider::throwServerFailure() const
{
    const QString why = m_wire ? m_wire->failure() : QString();
    if (why.isEmpty())
        return;
    m_wire->cutOff(why);
    throw OleDbError(OleDbError::ProviderFailure, why);
}

} // namespace sources::mariadb

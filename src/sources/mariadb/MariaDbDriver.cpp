#include "sources/mariadb/MariaDbDriver.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/WireLimits.h"
#include "sources/mariadb/MariaDbTextResult.h"

#include <errmsg.h>
#include <mysql.h>

#include <cerrno>
#include <cstddef>
#include <limits>

#include <poll.h>

namespace sources::mariadb {

namespace {

// The stack of the library's non-blocking calls: room for a TLS handshake, under the sanitizers too.
constexpr std::size_t ConnectStack = std::size_t(512) << 10;

const char* textOrNull(const QByteArray& text, bool isNull) { return isNull ? nullptr : text.constData(); }

short eventsOf(int waits)
{
    return short(((waits & MYSQL_WAIT_READ) ? POLLIN : 0) | ((waits & MYSQL_WAIT_WRITE) ? POLLOUT : 0)
                 | ((waits & MYSQL_WAIT_EXCEPT) ? POLLPRI : 0));
}

// What poll() saw, as the library names it; an error or a hang-up of the socket wakes what waited on it, whose
// next step fails.
int waitsOf(short revents, int waits)
{
    if (revents & (POLLERR | POLLHUP | POLLNVAL))
        return waits & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    return ((revents & POLLIN) ? MYSQL_WAIT_READ : 0) | ((revents & POLLOUT) ? MYSQL_WAIT_WRITE : 0)
        | ((revents & POLLPRI) ? MYSQL_WAIT_EXCEPT : 0);
}

// The whole seconds a step of the library may wait: the library counts in seconds, the connection in milliseconds.
unsigned int secondsOf(int milliseconds) { return unsigned((qMax(1, milliseconds) + 999) / 1000); }

} // namespace

MariaDbDriver::MariaDbDriver(int milliseconds, int wake)
    : m_milliseconds(milliseconds)
    , m_wake(wake)
    , m_deadline(milliseconds)
{
}

const char* MariaDbDriver::allowedPlugins() { return "mysql_native_password,client_ed25519"; }

MariaDbDriver::~MariaDbDriver() { close(); }

MYSQL* MariaDbDriver::connectionOf(const QSqlDriver* driver)
{
    const auto* own = dynamic_cast<const MariaDbDriver*>(driver);
    return own ? own->m_mysql : nullptr;
}

QSqlError MariaDbDriver::errorOf(MYSQL* mysql, const QString& what, QSqlError::ErrorType type)
{
    return QSqlError(what, QString::fromUtf8(mysql_error(mysql)), type, QString::number(mysql_errno(mysql)));
}

bool MariaDbDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case QuerySize:
    case Unicode:
    case BLOB:
    case LowPrecisionNumbers: return true;
    default: return false;
    }
}

bool MariaDbDriver::open(const QString& db, const QString& user, const QString& password, const QString& host,
                         int port, const QString&)
{
    close();
    m_ended.clear();
    m_mysql = mysql_init(nullptr);
    if (!m_mysql || !connect(db, user, password, host, port)) {
        setLastError(m_mysql ? errorOf(m_mysql, QStringLiteral("Unable to connect"), QSqlError::ConnectionError)
                             : QSqlError(QStringLiteral("Unable to connect"), QStringLiteral("Out of memory."),
                                         QSqlError::ConnectionError));
        mysql_close(m_mysql);
        m_mysql = nullptr;
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

// The library's connection with its limits and its character set, each of its waits on the socket or on the
// interrupt, until the library is done: connected, or failed as a wait it was told had timed out fails.
bool MariaDbDriver::connect(const QString& db, const QString& user, const QString& password, const QString& host,
                            int port)
{
    const unsigned int seconds = secondsOf(m_milliseconds);
    const unsigned int noLocalFiles = 0;
    const std::size_t stack = ConnectStack;
    const bool set = mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds) == 0
        && mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &seconds) == 0
        && mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &seconds) == 0
        && mysql_optionsv(m_mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles) == 0
        && mysql_optionsv(m_mysql, MARIADB_OPT_RESTRICTED_AUTH, allowedPlugins()) == 0
        && mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4") == 0
        && mysql_optionsv(m_mysql, MYSQL_OPT_NONBLOCK, &stack) == 0;
    if (!set)
        return false;
    const QByteArray h = host.toUtf8(), u = user.toUtf8(), p = password.toUtf8(), d = db.toUtf8();
    MYSQL* connected = nullptr;
    finish(mysql_real_connect_start(&connected, m_mysql, textOrNull(h, host.isNull()), textOrNull(u, user.isNull()),
                                    textOrNull(p, password.isNull()), textOrNull(d, db.isNull()),
                                    port > -1 ? unsigned(port) : 0, nullptr, 0),
           [&](int events) { return mysql_real_connect_cont(&connected, m_mysql, events); });
    if (connected != m_mysql) {
        // The library's own text names the plugin from a buffer it has reused by then.
        if (m_ended.isEmpty() && mysql_errno(m_mysql) == CR_PLUGIN_NOT_ALLOWED)
            m_ended = QStringLiteral("The server asked for a login method that a data source does not use; a data "
                                     "source logs in only with %1.")
                          .arg(QString::fromLatin1(allowedPlugins()).replace(QLatin1Char(','), QStringLiteral(", ")));
        return false;
    }
    // As Qt's driver does, the server is asked for the character set too, which sets the connection's collation.
    int failed = 0;
    finish(mysql_set_character_set_start(&failed, m_mysql, "utf8mb4"),
           [&](int events) { return mysql_set_character_set_cont(&failed, m_mysql, events); });
    return failed == 0;
}

bool MariaDbDriver::killQuery(unsigned long thread)
{
    if (!isOpen())
        return false;
    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(thread));
    int failed = 0;
    finish(mysql_real_query_start(&failed, m_mysql, kill.constData(), static_cast<unsigned long>(kill.size())),
           [&](int events) { return mysql_real_query_cont(&failed, m_mysql, events); });
    return failed == 0 && m_ended.isEmpty();
}

void MariaDbDriver::finish(int waits, const std::function<int(int)>& resume)
{
    while (waits != 0)
        waits = resume(wait(waits));
}

// Waits for what the library waits for; once the session is interrupted or the connection's time has passed, tells
// the library its wait timed out, which ends the opening.
int MariaDbDriver::wait(int waits)
{
    qint64 ms = qMax<qint64>(0, m_deadline.remainingTime());
    if (waits & MYSQL_WAIT_TIMEOUT)
        ms = qMin<qint64>(ms, mysql_get_timeout_value_ms(m_mysql));
    pollfd p[2] = {{int(mysql_get_socket(m_mysql)), eventsOf(waits), 0}, {m_wake, POLLIN, 0}};
    int ready = 0;
    do
        ready = ::poll(p, 2, int(qMin<qint64>(ms, std::numeric_limits<int>::max())));
    while (ready < 0 && errno == EINTR);
    // The library's own time for a step is the connection's time too: a step that reaches it is late as well.
    if (p[1].revents != 0)
        m_ended = ConnectionInterrupt::stoppedText();
    else if (ready == 0 || m_deadline.hasExpired())
        m_ended = WireLimits::connectTooLong(int(secondsOf(m_milliseconds)));
    if (!m_ended.isEmpty() || ready <= 0)
        return MYSQL_WAIT_TIMEOUT;
    return waitsOf(p[0].revents, waits);
}

void MariaDbDriver::close()
{
    if (!m_mysql)
        return;
    mysql_close(m_mysql);
    m_mysql = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult* MariaDbDriver::createResult() const { return new MariaDbTextResult(this); }

bool MariaDbDriver::command(const char* sql, const QString& what)
{
    if (!isOpen())
        return false;
    if (mysql_query(m_mysql, sql) == 0)
        return true;
    setLastError(errorOf(m_mysql, what, QSqlError::StatementError));
    return false;
}

bool MariaDbDriver::beginTransaction() { return command("BEGIN WORK", QStringLiteral("Unable to begin transaction")); }

bool MariaDbDriver::commitTransaction() { return command("COMMIT", QStringLiteral("Unable to commit transaction")); }

bool MariaDbDriver::rollbackTransaction() { return command("ROLLBACK", QStringLiteral("Unable to rollback transaction")); }

} // namespace sources::mariadb

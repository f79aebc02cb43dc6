#include "platform/oledb/ConnectionInterrupt.h"


#include <QByteArray>
#include <QSqlDatabase>

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

namespace platform::oledb {

namespace {

// The login of a MariaDB session, for the second connection that stops its statement.
struct MariaDbLogin {
    QByteArray host, user, password;
    unsigned int port = 0;
    unsigned int connectTimeout = 0;
    unsigned long thread = 0;
};

// Runs a request to a server on a thread of its own, so that a server that does not answer holds nobody; without
// a thread to spare the request is left out, and sever() is what remains.
template <typename Fn>
void detached(Fn&& fn)
{
    try {
        std::thread(std::forward<Fn>(fn)).detach();
    } catch (const std::system_error&) {
    }
}

void killQuery(const MariaDbLogin& login)
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        return;
    // The same address and login as the session's, within a few seconds at every step.
    const unsigned int wait = login.connectTimeout;
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &wait);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &wait);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &wait);
    const auto text = [](const QByteArray& b) { return b.isEmpty() ? nullptr : b.constData(); };
    if (mysql_real_connect(mysql, text(login.host), text(login.user), login.password.constData(), nullptr, login.port,
                           nullptr, 0)) {
        const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(login.thread));
        mysql_real_query(mysql, kill.constData(), static_cast<unsigned long>(kill.size()));
    }
    mysql_close(mysql);
    mysql_thread_end();
}

} // namespace

struct ConnectionInterrupt::Target {
    enum class Kind { Postgres, MariaDb, Sqlite } kind = Kind::Sqlite;
    std::shared_ptr<PGcancel> pgCancel;
    MariaDbLogin mariaDb;
    sqlite3* sqlite = nullptr;
    int socket = -1;
};

ConnectionInterrupt::ConnectionInterrupt() = default;

ConnectionInterrupt::~ConnectionInterrupt() = default;

QString ConnectionInterrupt::stoppedText()
{
    return QStringLiteral("The read was stopped before its end.");
}

void ConnectionInterrupt::interrupt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_interrupted.exchange(true))
        return;
    request();
}

void ConnectionInterrupt::sever()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted.store(true);
    request();
    // The session's thread closes the socket only after detach(), which waits for this lock.
    if (m_target && m_target->socket >= 0)
        ::shutdown(m_target->socket, SHUT_RDWR);
}

void ConnectionInterrupt::request()
{
    if (!m_target)
        return;
    switch (m_target->kind) {
    case Target::Kind::Postgres:
        detached([cancel = m_target->pgCancel] {
            char error[256];
            PQcancel(cancel.get(), error, int(sizeof error));
        });
        break;
    case Target::Kind::MariaDb: detached([login = m_target->mariaDb] { killQuery(login); }); break;
    case Target::Kind::Sqlite: sqlite3_interrupt(m_target->sqlite); break;
    }
}

void ConnectionInterrupt::attachPostgres(pg_conn* connection)
{
    auto target = std::make_shared<Target>();
    target->kind = Target::Kind::Postgres;
    target->pgCancel = std::shared_ptr<PGcancel>(PQgetCancel(connection), &PQfreeCancel);
    target->socket = PQsocket(connection);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = target->pgCancel ? std::move(target) : nullptr;
}

void ConnectionInterrupt::attachMariaDb(st_mysql* connection, const QSqlDatabase& login, int connectTimeout)
{
    auto target = std::make_shared<Target>();
    target->kind = Target::Kind::MariaDb;
    target->mariaDb.host = login.hostName().toUtf8();
    target->mariaDb.user = login.userName().toUtf8();
    target->mariaDb.password = login.password().toUtf8();
    target->mariaDb.port = static_cast<unsigned int>(qMax(0, login.port()));
    target->mariaDb.connectTimeout = static_cast<unsigned int>(qBound(1, connectTimeout, 5));
    target->mariaDb.thread = mysql_thread_id(connection);
    target->socket = static_cast<int>(mysql_get_socket(connection));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = std::move(target);
}

void ConnectionInterrupt::attachSqlite(sqlite3* db)
{
    auto target = std::make_shared<Target>();
    target->sqlite = db;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = std::move(target);
}

void ConnectionInterrupt::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target.reset();
}

} // namespace platform::oledb

#include "sources/mariadb/MariaDbWire.h"

#include <mysql.h>

#include <ma_pvio.h>

#include <mutex>

// The client library's hook on every read and write of every connection (its plugin interface); it is exported by
// the library but declared in no header of its own.
extern "C" int ma_pvio_register_callback(my_bool registerCallback,
                                         void (*callback)(int mode, MYSQL* mysql, const uchar* buffer, size_t length));

namespace sources::mariadb {

namespace {

constexpr char UserDataKey[] = "lumetra wire";

// The connection this thread is opening, if any.
thread_local MariaDbWire::Opening* t_opening = nullptr;

} // namespace

MariaDbWire::MariaDbWire(st_mysql* mysql, const WireLimits& limits)
    : m_mysql(mysql)
    , m_limits(limits)
{
    hook();
    mysql_optionsv(m_mysql, MARIADB_OPT_USERDATA, const_cast<char*>(UserDataKey), static_cast<void*>(this));
    awaitReply();
}

void MariaDbWire::hook()
{
    static std::once_flag hooked;
    std::call_once(hooked, [] { ma_pvio_register_callback(1, &MariaDbWire::onRead); });
}

MariaDbWire::Opening::Opening(int seconds)
    : m_seconds(seconds)
    , m_outer(t_opening)
{
    hook();
    m_since.start();
    t_opening = this;
}

MariaDbWire::Opening::~Opening() { t_opening = m_outer; }

void MariaDbWire::Opening::onRead(st_mysql* mysql, qint64 length)
{
    if (!m_failure.isEmpty())
        return;
    m_read += length;
    if (m_read > WireLimits::StepBytes)
        m_failure = WireLimits::openingTooLarge();
    else if (m_since.elapsed() >= qint64(m_seconds) * 1000)
        m_failure = WireLimits::connectTooLong(m_seconds);
    else
        return;
    mariadb_cancel(mysql);
}

MariaDbWire* MariaDbWire::of(st_mysql* mysql)
{
    void* wire = nullptr;
    if (!mysql || mysql_get_optionv(mysql, MARIADB_OPT_USERDATA, const_cast<char*>(UserDataKey), &wire) != 0)
        return nullptr;
    return static_cast<MariaDbWire*>(wire);
}

void MariaDbWire::onRead(int mode, st_mysql* mysql, const unsigned char*, std::size_t length)
{
    // Mode 0 is a read; a failed read passes a length of -1.
    if (mode != 0 || ssize_t(length) <= 0)
        return;
    MariaDbWire* wire = of(mysql);
    if (!wire) {
        if (t_opening)
            t_opening->onRead(mysql, qint64(length));
        return;
    }
    if (wire->isCutOff())
        return;
    wire->m_read += qint64(length);
    if (wire->m_read - wire->m_mark > wire->m_budget)
        wire->cutOff(WireLimits::replyTooLarge(wire->m_budget));
    // The library's time limit holds for each read alone: a server that sends a byte now and then would never
    // meet it.
    else if (wire->timeIsUp())
        wire->cutOff(wire->lateAnswer());
}

bool MariaDbWire::timeIsUp() const
{
    return m_seconds > 0 && m_since.isValid() && m_since.elapsed() >= qint64(m_seconds) * 1000;
}

QString MariaDbWire::lateAnswer() const { return WireLimits::noAnswer(m_seconds); }

void MariaDbWire::await(int seconds, qint64 bytes)
{
    m_seconds = seconds;
    m_budget = bytes;
    m_mark = m_read;
    m_since.start();
    // In seconds, as the library takes them; 0 sets no limit.
    if (MARIADB_PVIO* pvio = m_mysql->net.pvio) {
        pvio->methods->set_timeout(pvio, PVIO_READ_TIMEOUT, seconds);
        pvio->methods->set_timeout(pvio, PVIO_WRITE_TIMEOUT, seconds);
    }
}

void MariaDbWire::awaitReply() { await(m_limits.replySeconds, WireLimits::StepBytes); }

void MariaDbWire::awaitRows() { await(m_limits.rowsSeconds, WireLimits::RowsBytes); }

void MariaDbWire::nextRow()
{
    m_mark = m_read;
    m_since.start();
}

void MariaDbWire::cutOff(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why;
    mariadb_cancel(m_mysql);
}

QString MariaDbWire::failure() const
{
    if (!m_failure.isEmpty())
        return m_failure;
    return timeIsUp() ? lateAnswer() : QString();
}

} // namespace sources::mariadb

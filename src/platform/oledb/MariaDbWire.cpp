#include "platform/oledb/MariaDbWire.h"

#include <mysql.h>

#include <ma_pvio.h>

#include <mutex>

// The client library's hook on every read and write of every connection (its plugin interface); it is exported by
// the library but declared in no header of its own.
extern "C" int ma_pvio_register_callback(my_bool registerCallback,
                                         void (*callback)(int mode, MYSQL* mysql, const uchar* buffer, size_t length));

namespace platform::oledb {

namespace {

constexpr char UserDataKey[] = "lumetra wire";

QString megabytes(qint64 bytes) { return QString::number(bytes >> 20); }

} // namespace

MariaDbWire::MariaDbWire(st_mysql* mysql, const Times& times)
    : m_mysql(mysql)
    , m_times(times)
{
    static std::once_flag hooked;
    std::call_once(hooked, [] { ma_pvio_register_callback(1, &MariaDbWire::onRead); });
    mysql_optionsv(m_mysql, MARIADB_OPT_USERDATA, const_cast<char*>(UserDataKey), static_cast<void*>(this));
    awaitReply();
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
    if (!wire || wire->isCutOff())
        return;
    wire->m_read += qint64(length);
    if (wire->m_read - wire->m_mark > wire->m_budget)
        wire->cutOff(QStringLiteral("The server sent more than %1 MB in one reply; the read was stopped.").arg(megabytes(wire->m_budget)));
}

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

void MariaDbWire::awaitReply() { await(m_times.replySeconds, StepBytes); }

void MariaDbWire::awaitRows() { await(m_times.rowsSeconds, RowsBytes); }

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
    if (m_seconds > 0 && m_since.isValid() && m_since.elapsed() >= qint64(m_seconds) * 1000)
        return QStringLiteral("The server did not answer within %1 s.").arg(m_seconds);
    return QString();
}

} // namespace platform::oledb

#include "sources/postgresql/PgWire.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/postgresql/PgCancelRequest.h"

#include <libpq-events.h>
#include <libpq-fe.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace sources::postgresql {

namespace {

// Owns each connection's wire: it goes when libpq destroys the connection.
int wireEvent(PGEventId event, void* info, void* /*passThrough*/)
{
    if (event == PGEVT_CONNDESTROY) {
        const PGconn* conn = static_cast<PGEventConnDestroy*>(info)->conn;
        delete PgWire::of(conn);
    }
    return 1;
}

// The server's notices (a NOTICE of a function, its LOG lines) are its own affair; nothing prints them.
void dropNotice(void*, const char*) {}

// Milliseconds left before the deadline, for poll(): -1 for none.
int msLeft(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    return int(qBound<qint64>(0, deadline.remainingTime(), qint64(std::numeric_limits<int>::max())));
}

// The bytes a TCP socket has received since it opened (those still queued for reading among them); 0 for any other
// socket, whose bytes are then not counted.
qint64 socketBytes(int socket)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (socket < 0 || getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return 0;
    return qint64(info.tcpi_bytes_received);
}

// Waits as poll() does for the socket's events, within the deadline; -2 once `wake` polls readable instead.
int awaitSocket(int socket, short events, const QDeadlineTimer& deadline, int wake, short* revents)
{
    pollfd p[2] = {{socket, events, 0}, {wake, POLLIN, 0}};
    const int ready = ::poll(p, wake >= 0 ? 2 : 1, msLeft(deadline));
    if (ready > 0 && p[1].revents != 0)
        return -2;
    *revents = p[0].revents;
    return ready;
}

} // namespace

PgWire::PgWire(pg_conn* connection, const WireLimits& limits, int wake)
    : m_conn(connection)
    , m_limits(limits)
    , m_wake(wake)
{
}

pg_conn* PgWire::connect(const QList<QByteArray>& keywords, const QList<QByteArray>& values, const WireLimits& limits,
                         int wake, QString* error)
{
    // A connection string, not libpq's arrays of keywords: those drop an empty value, which then libpq takes from
    // its environment (an empty password from PGPASSWORD).
    QByteArray conninfo;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        QByteArray value = values[i];
        value.replace('\\', "\\\\").replace('\'', "\\'");
        conninfo += keywords[i] + "='" + value + "' ";
    }
    PGconn* conn = PQconnectStart(conninfo.constData());
    const auto fail = [&](const QString& text) -> pg_conn* {
        *error = text.isEmpty() ? QStringLiteral("The connection to the server failed.") : text;
        PQfinish(conn);
        return nullptr;
    };
    if (!conn)
        return fail(QStringLiteral("There is not enough memory to open a connection."));
    const QDeadlineTimer deadline(qint64(limits.connectSeconds) * 1000);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED || PQstatus(conn) == CONNECTION_BAD)
            return fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        short revents = 0;
        const int ready = awaitSocket(PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), deadline,
                                      wake, &revents);
        if (ready == -2)
            return fail(ConnectionInterrupt::stoppedText());
        if (ready == 0)
            return fail(WireLimits::connectTooLong(limits.connectSeconds));
        if (ready < 0 && errno != EINTR)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        // A login that never ends in a login (notices, long messages) is as good as no answer.
        if (socketBytes(PQsocket(conn)) > WireLimits::StepBytes)
            return fail(WireLimits::openingTooLarge());
        state = PQconnectPoll(conn);
    }
    if (PQsetnonblocking(conn, 1) != 0)
        return fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    PQsetNoticeProcessor(conn, dropNotice, nullptr);
    std::unique_ptr<PgWire> wire(new PgWire(conn, limits, wake));
    if (!PQregisterEventProc(conn, wireEvent, "lumetra wire", nullptr) || !PQsetInstanceData(conn, wireEvent, wire.get()))
        return fail(QStringLiteral("The connection to the server cannot be watched."));
    wire.release();
    return conn;
}

PgWire* PgWire::of(const pg_conn* connection)
{
    return connection ? static_cast<PgWire*>(PQinstanceData(connection, wireEvent)) : nullptr;
}

PgWire::Wait PgWire::replyWait() const
{
    return Wait{QDeadlineTimer(qint64(m_limits.replySeconds) * 1000), m_limits.replySeconds, WireLimits::StepBytes};
}

PgWire::Wait PgWire::rowsWait() const
{
    const QDeadlineTimer until = m_limits.rowsSeconds > 0 ? QDeadlineTimer(qint64(m_limits.rowsSeconds) * 1000)
                                                         : QDeadlineTimer(QDeadlineTimer::Forever);
    return Wait{until, m_limits.rowsSeconds, WireLimits::RowsBytes};
}

void PgWire::markReply()
{
    m_mark = socketBytes(PQsocket(m_conn));
    m_readSinceMark = false;
}

qint64 PgWire::replyBytes() const { return socketBytes(PQsocket(m_conn)) - m_mark; }

void PgWire::cutOff(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why;
    const int socket = PQsocket(m_conn);
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    // libpq reads the end of the connection and marks it broken.
    PQconsumeInput(m_conn);
}

// Waits for the socket's events within the wait's time: those that came, 0 when the time passed, -1 when poll()
// failed, -2 when the session was interrupted, which cuts the server off.
int PgWire::poll(short events, const Wait& wait)
{
    short revents = 0;
    const int ready = awaitSocket(PQsocket(m_conn), events, wait.until, m_wake, &revents);
    if (ready == -2)
        cutOff(ConnectionInterrupt::stoppedText());
    return ready > 0 ? revents : ready;
}

// Sends what libpq holds of the request, answering the server's input meanwhile so that neither side waits on the
// other.
bool PgWire::flush(const Wait& wait)
{
    for (;;) {
        const int pending = PQflush(m_conn);
        if (pending <= 0)
            return pending == 0;
        const int ready = poll(POLLIN | POLLOUT, wait);
        if (ready == -2)
            return false;
        if (ready == 0) {
            cutOff(QStringLiteral("The server did not take the request within %1 s.").arg(wait.seconds));
            return false;
        }
        if (ready > 0 && (ready & POLLIN) && !consume(wait))
            return false;
    }
}

// Reads what the socket holds into libpq, within the bytes the reply may bring.
bool PgWire::consume(const Wait& wait)
{
    if (!PQconsumeInput(m_conn))
        return false;
    m_readSinceMark = true;
    if (wait.bytes > 0 && replyBytes() > wait.bytes) {
        cutOff(WireLimits::replyTooLarge(wait.bytes));
        return false;
    }
    return true;
}

bool PgWire::waitForInput(const Wait& wait)
{
    // A connection libpq has dropped has no socket left to wait on.
    if (!flush(wait) || PQsocket(m_conn) < 0)
        return false;
    const int ready = poll(POLLIN, wait);
    if (ready == -2)
        return false;
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0) {
        cutOff(WireLimits::noAnswer(wait.seconds));
        return false;
    }
    return consume(wait);
}

// Until a result can be taken without waiting. A connection the server broke may still hold its last words (its
// error), which libpq then gives as a result.
bool PgWire::await(const Wait& wait)
{
    while (PQisBusy(m_conn))
        if (!waitForInput(wait))
            return !isCutOff() && PQstatus(m_conn) == CONNECTION_BAD;
    return true;
}

bool PgWire::sent(int accepted)
{
    if (!accepted)
        return false;
    markReply();
    return flush(replyWait());
}

// Every result of the request, kept as PQexec keeps them: the first error, else the last result.
pg_result* PgWire::lastResult(const Wait& wait)
{
    PGresult* kept = nullptr;
    for (;;) {
        if (!await(wait)) {
            PQclear(kept);
            return nullptr;
        }
        PGresult* r = PQgetResult(m_conn);
        if (!r)
            break;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COPY_OUT || status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) {
            PQclear(r);
            PQclear(kept);
            cutOff(QStringLiteral("The server began a copy that was not asked for."));
            return nullptr;
        }
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    m_lastReplyBytes = replyBytes();
    return kept;
}

namespace {

// One step of a connection: libpq's blocking call when the connection has no wire, else the asynchronous call,
// whose reply is awaited within a reply's time and bytes.
template <typename Send, typename Blocking>
pg_result* step(pg_conn* connection, Send send, Blocking blocking)
{
    PgWire* wire = PgWire::of(connection);
    if (!wire)
        return blocking();
    return wire->stepSent(send()) ? wire->stepResult() : nullptr;
}

} // namespace

pg_result* PgWire::execParams(pg_conn* connection, const char* command, int nParams, const unsigned int* types,
                              const char* const* values, const int* lengths, const int* formats, int resultFormat)
{
    return step(
        connection, [&] { return PQsendQueryParams(connection, command, nParams, types, values, lengths, formats, resultFormat); },
        [&] { return PQexecParams(connection, command, nParams, types, values, lengths, formats, resultFormat); });
}

pg_result* PgWire::prepare(pg_conn* connection, const char* name, const char* query, int nParams,
                           const unsigned int* types)
{
    return step(
        connection, [&] { return PQsendPrepare(connection, name, query, nParams, types); },
        [&] { return PQprepare(connection, name, query, nParams, types); });
}

pg_result* PgWire::describePrepared(pg_conn* connection, const char* name)
{
    return step(
        connection, [&] { return PQsendDescribePrepared(connection, name); }, [&] { return PQdescribePrepared(connection, name); });
}

pg_result* PgWire::describePortal(pg_conn* connection, const char* name)
{
    return step(
        connection, [&] { return PQsendDescribePortal(connection, name); }, [&] { return PQdescribePortal(connection, name); });
}

bool PgWire::stepSent(int accepted)
{
    m_outOfMemory = false;
    m_rowsAsked = -1;
    m_counted = false;
    return sent(accepted);
}

pg_result* PgWire::stepResult() { return lastResult(replyWait()); }

QString PgWire::errorText(pg_conn* connection, const pg_result* result)
{
    QString text = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    if (!text.isEmpty())
        return text;
    if (const PgWire* wire = of(connection); wire && wire->isCutOff())
        return wire->failure();
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

bool PgWire::send(const QByteArray& sql)
{
    return stepSent(PQsendQueryParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
}

bool PgWire::sendRows(const QByteArray& sql, qint64 rows, bool binary)
{
    m_outOfMemory = false;
    m_rowsAsked = rows;
    const int accepted = PQsendQueryParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, binary ? 1 : 0);
    // Row by row only when asked before anything else happens on the connection.
    m_counted = accepted && rows <= CountedRows && PQsetSingleRowMode(m_conn) == 1;
    return sent(accepted);
}

pg_result* PgWire::receiveRows()
{
    const qint64 asked = m_rowsAsked;
    m_rowsAsked = -1;
    PGresult* rows = m_counted ? countedRows(asked) : lastResult(rowsWait());
    if (rows && asked >= 0 && PQntuples(rows) > asked) {
        PQclear(rows);
        cutOff(WireLimits::moreRowsThanAsked());
        return nullptr;
    }
    return rows;
}

namespace {

std::atomic<qint64> gatheredBytesLimit{std::numeric_limits<qint64>::max()};

// Appends the single row of `row` to `rows` (created from it when null); false when memory runs out.
bool gather(PGresult*& rows, const PGresult* row, int index)
{
    if (!rows)
        rows = PQcopyResult(row, PG_COPYRES_ATTRS);
    if (!rows)
        return false;
    for (int f = 0; f < PQnfields(row); ++f) {
        const bool null = PQgetisnull(row, 0, f);
        if (!PQsetvalue(rows, index, f, null ? nullptr : PQgetvalue(row, 0, f), null ? -1 : PQgetlength(row, 0, f)))
            return false;
    }
    return qint64(PQresultMemorySize(rows)) <= gatheredBytesLimit.load();
}

} // namespace

void PgWire::setGatheredBytesLimit(qint64 bytes) { gatheredBytesLimit.store(bytes); }

// The rows of a small fetch, one result each, counted as they arrive, gathered into one result; the first error
// instead, once every result is read. Rows that could not all be kept are no result: outOfMemory() tells.
pg_result* PgWire::countedRows(qint64 asked)
{
    const Wait wait = rowsWait();
    PGresult* rows = nullptr;
    PGresult* error = nullptr;
    qint64 count = 0;
    bool kept = true;
    const auto drop = [&] {
        PQclear(rows);
        PQclear(error);
        return nullptr;
    };
    for (;;) {
        if (!await(wait))
            return drop();
        PGresult* r = PQgetResult(m_conn);
        if (!r)
            break;
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            if (++count > asked) {
                PQclear(r);
                cutOff(WireLimits::moreRowsThanAsked());
                return drop();
            }
            if (!error && kept && !gather(rows, r, int(count - 1))) {
                kept = false;
                PQclear(rows);
                rows = nullptr;
            }
            PQclear(r);
            break;
        case PGRES_TUPLES_OK:
            // The end of the rows: it describes them when none came.
            if (rows || error || !kept)
                PQclear(r);
            else
                rows = r;
            break;
        default:
            if (error)
                PQclear(r);
            else
                error = r;
            break;
        }
    }
    m_lastReplyBytes = replyBytes();
    if (error) {
        PQclear(rows);
        return error;
    }
    m_outOfMemory = !kept;
    return rows;
}

pg_result* PgWire::result()
{
    const Wait wait = replyWait();
    if (!await(wait))
        return nullptr;
    return PQgetResult(m_conn);
}

int PgWire::copyData(char** buffer)
{
    const Wait wait = rowsWait();
    for (;;) {
        const int length = PQgetCopyData(m_conn, buffer, 1);
        if (length != 0) {
            // The next message has a reply's bytes of its own, counted from the socket's last read: messages that
            // had arrived with this one cost no count.
            if (m_readSinceMark)
                markReply();
            return length;
        }
        if (!waitForInput(wait))
            return -2;
    }
}

bool PgWire::discardResults()
{
    const Wait wait = replyWait();
    markReply();
    for (;;) {
        if (!await(wait))
            return false;
        PGresult* r = PQgetResult(m_conn);
        if (!r)
            return true;
        const bool copying = PQresultStatus(r) == PGRES_COPY_OUT;
        PQclear(r);
        while (copying) {
            char* rest = nullptr;
            const int length = PQgetCopyData(m_conn, &rest, 1);
            PQfreemem(rest);
            if (length < 0)
                break;
            if (length == 0 && !waitForInput(wait))
                return false;
        }
    }
}

void PgWire::cancel()
{
    PgCancelRequest request(m_conn);
    request.send();
    if (request.valid() && !request.finish())
        cutOff(QStringLiteral("The server did not take the request to stop the statement within %1 s.")
                   .arg(PgCancelRequest::Seconds));
}

} // namespace sources::postgresql

#include "pivot/CubeFetcher.h"

#include "pivot/FlatMap64.h"
#include "pivot/PivotError.h"

#include "sources/Connection.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/RowStream.h"

#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace pivot {

namespace {

using sources::RowStream;

constexpr std::uint64_t kMaxRows = std::uint64_t(std::numeric_limits<qint32>::max());

[[noreturn]] void fail(const QString& description)
{
    throw PivotError(PivotError::Fail, description);
}

// A failure of the fetch's own (a limit it keeps), which a stop asked meanwhile does not turn into a stop.
struct OwnFailure {
    QString description;
};

QString wrapped(const QString& statement)
{
    // New lines keep a comment at the end of the statement from swallowing the closing parenthesis.
    return QStringLiteral("(\n") + statement + QStringLiteral("\n) lumetra_src");
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Encodes the rows of a stream into the columns of new fact data. Values are recognised by the raw form the source's
// reader gives them, so only a value not seen before in a column is converted and looked up by name.
// Each column's codes and numbers are gathered for a batch of rows and appended to the column in one go.
class Encoder {
public:
    static constexpr std::size_t Batch = 4096;

    Encoder(const std::vector<CubeFetcher::Source>& fields, const RowStream& rs, std::size_t memoryLimit)
        : m_rs(rs)
        , m_data(std::make_shared<CubeData>())
        , m_memoryLimit(memoryLimit)
    {
        int read = 0;
        m_data->columns.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            Column& c = m_data->columns[i];
            c.measure = fields[i].measure;
            if (fields[i].calculated)
                continue;
            Slot s;
            s.column = &c;
            s.source = read++;
            s.plainNumbers = rs.fields()[s.source].type != sources::adBoolean;
            if (c.measure)
                s.numbers.resize(Batch);
            else
                s.codes.resize(Batch);
            m_slots.push_back(std::move(s));
        }
    }

    // Fact data of these fields without a row: what a fetch stopped before its first row keeps.
    static std::shared_ptr<CubeData> empty(const std::vector<CubeFetcher::Source>& fields)
    {
        auto data = std::make_shared<CubeData>();
        data->columns.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            data->columns[i].measure = fields[i].measure;
        return data;
    }

    void append()
    {
        for (Slot& s : m_slots) {
            if (s.column->measure)
                gatherMeasure(s);
            else
                s.codes[m_pending] = codeOf(s);
        }
        if (++m_pending == Batch)
            flush();
    }

    std::shared_ptr<CubeData> finish()
    {
        flush();
        for (Column& c : m_data->columns)
            if (c.measure && c.values.size() < m_data->rows)
                c.values.fillNull(m_data->rows);
        return std::move(m_data);
    }

private:
    struct Slot {
        Column* column = nullptr;
        int source = 0;
        bool plainNumbers = true;
        std::int64_t nullCode = -1;
        FlatMap64 integers;
        FlatMap64 reals;
        FlatMap64 keys;
        std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> texts;
        // The batch: a dimension's codes, or a measure's numbers with the kinds of the rows that are not plain.
        std::vector<std::uint32_t> codes;
        std::vector<double> numbers;
        std::vector<std::pair<std::uint32_t, MeasureColumn::Kind>> odd;
    };

    // Appends the pending rows to every column.
    void flush()
    {
        if (m_pending == 0)
            return;
        for (Slot& s : m_slots) {
            if (!s.column->measure) {
                s.column->codes.append(s.codes.data(), m_pending);
                continue;
            }
            MeasureColumn& values = s.column->values;
            if (s.odd.empty()) {
                values.append(s.numbers.data(), m_pending);
                continue;
            }
            std::size_t odd = 0;
            for (std::size_t r = 0; r < m_pending; ++r) {
                const bool plain = odd == s.odd.size() || s.odd[odd].first != r;
                values.push(s.numbers[r], plain ? MeasureColumn::Kind::Number : s.odd[odd++].second);
            }
            s.odd.clear();
        }
        m_data->rows += m_pending;
        m_pending = 0;
        std::size_t columns = 0;
        for (const Slot& s : m_slots)
            columns += s.column->measure ? s.column->values.memoryBytes() : s.column->codes.memoryBytes();
        checkMemory(columns);
    }

    // The rows read so far take what their columns hold and what their distinct values cost (the item and the
    // encoder's own key of it); past the limit the fetch fails.
    void checkMemory(std::size_t columns)
    {
        m_columnBytes = columns;
        if (m_memoryLimit > 0 && m_columnBytes + m_valueBytes > m_memoryLimit)
            throw OwnFailure{CubeFetcher::tooLargeText(m_memoryLimit)};
    }

    std::uint32_t convert(Slot& s)
    {
        const std::uint32_t before = s.column->dict.size();
        const std::uint32_t code = s.column->dict.intern(values::toDictValue(m_rs.value(s.source)));
        if (s.column->dict.size() != before) {
            m_valueBytes += sizeof(DictValue) + std::size_t(s.column->dict.value(code).name.size()) * 4 + 64;
            checkMemory(m_columnBytes);
        }
        return code;
    }

    std::uint32_t cached(FlatMap64& map, std::uint64_t key, Slot& s)
    {
        const std::int32_t found = map.find(key);
        if (found >= 0)
            return std::uint32_t(found);
        const std::uint32_t code = convert(s);
        bool inserted = false;
        map.findOrInsert(key, std::int32_t(code), &inserted);
        return code;
    }

    std::uint32_t codeOf(Slot& s)
    {
        switch (m_rs.cell(s.source)) {
        case RowStream::Cell::Null:
            if (s.nullCode < 0)
                s.nullCode = s.column->dict.intern(DictValue{});
            return std::uint32_t(s.nullCode);
        case RowStream::Cell::Integer: return cached(s.integers, std::uint64_t(m_rs.integer(s.source)), s);
        case RowStream::Cell::Keyed: return cached(s.keys, std::uint64_t(m_rs.key(s.source)), s);
        case RowStream::Cell::Real: {
            const double d = m_rs.real(s.source);
            std::uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            return cached(s.reals, bits, s);
        }
        case RowStream::Cell::Text: {
            const QByteArrayView raw = m_rs.utf8(s.source);
            const std::string_view key(raw.data(), std::size_t(raw.size()));
            const auto it = s.texts.find(key);
            if (it != s.texts.end())
                return it->second;
            const std::uint32_t code = convert(s);
            s.texts.emplace(std::string(key), code);
            return code;
        }
        default: return convert(s);
        }
    }

    void gatherMeasure(Slot& s)
    {
        double& out = s.numbers[m_pending];
        switch (m_rs.cell(s.source)) {
        case RowStream::Cell::Null:
            out = 0;
            s.odd.emplace_back(std::uint32_t(m_pending), MeasureColumn::Kind::Null);
            return;
        case RowStream::Cell::Integer:
            if (s.plainNumbers) {
                out = double(m_rs.integer(s.source));
                return;
            }
            break;
        case RowStream::Cell::Real: out = m_rs.real(s.source); return;
        default: break;
        }
        MeasureColumn::Kind kind = MeasureColumn::Kind::Number;
        out = values::toMeasure(m_rs.value(s.source), &kind);
        if (kind != MeasureColumn::Kind::Number)
            s.odd.emplace_back(std::uint32_t(m_pending), kind);
    }

    const RowStream& m_rs;
    std::shared_ptr<CubeData> m_data;
    std::vector<Slot> m_slots;
    std::size_t m_pending = 0;   // rows of the batch not yet appended
    const std::size_t m_memoryLimit;
    std::size_t m_columnBytes = 0;
    std::size_t m_valueBytes = 0;
};

// What the worker and the calling thread share. The worker moves the phase forward; the caller hands back
// the statement to run, and asks it to stop (keeping the rows) or to abort (the caller gave up). Either way the
// caller interrupts the worker's connection, which the worker publishes before it connects.
struct Channel {
    enum class Phase { Connecting, Composed, Reading, Done, Failed };

    std::mutex mutex;
    std::condition_variable wake;
    Phase phase = Phase::Connecting;
    QString sql;
    bool sqlReady = false;
    QString error;
    std::shared_ptr<CubeData> data;
    std::shared_ptr<sources::ConnectionInterrupt> interrupt;
    std::atomic<std::uint64_t> rows{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> abort{false};

    void moveTo(Phase p)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            phase = p;
        }
        wake.notify_all();
    }
    void end(Phase p, std::shared_ptr<CubeData> rows, const QString& why = QString())
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            data = std::move(rows);
            error = why;
            phase = p;
        }
        wake.notify_all();
    }
    // Called with the mutex held: stops the worker's statement on the server (before it connects, it will not start).
    void interruptLocked()
    {
        if (interrupt)
            interrupt->interrupt();
    }
    bool ended() const { return phase == Phase::Done || phase == Phase::Failed; }
};

// The result columns of a statement ready to be wrapped, from a run of the wrapped statement that gives no row.
QStringList probedColumns(sources::Connection& connection, const QString& statement)
{
    QStringList columns;
    auto probe = connection.stream(QStringLiteral("SELECT * FROM ") + wrapped(statement) + QStringLiteral(" WHERE ")
                                   + connection.noRowsCondition());
    for (const auto& f : probe->fields())
        columns << f.name;
    return columns;
}

// The select items of the fetch: a field named like a result column of the statement is that column, quoted as a
// name whatever it holds; any other is an expression, which must stay one item of the list.
QStringList selectItems(const CubeFetcher::Request& request, sources::Connection& connection, const QString& statement)
{
    const QStringList columns = probedColumns(connection, statement);
    QStringList items;
    for (const CubeFetcher::Source& f : request.fields) {
        if (f.calculated)
            continue;
        QString expression;
        for (const QString& column : columns) {
            if (column.compare(f.name, Qt::CaseInsensitive) == 0) {
                expression = connection.quoteName(column);
                break;
            }
        }
        if (expression.isEmpty()) {
            connection.checkExpression(f.name);
            expression = f.name;
        }
        items << expression + QLatin1Char(' ') + QLatin1Char(f.measure ? 'm' : 'f') + QString::number(items.size() + 1);
    }
    return items;
}

// Reads the rows into the encoder, which it makes once the statement runs. Throws what the source throws.
void read(const CubeFetcher::Request& request, sources::Connection& connection, Channel& ch,
          std::unique_ptr<Encoder>& encoder)
{
    connection.setCommandTimeout(qMax(0, request.timeoutSeconds));
    connection.setPackageFolder(request.packageFolder);
    connection.open(request.connectText);
    // The source's own dialect decides which ";" end the statement and what its quotes and comments hide.
    const QString statement = connection.withoutEndingSemicolons(request.recordSource);
    if (statement.trimmed().isEmpty())
        throw OwnFailure{QStringLiteral("Invalid statement: the source statement is empty.")};
    connection.checkNestable(statement);
    const QStringList items = selectItems(request, connection, statement);
    if (items.isEmpty()) {
        // Nothing laid out: the probe ran the statement on the source, which found any fault in it; there are no
        // rows to keep.
        ch.end(Channel::Phase::Done, nullptr);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(ch.mutex);
        ch.sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + wrapped(statement);
        ch.phase = Channel::Phase::Composed;
        ch.wake.notify_all();
        ch.wake.wait(lock, [&] { return ch.sqlReady || ch.abort.load() || ch.stop.load(); });
        if (!ch.sqlReady)
            return;
    }

    auto rs = connection.stream(ch.sql);
    // A failure of ours while the statement runs stops it on the server first: dropping the stream would otherwise
    // wait for the rest of its rows.
    struct StopOnFailure {
        sources::Connection& connection;
        const int exceptions = std::uncaught_exceptions();
        ~StopOnFailure()
        {
            if (std::uncaught_exceptions() > exceptions)
                connection.interrupter()->interrupt();
        }
    } stopOnFailure{connection};
    if (rs->fields().size() != items.size())
        throw OwnFailure{QStringLiteral("The statement returns %1 columns where %2 were expected.")
                             .arg(rs->fields().size())
                             .arg(items.size())};
    ch.moveTo(Channel::Phase::Reading);
    encoder = std::make_unique<Encoder>(request.fields, *rs, request.memoryLimit);
    std::uint64_t rows = 0;
    while (!ch.stop.load(std::memory_order_relaxed) && !ch.abort.load(std::memory_order_relaxed) && rs->next()) {
        if (rows == kMaxRows)
            throw OwnFailure{QStringLiteral("The source returns more than %1 rows.").arg(kMaxRows)};
        encoder->append();
        ch.rows.store(++rows, std::memory_order_relaxed);
        if (rows % CubeFetcher::NoticeStride == 0)
            ch.wake.notify_all();
    }
}

void work(const CubeFetcher::Request& request, Channel& ch)
{
    sources::Connection connection;
    {
        std::lock_guard<std::mutex> lock(ch.mutex);
        ch.interrupt = connection.interrupter();
        if (ch.stop.load() || ch.abort.load())
            ch.interruptLocked();
    }
    std::unique_ptr<Encoder> encoder;
    // After a stop, what the source says about the interrupted statement is no failure: the rows read so far stay.
    const auto keep = [&] { ch.end(Channel::Phase::Done, encoder ? encoder->finish() : Encoder::empty(request.fields)); };
    try {
        read(request, connection, ch, encoder);
        if (ch.phase != Channel::Phase::Done)
            keep();
    } catch (const OwnFailure& e) {
        ch.end(Channel::Phase::Failed, nullptr, e.description);
    } catch (const platform::RuntimeError& e) {
        if (ch.stop.load())
            keep();
        else
            ch.end(Channel::Phase::Failed, nullptr, e.description());
    } catch (const std::bad_alloc&) {
        ch.end(Channel::Phase::Failed, nullptr, CubeFetcher::outOfMemoryText());
    } catch (...) {
        ch.end(Channel::Phase::Failed, nullptr, QStringLiteral("The rows of the source could not be read."));
    }
}

} // namespace

QStringList CubeFetcher::columns(sources::Connection& connection, const QString& recordSource)
{
    const QString statement = connection.withoutEndingSemicolons(recordSource);
    connection.checkNestable(statement);
    return probedColumns(connection, statement);
}

QString CubeFetcher::outOfMemoryText()
{
    return QStringLiteral("There is not enough memory for the rows of the source.");
}

QString CubeFetcher::tooLargeText(std::size_t limit)
{
    return QStringLiteral("The rows of the source are too large: they need more than the %1 MB a cube may take "
                          "(Cube Memory Limit MB).")
        .arg(qulonglong(limit >> 20));
}

QString CubeFetcher::timeLimitText(int seconds)
{
    return QStringLiteral("The rows of the source were not read within the time limit of %1 s.").arg(seconds);
}

std::shared_ptr<CubeData> CubeFetcher::run(const Request& request, const Listener& listener)
{
    if (request.connectText.trimmed().isEmpty())
        fail(QStringLiteral("No connection text is set, so the data cannot be fetched."));
    if (request.recordSource.trimmed().isEmpty())
        fail(QStringLiteral("Invalid statement: the source statement is empty."));
    for (const Source& f : request.fields)
        if (!f.calculated && f.name.trimmed().isEmpty())
            fail(QStringLiteral("Invalid expression: a field has no name."));

    // Notices follow the listener's clock; the time limit and the wait for a stopped statement, the real one.
    QElapsedTimer elapsed;
    elapsed.start();
    const auto now = [&] { return listener.clock ? listener.clock() : elapsed.elapsed(); };

    Channel ch;
    std::thread worker;
    try {
        worker = std::thread([&] { work(request, ch); });
    } catch (const std::system_error&) {
        fail(QStringLiteral("No thread could be started to read the rows of the source."));
    }
    // However this function ends, the worker's statement is stopped and the worker waited for before the channel
    // goes; a server that does not end the statement has its connection shut.
    struct Joiner {
        Channel& ch;
        std::thread& thread;
        ~Joiner()
        {
            std::unique_lock<std::mutex> lock(ch.mutex);
            ch.abort.store(true);
            if (!ch.ended()) {
                ch.interruptLocked();
                ch.wake.notify_all();
                if (!ch.wake.wait_for(lock, std::chrono::milliseconds(GraceMilliseconds), [&] { return ch.ended(); })
                    && ch.interrupt)
                    ch.interrupt->sever();
            }
            lock.unlock();
            thread.join();
        }
    } joiner{ch, worker};

    std::unique_lock<std::mutex> lock(ch.mutex);
    bool completed = false;
    bool stopped = false;
    bool timedOut = false;
    bool severed = false;
    qint64 stoppedAt = 0;
    qint64 lastNotice = now();
    const auto slice = std::chrono::milliseconds(request.notifyDelay > 0 ? qBound(1, request.notifyDelay, 25) : 25);
    // Stops the worker, keeping its rows, and its statement on the server.
    const auto stopWorker = [&] {
        stopped = true;
        stoppedAt = elapsed.elapsed();
        ch.stop.store(true);
        ch.interruptLocked();
        ch.wake.notify_all();
    };
    const auto pastTimeLimit = [&] {
        return request.timeoutSeconds > 0 && elapsed.elapsed() >= qint64(request.timeoutSeconds) * 1000;
    };
    for (;;) {
        // The source's own limits hold too, a little after ours: their failure is the time limit all the same.
        if (ch.phase == Channel::Phase::Failed)
            fail(timedOut || pastTimeLimit() ? timeLimitText(request.timeoutSeconds) : ch.error);
        if (ch.phase == Channel::Phase::Composed && !ch.sqlReady && !stopped) {
            QString sql = ch.sql;
            lock.unlock();
            if (listener.beforeQuery)
                listener.beforeQuery(&sql);
            if (sql.trimmed().isEmpty())
                fail(QStringLiteral("Invalid statement: the statement to run is empty."));
            lock.lock();
            ch.sql = sql;
            ch.sqlReady = true;
            ch.wake.notify_all();
            continue;
        }
        if ((ch.phase == Channel::Phase::Reading || ch.phase == Channel::Phase::Done) && !completed && !stopped) {
            completed = true;
            lock.unlock();
            if (listener.queryCompleted)
                listener.queryCompleted();
            lock.lock();
            continue;
        }
        if (ch.phase == Channel::Phase::Done) {
            if (timedOut)
                fail(timeLimitText(request.timeoutSeconds));
            return std::move(ch.data);
        }
        if (!stopped && pastTimeLimit()) {
            timedOut = true;
            stopWorker();
            continue;
        }
        if (stopped && !severed && elapsed.elapsed() - stoppedAt >= GraceMilliseconds && ch.interrupt) {
            severed = true;
            ch.interrupt->sever();
        }
        // Notices go on while a stopped worker winds down, so that the caller's window keeps answering.
        if (request.notifyDelay > 0 && listener.progress) {
            const qint64 t = now();
            if (t - lastNotice >= request.notifyDelay) {
                lastNotice = t;
                const std::uint64_t rows = ch.rows.load();
                lock.unlock();
                const bool stop = listener.progress(qint32(qMin(rows, kMaxRows)));
                lock.lock();
                if (stop && !stopped)
                    stopWorker();
                continue;
            }
        }
        ch.wake.wait_for(lock, slice);
    }
}

} // namespace pivot

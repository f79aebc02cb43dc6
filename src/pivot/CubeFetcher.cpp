#include "pivot/CubeFetcher.h"

#include "pivot/FlatMap64.h"
#include "pivot/PivotError.h"

#include "platform/oledb/Connection.h"
#include "platform/oledb/RowStream.h"

#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace pivot {

namespace {

using platform::oledb::RowStream;

constexpr std::uint64_t kMaxRows = std::uint64_t(std::numeric_limits<qint32>::max());

[[noreturn]] void fail(const QString& description)
{
    throw PivotError(PivotError::Fail, description);
}

// The statement without the blanks and ";" that may end it.
QString withoutTrailingSemicolons(const QString& recordSource)
{
    QString s = recordSource;
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QLatin1Char(';')))
        s.chop(1);
    return s;
}

QString wrapped(const QString& statement)
{
    // New lines keep a comment at the end of the statement from swallowing the closing parenthesis.
    return QStringLiteral("(\n") + statement + QStringLiteral("\n) lumetra_src");
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Encodes the rows of a stream into the columns of new fact data. Values of SQLite and PostgreSQL sources are
// recognised by their raw form, so only a value not seen before in a column is converted and looked up by name.
// Each column's codes and numbers are gathered for a batch of rows and appended to the column in one go.
class Encoder {
public:
    static constexpr std::size_t Batch = 4096;

    Encoder(const std::vector<CubeFetcher::Source>& fields, const RowStream& rs)
        : m_rs(rs)
        , m_data(std::make_shared<CubeData>())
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
            s.plainNumbers = rs.fields()[s.source].type != platform::oledb::adBoolean;
            if (c.measure)
                s.numbers.resize(Batch);
            else
                s.codes.resize(Batch);
            m_slots.push_back(std::move(s));
        }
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
    }

    std::uint32_t convert(Slot& s) { return s.column->dict.intern(values::toDictValue(m_rs.value(s.source))); }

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
};

// What the worker and the calling thread share. The worker moves the phase forward; the caller hands back
// the statement to run, and asks it to stop (keeping the rows) or to abort (the caller gave up).
struct Channel {
    enum class Phase { Connecting, Composed, Reading, Done, Failed };

    std::mutex mutex;
    std::condition_variable wake;
    Phase phase = Phase::Connecting;
    QString sql;
    bool sqlReady = false;
    QString error;
    std::shared_ptr<CubeData> data;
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
};

void work(const CubeFetcher::Request& request, const QString& statement, Channel& ch)
{
    try {
        platform::oledb::Connection connection;
        connection.setCommandTimeout(qMax(0, request.timeoutSeconds));
        connection.open(request.connectText);
        // The source's own dialect decides what its quotes and comments hide from the wrapping.
        connection.checkNestable(statement);
        for (const CubeFetcher::Source& f : request.fields)
            if (!f.calculated)
                connection.checkExpression(f.name);

        // The result columns of the statement, so that a field named like one is quoted as a name.
        QStringList columns;
        {
            auto probe = connection.stream(QStringLiteral("SELECT * FROM ") + wrapped(statement) + QStringLiteral(" WHERE 1=0"));
            for (const auto& f : probe->fields())
                columns << f.name;
        }
        QStringList items;
        for (const CubeFetcher::Source& f : request.fields) {
            if (f.calculated)
                continue;
            QString expression = f.name;
            for (const QString& column : columns) {
                if (column.compare(f.name, Qt::CaseInsensitive) == 0) {
                    expression = connection.quoteName(column);
                    break;
                }
            }
            items << expression + QLatin1Char(' ') + QLatin1Char(f.measure ? 'm' : 'f') + QString::number(items.size() + 1);
        }
        if (items.isEmpty()) {
            // Nothing laid out: the probe above ran the statement on the source, which found any
            // fault in it; there are no rows to keep.
            std::lock_guard<std::mutex> lock(ch.mutex);
            ch.phase = Channel::Phase::Done;
            ch.wake.notify_all();
            return;
        }
        {
            std::unique_lock<std::mutex> lock(ch.mutex);
            ch.sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + wrapped(statement);
            ch.phase = Channel::Phase::Composed;
            ch.wake.notify_all();
            ch.wake.wait(lock, [&] { return ch.sqlReady || ch.abort.load(); });
            if (ch.abort.load())
                return;
        }

        auto rs = connection.stream(ch.sql);
        if (rs->fields().size() != items.size())
            fail(QStringLiteral("The statement returns %1 columns where %2 were expected.")
                     .arg(rs->fields().size())
                     .arg(items.size()));
        ch.moveTo(Channel::Phase::Reading);
        Encoder encoder(request.fields, *rs);
        std::uint64_t rows = 0;
        while (!ch.stop.load(std::memory_order_relaxed) && !ch.abort.load(std::memory_order_relaxed) && rs->next()) {
            if (rows == kMaxRows)
                fail(QStringLiteral("The source returns more than %1 rows.").arg(kMaxRows));
            encoder.append();
            if (++rows % CubeFetcher::NoticeStride == 0) {
                ch.rows.store(rows, std::memory_order_relaxed);
                ch.wake.notify_all();
            }
        }
        rs.reset();
        ch.rows.store(rows);
        auto data = encoder.finish();
        std::lock_guard<std::mutex> lock(ch.mutex);
        ch.data = std::move(data);
        ch.phase = Channel::Phase::Done;
        ch.wake.notify_all();
    } catch (const platform::RuntimeError& e) {
        std::lock_guard<std::mutex> lock(ch.mutex);
        ch.error = e.description();
        ch.phase = Channel::Phase::Failed;
        ch.wake.notify_all();
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> lock(ch.mutex);
        ch.error = CubeFetcher::outOfMemoryText();
        ch.phase = Channel::Phase::Failed;
        ch.wake.notify_all();
    } catch (...) {
        std::lock_guard<std::mutex> lock(ch.mutex);
        ch.error = QStringLiteral("The rows of the source could not be read.");
        ch.phase = Channel::Phase::Failed;
        ch.wake.notify_all();
    }
}

} // namespace

QString CubeFetcher::outOfMemoryText()
{
    return QStringLiteral("There is not enough memory for the rows of the source.");
}

std::shared_ptr<CubeData> CubeFetcher::run(const Request& request, const Listener& listener)
{
    if (request.connectText.trimmed().isEmpty())
        fail(QStringLiteral("No connection text is set, so the data cannot be fetched."));
    const QString statement = withoutTrailingSemicolons(request.recordSource);
    if (statement.trimmed().isEmpty())
        fail(QStringLiteral("Invalid statement: the source statement is empty."));
    for (const Source& f : request.fields)
        if (!f.calculated && f.name.trimmed().isEmpty())
            fail(QStringLiteral("Invalid expression: a field has no name."));

    QElapsedTimer elapsed;
    elapsed.start();
    const auto now = [&] { return listener.clock ? listener.clock() : elapsed.elapsed(); };

    Channel ch;
    std::thread worker;
    try {
        worker = std::thread([&] { work(request, statement, ch); });
    } catch (const std::system_error&) {
        fail(QStringLiteral("No thread could be started to read the rows of the source."));
    }
    // However this function ends, the worker is told and waited for before the channel goes.
    struct Joiner {
        Channel& ch;
        std::thread& thread;
        ~Joiner()
        {
            ch.abort.store(true);
            {
                std::lock_guard<std::mutex> lock(ch.mutex);
            }
            ch.wake.notify_all();
            thread.join();
        }
    } joiner{ch, worker};

    std::unique_lock<std::mutex> lock(ch.mutex);
    bool completed = false;
    bool stopped = false;
    qint64 lastNotice = 0;
    const auto slice = std::chrono::milliseconds(request.notifyDelay > 0 ? qBound(1, request.notifyDelay, 25) : 25);
    for (;;) {
        if (ch.phase == Channel::Phase::Failed)
            fail(ch.error);
        if (ch.phase == Channel::Phase::Composed && !ch.sqlReady) {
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
        if ((ch.phase == Channel::Phase::Reading || ch.phase == Channel::Phase::Done) && !completed) {
            completed = true;
            lock.unlock();
            if (listener.queryCompleted)
                listener.queryCompleted();
            lastNotice = now();
            lock.lock();
            continue;
        }
        if (ch.phase == Channel::Phase::Done)
            return std::move(ch.data);
        if (completed && !stopped && request.notifyDelay > 0 && listener.progress) {
            const std::uint64_t rows = ch.rows.load();
            const qint64 t = now();
            if (rows > 0 && t - lastNotice >= request.notifyDelay) {
                lastNotice = t;
                lock.unlock();
                const bool stop = listener.progress(qint32(qMin(rows, kMaxRows)));
                lock.lock();
                if (stop) {
                    stopped = true;
                    ch.stop.store(true);
                }
                continue;
            }
        }
        ch.wake.wait_for(lock, slice);
    }
}

} // namespace pivot

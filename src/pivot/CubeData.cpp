#include "pivot/CubeData.h"

#include "pivot/Decimals.h"
#include "pivot/Parallel.h"

#include "platform/VbCompat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace pivot {

namespace {
// Room for at least one more element, doubling as a vector does (the allocator puts a large array on huge pages).
template <typename T>
void growFor(Buffer<T>& buffer, std::size_t extra)
{
    if (buffer.size() + extra <= buffer.capacity())
        return;
    buffer.reserve(std::max(buffer.capacity() * 2, std::max<std::size_t>(buffer.size() + extra, 64)));
}
} // namespace

ItemKind DictValue::kind() const
{
    switch (tag) {
    case ValueTag::Null: return ItemKind::Null;
    case ValueTag::Bool: return ItemKind::Bool;
    case ValueTag::Int64:
    case ValueTag::Double: return ItemKind::Number;
    case ValueTag::Date:
    case ValueTag::DateTime:
    case ValueTag::Time: return ItemKind::DateTime;
    case ValueTag::Text: return ItemKind::Text;
    }
    return ItemKind::Null;
}

std::uint32_t Dictionary::hashOf(QStringView name)
{
    // Seeded anew in every process: names made to crowd one run of slots would cost every lookup that run.
    const std::size_t h = qHash(name, QHashSeed::globalSeed());
    return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
}

std::size_t Dictionary::slotOf(QStringView name, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t s = m_slots[i];
        if (s == 0)
            return i;
        if (std::uint32_t(s >> 32) == hash && QStringView(m_values[std::uint32_t(s) - 1].name) == name)
            return i;
    }
}

std::uint32_t Dictionary::add(DictValue&& v, std::size_t slot, std::uint32_t hash)
{
    const auto code = static_cast<std::uint32_t>(m_values.size());
    m_slots[slot] = std::uint64_t(hash) << 32 | (std::uint64_t(code) + 1);
    m_values.push_back(std::move(v));
    // At most half full, so probes stay short and an empty slot always ends them.
    if (m_values.size() * 2 > m_slots.size())
        rehash(m_slots.size() * 2);
    return code;
}

void Dictionary::rehash(std::size_t capacity)
{
    std::vector<std::uint64_t> table(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (const std::uint64_t s : m_slots) {
        if (s == 0)
            continue;
        std::size_t i = std::uint32_t(s >> 32) & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = s;
    }
    m_slots = std::move(table);
}

std::uint32_t Dictionary::intern(DictValue&& v)
{
    if (m_slots.empty())
        rehash(16);
    const std::uint32_t hash = hashOf(v.name);
    const std::size_t slot = slotOf(v.name, hash);
    if (m_slots[slot] != 0)
        return std::uint32_t(m_slots[slot]) - 1;
    return add(std::move(v), slot, hash);
}

std::uint32_t Dictionary::internText(const QString& text)
{
    if (text.isEmpty())
        return intern(DictValue{});   // null and empty text are one item
    if (m_slots.empty())
        rehash(16);
    const std::uint32_t hash = hashOf(text);
    const std::size_t slot = slotOf(text, hash);
    if (m_slots[slot] != 0)
        return std::uint32_t(m_slots[slot]) - 1;
    DictValue v;
    v.tag = ValueTag::Text;
    v.name = text;
    return add(std::move(v), slot, hash);
}

namespace {
std::size_t integerHash(std::uint64_t key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return std::size_t(key);
}
} // namespace

void Dictionary::rehashIntegers(std::size_t capacity)
{
    std::vector<IntegerSlot> table(capacity);
    const std::size_t mask = capacity - 1;
    for (const IntegerSlot& s : m_integers) {
        if (s.code == 0)
            continue;
        std::size_t i = integerHash(std::uint64_t(s.keyHigh) << 32 | s.keyLow) & mask;
        while (table[i].code != 0)
            i = (i + 1) & mask;
        table[i] = s;
    }
    m_integers = std::move(table);
}

std::uint32_t Dictionary::internInteger(qint64 v)
{
    if (m_integers.empty())
        rehashIntegers(16);
    const auto key = std::uint64_t(v);
    const auto low = std::uint32_t(key), high = std::uint32_t(key >> 32);
    const std::size_t mask = m_integers.size() - 1;
    std::size_t i = integerHash(key) & mask;
    for (; m_integers[i].code != 0; i = (i + 1) & mask) {
        if (m_integers[i].keyLow == low && m_integers[i].keyHigh == high)
            return m_integers[i].code - 1;
    }
    DictValue d;
    d.tag = ValueTag::Int64;
    d.num = double(v);
    d.name = QString::number(v);
    const std::uint32_t code = intern(std::move(d));
    m_integers[i] = IntegerSlot{low, high, code + 1};
    // At most half full, like the index of names.
    if (++m_integerCount * 2 > m_integers.size())
        rehashIntegers(m_integers.size() * 2);
    return code;
}

qint64 Dictionary::find(const QString& name) const
{
    if (m_slots.empty())
        return -1;
    const std::uint64_t s = m_slots[slotOf(name, hashOf(name))];
    return s == 0 ? -1 : qint64(std::uint32_t(s) - 1);
}

void CodeColumn::reserve(std::size_t rows)
{
    m_bytes.reserve(rows * std::size_t(m_width));
}

void CodeColumn::pushSlow(std::uint32_t code)
{
    if (m_width == 1 && code > 0xFF)
        widen(code > 0xFFFF ? 4 : 2);
    else if (m_width == 2 && code > 0xFFFF)
        widen(4);
    growFor(m_bytes, std::size_t(m_width));
    switch (m_width) {
    case 1: append(static_cast<std::uint8_t>(code)); break;
    case 2: append(static_cast<std::uint16_t>(code)); break;
    default: append(code); break;
    }
}

void CodeColumn::append(const std::uint32_t* codes, std::size_t n)
{
    if (n == 0)
        return;
    std::uint32_t top = 0;
    for (std::size_t i = 0; i < n; ++i)
        top = std::max(top, codes[i]);
    const int need = top > 0xFFFF ? 4 : top > 0xFF ? 2 : 1;
    if (need > m_width)
        widen(need);
    growFor(m_bytes, n * std::size_t(m_width));
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + n * std::size_t(m_width));
    std::uint8_t* out = m_bytes.data() + at;
    switch (m_width) {
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(codes[i]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<std::uint16_t>(codes[i]);
            std::memcpy(out + i * 2, &c, 2);
        }
        break;
    default: std::memcpy(out, codes, n * 4); break;
    }
    m_size += n;
}

void CodeColumn::fill(std::size_t rows, std::uint32_t code)
{
    for (std::size_t i = 0; i < rows; ++i)
        push(code);
}

void CodeColumn::assign(int width, Buffer<std::uint8_t>&& bytes)
{
    m_width = width;
    m_bytes = std::move(bytes);
    m_size = m_bytes.size() / width;
}

void CodeColumn::widen(int width)
{
    Buffer<std::uint8_t> out(m_size * width);
    for (std::size_t i = 0; i < m_size; ++i) {
        const std::uint32_t c = get(i);
        if (width == 2) {
            const auto c16 = static_cast<std::uint16_t>(c);
            std::memcpy(out.data() + i * 2, &c16, 2);
        } else {
            std::memcpy(out.data() + i * 4, &c, 4);
        }
    }
    out.reserve(m_bytes.capacity() / m_width * width);
    m_bytes = std::move(out);
    m_width = width;
}

void MeasureColumn::setBit(Buffer<std::uint64_t>& bits, std::size_t row)
{
    bits[row >> 6] |= std::uint64_t(1) << (row & 63);
}

MeasureColumn::Encoding MeasureColumn::encodingFor(double v)
{
    if (v != std::trunc(v) || (std::signbit(v) && v == 0))
        return Encoding::Double;
    if (v >= -128 && v <= 127)
        return Encoding::Int8;
    if (v >= -32768 && v <= 32767)
        return Encoding::Int16;
    if (v >= -2147483648.0 && v <= 2147483647.0)
        return Encoding::Int32;
    return Encoding::Double;
}

void MeasureColumn::widen(Encoding to)
{
    Buffer<std::uint8_t> out(m_size * std::size_t(to));
    out.reserve(m_bytes.capacity() / std::size_t(m_encoding) * std::size_t(to));
    for (std::size_t i = 0; i < m_size; ++i) {
        const double v = value(i);
        switch (to) {
        case Encoding::Int16: { const auto x = std::int16_t(v); std::memcpy(out.data() + i * 2, &x, 2); break; }
        case Encoding::Int32: { const auto x = std::int32_t(v); std::memcpy(out.data() + i * 4, &x, 4); break; }
        default: std::memcpy(out.data() + i * 8, &v, 8); break;
        }
    }
    m_bytes = std::move(out);
    m_encoding = to;
}

void MeasureColumn::reserve(std::size_t rows)
{
    m_bytes.reserve(rows * std::size_t(m_encoding));
}

void MeasureColumn::updateBitmapRows()
{
    m_bitmapRows = std::numeric_limits<std::size_t>::max();
    if (!m_null.empty())
        m_bitmapRows = m_null.size() * 64;
    if (!m_nonNumeric.empty())
        m_bitmapRows = std::min(m_bitmapRows, m_nonNumeric.size() * 64);
}

void MeasureColumn::pushSlow(double v, Kind kind)
{
    if (kind != Kind::Number)
        v = 0;
    if (m_encoding != Encoding::Double) {
        const Encoding need = encodingFor(v);
        if (std::size_t(need) > std::size_t(m_encoding))
            widen(need);
    }
    growFor(m_bytes, std::size_t(m_encoding));
    switch (m_encoding) {
    case Encoding::Int8: append(std::int8_t(v)); break;
    case Encoding::Int16: append(std::int16_t(v)); break;
    case Encoding::Int32: append(std::int32_t(v)); break;
    default: append(v); break;
    }
    const std::size_t row = m_size - 1;
    const std::size_t words = (m_size + 63) / 64;
    // Bitmaps, once they exist, cover every row so readers can index them directly.
    if (kind == Kind::Null && m_null.empty())
        m_null.assign(words, 0);
    if (kind == Kind::NonNumeric && m_nonNumeric.empty())
        m_nonNumeric.assign(words, 0);
    if (!m_null.empty() && m_null.size() < words)
        m_null.resize(words, 0);
    if (!m_nonNumeric.empty() && m_nonNumeric.size() < words)
        m_nonNumeric.resize(words, 0);
    if (kind == Kind::Null)
        setBit(m_null, row);
    else if (kind == Kind::NonNumeric)
        setBit(m_nonNumeric, row);
    updateBitmapRows();
}

void MeasureColumn::append(const double* values, std::size_t n)
{
    if (n == 0)
        return;
    Encoding need = m_encoding;
    for (std::size_t i = 0; i < n && need != Encoding::Double; ++i) {
        const Encoding e = encodingFor(values[i]);
        if (std::size_t(e) > std::size_t(need))
            need = e;
    }
    if (need != m_encoding)
        widen(need);
    const std::size_t width = std::size_t(m_encoding);
    growFor(m_bytes, n * width);
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + n * width);
    std::uint8_t* out = m_bytes.data() + at;
    const auto store = [&](auto zero) {
        using T = decltype(zero);
        for (std::size_t i = 0; i < n; ++i) {
            const T x = T(values[i]);
            std::memcpy(out + i * sizeof(T), &x, sizeof(T));
        }
    };
    switch (m_encoding) {
    case Encoding::Int8: store(std::int8_t(0)); break;
    case Encoding::Int16: store(std::int16_t(0)); break;
    case Encoding::Int32: store(std::int32_t(0)); break;
    case Encoding::Double: std::memcpy(out, values, n * 8); break;
    }
    m_size += n;
    // Bitmaps, once they exist, cover every row.
    const std::size_t words = (m_size + 63) / 64;
    if (!m_null.empty() && m_null.size() < words)
        m_null.resize(words, 0);
    if (!m_nonNumeric.empty() && m_nonNumeric.size() < words)
        m_nonNumeric.resize(words, 0);
    updateBitmapRows();
}

void MeasureColumn::fillNull(std::size_t rows)
{
    for (std::size_t i = 0; i < rows; ++i)
        push(0, Kind::Null);
}

void MeasureColumn::assign(Encoding encoding, Buffer<std::uint8_t>&& bytes, Buffer<std::uint64_t>&& nulls,
                           Buffer<std::uint64_t>&& nonNumeric)
{
    m_encoding = encoding;
    m_bytes = std::move(bytes);
    m_size = m_bytes.size() / std::size_t(encoding);
    m_null = std::move(nulls);
    m_nonNumeric = std::move(nonNumeric);
    updateBitmapRows();
    m_summary = SummaryFound();
}

namespace {

// What one piece of a column's rows adds to its summary, its decimals looked for from `from` up.
struct Piece {
    std::size_t begin = 0, end = 0;   // its rows
    int decimals = 0;
    bool decimal = false;
    MeasureSummary::Magnitudes byReach[decimals::kMost + 2];
    std::size_t settled = 0;          // from this row of the piece on, every number held `decimals` when looked at
};

// Magnitudes below this fit the exact units at every count of decimals (2^32 * 10^9 < 2^62).
constexpr double kFitsAll = 0x1p32;

// A finite magnitude of kFitsAll or more into its place by the most decimals at which it fits the exact units.
void addLarge(double m, MeasureSummary::Magnitudes* byReach)
{
    int reach = decimals::kMost;
    while (reach >= 0 && !decimals::fits(m, decimals::kScale[reach]))
        --reach;
    MeasureSummary::Magnitudes& at = byReach[reach + 1];
    // Only the ones that fit at some count have their sum looked at, and they are below 2^62.
    at.sum += reach >= 0 ? decimals::UInt128(m * 0x1p10) + 1 : 0;
    at.largest = std::max(at.largest, m);
    ++at.count;
}

// Whole numbers: no decimals. The magnitudes of 8- and 16-bit ones are bounded by their count times the greatest
// (below 2^46 for 2^31 of them: within 2^53 however many), of 32-bit ones added exactly. Loops of their own width.
template <typename T>
void scan(const T* v, Piece& p)
{
    p.decimal = p.end > p.begin;
    T least = 0, most = 0;
    for (std::size_t i = p.begin; i < p.end; ++i) {
        least = std::min(least, v[i]);
        most = std::max(most, v[i]);
    }
    MeasureSummary::Magnitudes& all = p.byReach[decimals::kMost + 1];
    all.largest = double(std::max(-std::int64_t(least), std::int64_t(most)));
    all.count = p.end - p.begin;
    if constexpr (sizeof(T) < 4) {
        all.sum = decimals::UInt128(all.count * std::uint64_t(all.largest)) << 10;
    } else {
        std::uint64_t sum = 0;   // fewer than 2^31 numbers below 2^31
        for (std::size_t i = p.begin; i < p.end; ++i)
            sum += std::uint64_t(v[i] < 0 ? -std::int64_t(v[i]) : std::int64_t(v[i]));
        all.sum = decimals::UInt128(sum) << 10;
    }
}

// How many numbers of a block do not hold the decimals of scale: each is checked quickly, and again exactly when the
// quick check does not tell.
std::size_t missesOf(const double* x, std::size_t n, double scale)
{
    std::size_t quick = 0;
    for (std::size_t j = 0; j < n; ++j)
        quick += decimals::holdsQuickly(x[j], scale);
    if (quick == n)
        return 0;
    std::size_t misses = 0;
    for (std::size_t j = 0; j < n; ++j)
        misses += !decimals::holds(x[j], scale);
    return misses;
}

// What a block of doubles adds to the summary in one pass: the greatest magnitude below kFitsAll, those magnitudes'
// sum in whole units of 2^-10 (each rounded, one more, below 2^42: exact as doubles in any order for a block), how
// many they are, and how many numbers hold `scale`'s decimals by the quick test.
struct BlockScan {
    double largest = 0;
    double sum = 0;
    std::size_t below = 0, quick = 0;
};

BlockScan scanBlock(const double* x, std::size_t m, double scale)
{
    BlockScan b;
    // Two numbers at a time, as a vector of two lanes: a loop of one number at a time does not vectorize, its counts
    // being integers of double comparisons.
    typedef double Pair __attribute__((vector_size(16)));
    typedef std::int64_t Mask __attribute__((vector_size(16)));
    const Mask magnitudeBits = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
    const Pair whole = {0x1p52, 0x1p52}, none = {0, 0};
    Pair largest = none, sum = none;
    Mask below = {0, 0}, quick = {0, 0};
    std::size_t j = 0;
    for (; j + 2 <= m; j += 2) {
        Pair v;
        std::memcpy(&v, x + j, sizeof v);
        const Pair a = Pair(Mask(v) & magnitudeBits);
        const Mask small = a < kFitsAll;
        below -= small;
        const Pair counted = small ? a : none;
        largest = counted > largest ? counted : largest;
        sum += ((counted * 0x1p10 + whole) - whole) + 1.0;
        // decimals::holdsQuickly: the rounding of a product of 2^40 or more is not looked at.
        const Pair s = a * scale, d = s - ((s + whole) - whole);
        quick -= (s < 0x1p40) & (Pair(Mask(d) & magnitudeBits) <= s * 0x1p-50);
    }
    b.largest = std::max(largest[0], largest[1]);
    b.sum = sum[0] + sum[1];
    b.below = std::size_t(below[0] + below[1]);
    b.quick = std::size_t(quick[0] + quick[1]);
    for (; j < m; ++j) {
        const double a = std::fabs(x[j]);
        const double counted = a < kFitsAll ? a : 0.0;
        b.below += a < kFitsAll;
        b.largest = std::max(b.largest, counted);
        b.sum += decimals::whole(counted * 0x1p10) + 1;
        b.quick += decimals::holdsQuickly(x[j], scale);
    }
    return b;
}

// Doubles: the most that a number needs of its fewest decimals. A block is checked whole at the count found so far,
// with its magnitudes (scanBlock; the ones of kFitsAll or more placed one by one); a number that does not hold the
// count has its own fewest decimals found from 0 (a number can hold two decimals and not three, 2000000000.25 among
// them), so the count is the same whatever the order.
template <>
void scan<double>(const double* v, Piece& p)
{
    constexpr std::size_t block = 1024;
    MeasureSummary::Magnitudes& small = p.byReach[decimals::kMost + 1];
    for (std::size_t at = p.begin; at < p.end; at += block) {
        const std::size_t m = std::min(block, p.end - at);
        const double* x = v + at;
        const double scale = decimals::kScale[p.decimals];
        const BlockScan b = scanBlock(x, m, scale);
        small.largest = std::max(small.largest, b.largest);
        small.sum += decimals::UInt128(b.sum);
        small.count += b.below;
        std::size_t finite = b.below;
        if (b.below < m) {
            for (std::size_t j = 0; j < m; ++j) {
                if (const double a = std::fabs(x[j]); a >= kFitsAll && a <= std::numeric_limits<double>::max()) {
                    addLarge(a, p.byReach);
                    ++finite;
                }
            }
        }
        const std::size_t misses = b.quick == m ? 0 : missesOf(x, m, scale);
        // A finite number that holds the count found so far holds some decimals.
        p.decimal = p.decimal || finite > misses;
        if (misses == 0)
            continue;
        p.settled = at + m - p.begin;
        for (std::size_t j = 0; j < m; ++j) {
            if (decimals::holds(x[j], decimals::kScale[p.decimals]))
                continue;
            const int f = decimals::fewest(x[j]);
            p.decimal = p.decimal || f >= 0;
            p.decimals = std::max(p.decimals, f);
        }
    }
}

// Whether every number of v[begin, end) holds the decimals of scale, over up to `threads` threads.
bool holdAll(const double* v, std::size_t begin, std::size_t end, double scale, int threads)
{
    constexpr std::size_t block = 1024;
    std::atomic<bool> all{true};
    parallelFor(int(std::clamp<std::size_t>((end - begin) / kPieceMinInputs, 1, std::size_t(std::max(threads, 1)))),
                end - begin, [&](int, std::size_t lo, std::size_t hi) {
                    for (std::size_t at = begin + lo; at < begin + hi && all.load(std::memory_order_relaxed);
                         at += block)
                        if (missesOf(v + at, std::min(block, begin + hi - at), scale) != 0)
                            all.store(false, std::memory_order_relaxed);
                });
    return all.load();
}

} // namespace

void MeasureSummary::Magnitudes::add(const Magnitudes& other)
{
    sum += other.sum;
    largest = std::max(largest, other.largest);
    count += other.count;
}

MeasureSummary::Magnitudes MeasureSummary::fitting(int places) const
{
    Magnitudes m;
    for (int r = places; r <= decimals::kMost; ++r)
        m.add(byReach[r + 1]);
    return m;
}

MeasureSummary::Magnitudes MeasureSummary::beyond(int places) const
{
    Magnitudes m;
    for (int r = -1; r < places; ++r)
        m.add(byReach[r + 1]);
    return m;
}

MeasureSummary MeasureColumn::summary(int threads) const
{
    return m_summary.update([&](MeasureSummary& s) {
        if (s.rows == m_size)
            return;
        // The rows met before hold s.decimals: the new ones are looked at from there. Every part of the summary is
        // a maximum, a flag or an exact sum, so it does not depend on how the rows are cut.
        const std::size_t seen = s.rows, n = m_size - seen;
        const int before = s.decimals;
        std::vector<Piece> of(std::clamp<std::size_t>(n / kPieceMinInputs, 1, std::size_t(std::max(threads, 1))));
        for (std::size_t p = 0; p < of.size(); ++p) {
            of[p].begin = seen + n * p / of.size();
            of[p].end = seen + n * (p + 1) / of.size();
            of[p].decimals = before;
        }
        visit([&](const auto* v) {
            parallelFor(int(of.size()), of.size(), [&](int, std::size_t lo, std::size_t hi) {
                for (std::size_t p = lo; p < hi; ++p)
                    scan(v, of[p]);
            });
        });
        for (const Piece& p : of) {
            s.decimals = std::max(s.decimals, p.decimals);
            s.decimal = s.decimal || p.decimal;
            for (std::size_t r = 0; r < std::size(s.byReach); ++r)
                s.byReach[r].add(p.byReach[r]);
        }
        if (m_encoding != Encoding::Double) {
            s.rows = m_size;
            return;
        }
        // Whether every number holds the decimals found. The rows met before held the ones found then, and each
        // piece's rows from where it settled held its own: what is left is looked at again.
        const double* v = reinterpret_cast<const double*>(m_bytes.data());
        const double scale = decimals::kScale[s.decimals];
        bool exact = s.decimals == before ? s.exact : holdAll(v, 0, seen, scale, threads);
        for (const Piece& p : of)
            exact = exact && holdAll(v, p.begin, p.decimals == s.decimals ? p.begin + p.settled : p.end, scale, threads);
        s.exact = exact;
        s.rows = m_size;
    });
}

std::size_t CubeData::memoryBytes() const
{
    std::size_t total = 0;
    for (const Column& c : columns) {
        total += c.measure ? c.values.memoryBytes() : c.codes.memoryBytes();
        for (std::uint32_t i = 0; i < c.dict.size(); ++i)
            total += sizeof(DictValue) + std::size_t(c.dict.value(i).name.size()) * 2 + 32;
    }
    return total;
}

namespace values {

namespace {
const QDate kEpoch(1899, 12, 30);

double linearSerial(const QDate& d, const QTime& t)
{
    return double(kEpoch.daysTo(d)) + (t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
}

QString timeText(const QTime& t)
{
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

QString numberName(double d)
{
    if (d == 0)
        return QStringLiteral("0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}
} // namespace

DictValue toDictValue(const QVariant& v)
{
    DictValue out;
    if (!v.isValid() || v.isNull())
        return out;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        out.tag = ValueTag::Bool;
        out.num = v.toBool() ? 1 : 0;
        out.name = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return out;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong i = v.toLongLong();
        out.tag = ValueTag::Int64;
        out.num = double(i);
        out.name = QString::number(i);
        return out;
    }
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        out.tag = u > qulonglong(std::numeric_limits<qlonglong>::max()) ? ValueTag::Double : ValueTag::Int64;
        out.num = double(u);
        out.name = QString::number(u);
        return out;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return out;
        out.tag = ValueTag::Double;
        out.num = d == 0 ? 0.0 : d;
        out.name = numberName(d);
        return out;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return out;
        out.tag = ValueTag::Date;
        out.num = linearSerial(d, QTime());
        out.name = d.toString(QStringLiteral("yyyy-MM-dd"));
        return out;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return out;
        out.tag = ValueTag::DateTime;
        out.num = linearSerial(dt.date(), dt.time());
        out.name = dt.date().toString(QStringLiteral("yyyy-MM-dd ")) + timeText(dt.time());
        return out;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return out;
        out.tag = ValueTag::Time;
        out.num = t.msecsSinceStartOfDay() / 86400000.0;
        out.name = timeText(t);
        return out;
    }
    case QMetaType::QByteArray:
        return out;   // binary values are not items
    default:
        break;
    }
    QString text = v.toString();
    if (text.isEmpty())
        return out;   // null and empty text are one item
    out.tag = ValueTag::Text;
    out.name = std::move(text);
    return out;
}

bool parseCNumber(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || std::isnan(d))
        return false;
    *out = d;
    return true;
}

double toMeasure(const QVariant& v, MeasureColumn::Kind* kind)
{
    *kind = MeasureColumn::Kind::Number;
    // The usual kinds read in place, without the conversion machinery (appends call this for every value).
    switch (plainType(v)) {
    case QMetaType::Int: return double(*static_cast<const int*>(v.constData()));
    case QMetaType::LongLong: return double(*static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Double: {
        const double d = *static_cast<const double*>(v.constData());
        if (std::isnan(d))
            *kind = MeasureColumn::Kind::Null;
        return std::isnan(d) ? 0 : d;
    }
    default: break;
    }
    const int type = v.metaType().id();
    if (!v.isValid() || v.isNull()) {
        *kind = MeasureColumn::Kind::Null;
        return 0;
    }
    switch (type) {
    case QMetaType::Bool: return v.toBool() ? -1.0 : 0.0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            *kind = MeasureColumn::Kind::Null;
        return std::isnan(d) ? 0 : d;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return v.toDouble();
    case QMetaType::QDate: return platform::VbCompat::dateToSerial(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime: return platform::VbCompat::dateToSerial(v.toDateTime());
    case QMetaType::QTime: return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::QByteArray:
        *kind = MeasureColumn::Kind::Null;
        return 0;
    default: break;
    }
    double d = 0;
    if (v.canConvert<QString>() && parseCNumber(v.toString(), &d))
        return d;
    *kind = MeasureColumn::Kind::NonNumeric;
    return 0;
}

} // namespace values

} // namespace pivot

#pragma once

#include "pivot/Decimals.h"
#include "pivot/DefaultInitAllocator.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace pivot {

// Kind of a dimension value, in the order items sort by kind.
enum class ItemKind : std::uint8_t { Null = 0, Bool = 1, Number = 2, DateTime = 3, Text = 4 };

// Storage type of a dictionary value (kept for the cube file and for canonical names).
enum class ValueTag : std::uint8_t { Null = 0, Int64 = 1, Double = 2, Text = 3, Date = 4, DateTime = 5, Time = 6, Bool = 7 };

// One distinct value of a dimension: its canonical name and what it sorts by.
struct DictValue {
    ValueTag tag = ValueTag::Null;
    double num = 0;       // bool 0/1, the number, or the OLE date serial
    QString name;         // canonical text; the item's stable key

    ItemKind kind() const;
};

// Distinct values of one dimension, coded in first-seen order. The index of names is an open-addressing table
// of (hash, code) pairs that points back into the values, so a name is stored once and looking up a name
// already seen allocates nothing.
class Dictionary {
public:
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_values.size()); }
    const DictValue& value(std::uint32_t code) const { return m_values[code]; }
    // Code of the value, adding it when new.
    std::uint32_t intern(DictValue&& v);
    // Code of a whole number, adding it when new; a number met before costs no name (no allocation).
    std::uint32_t internInteger(qint64 v);
    // Code of a source text (an empty text is the null item), adding it when new; no allocation when known.
    std::uint32_t internText(const QString& text);
    // Code of a name, or -1.
    qint64 find(const QString& name) const;

private:
    static std::uint32_t hashOf(QStringView name);
    // Slot of name: the one holding it, or the empty one where it belongs.
    std::size_t slotOf(QStringView name, std::uint32_t hash) const;
    std::uint32_t add(DictValue&& v, std::size_t slot, std::uint32_t hash);
    void rehash(std::size_t capacity);

    // Whole numbers seen through internInteger: open addressing, key and code side by side so a lookup in a
    // large dictionary costs one cache miss.
    struct IntegerSlot {
        std::uint32_t keyLow = 0, keyHigh = 0;
        std::uint32_t code = 0;   // code + 1; 0 = empty
    };
    void rehashIntegers(std::size_t capacity);

    std::vector<DictValue> m_values;
    std::vector<std::uint64_t> m_slots;   // hash << 32 | (code + 1); 0 = empty; size a power of two
    std::vector<IntegerSlot> m_integers;
    std::size_t m_integerCount = 0;
};

// Appends the bytes of one plain number to a column's byte array.
template <typename T>
inline void appendBytes(Buffer<std::uint8_t>& bytes, T x)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof x);
    std::memcpy(bytes.data() + at, &x, sizeof x);
}

// Dictionary codes of one dimension, 1, 2 or 4 bytes each by the dictionary size.
class CodeColumn {
public:
    int width() const { return m_width; }
    std::size_t size() const { return m_size; }
    std::uint32_t get(std::size_t row) const
    {
        switch (m_width) {
        case 1: return m_bytes[row];
        case 2: return reinterpret_cast<const std::uint16_t*>(m_bytes.data())[row];
        default: return reinterpret_cast<const std::uint32_t*>(m_bytes.data())[row];
        }
    }
    const void* data() const { return m_bytes.data(); }
    void push(std::uint32_t code)
    {
        // Appends run here once per value: a code of the current width with room reserved takes no call.
        const std::size_t at = m_bytes.size();
        if (at + std::size_t(m_width) <= m_bytes.capacity()) {
            switch (m_width) {
            case 1:
                if (code <= 0xFF) {
                    m_bytes.push_back(static_cast<std::uint8_t>(code));
                    ++m_size;
                    return;
                }
                break;
            case 2:
                if (code <= 0xFFFF) {
                    append(static_cast<std::uint16_t>(code));
                    return;
                }
                break;
            default: append(code); return;
            }
        }
        pushSlow(code);
    }
    // Appends n codes at once (a batch of fetched rows): the width is settled once for the batch.
    void append(const std::uint32_t* codes, std::size_t n);
    void reserve(std::size_t rows);
    // Fills the column with n rows of one code (a field added to a cube that already holds rows).
    void fill(std::size_t rows, std::uint32_t code);
    // Sets the width and raw bytes at once (decoding a cube file); the caller checked the size.
    void assign(int width, Buffer<std::uint8_t>&& bytes);
    const Buffer<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t memoryBytes() const { return m_bytes.capacity(); }

private:
    template <typename T>
    void append(T x)
    {
        appendBytes(m_bytes, x);
        ++m_size;
    }
    void pushSlow(std::uint32_t code);
    void widen(int width);

    int m_width = 1;
    std::size_t m_size = 0;
    Buffer<std::uint8_t> m_bytes;
};

// What the numbers of a measure column are made of: a function of the numbers alone, whatever their order, found
// once from the column's rows (MeasureColumn::summary) and for appended rows alone later. Infinities and NaNs count
// in none of it.
struct MeasureSummary {
    // Some of the numbers' magnitudes: their sum in units of 2^-10, each rounded up (a bound), the greatest and how
    // many they are.
    struct Magnitudes {
        decimals::UInt128 sum = 0;
        double largest = 0;
        std::uint64_t count = 0;
        void add(const Magnitudes& other);
    };

    std::size_t rows = 0;        // the rows looked at
    int decimals = 0;            // the most that a number needs of its fewest decimals (decimals::fewest), among the
                                 // numbers that hold some
    bool decimal = false;        // some number holds some decimals
    bool exact = true;           // every number holds `decimals`: each is a whole number of units
    // The magnitudes by the most decimals at which a number fits the exact units (decimals::fits), at r + 1 for r
    // decimals: 0 for the numbers of 2^62 or more, kMost + 1 for those that fit at every count.
    Magnitudes byReach[decimals::kMost + 2];

    // The numbers that fit the exact units at that many decimals (-1: every finite one), and those that do not.
    Magnitudes fitting(int places) const;
    Magnitudes beyond(int places) const;
    double largest() const { return fitting(-1).largest; }
};

// The summary a column found, copied with the column. Cubes on several threads may share a column and ask at once:
// the first finds it, the others wait and take it.
class SummaryFound {
public:
    SummaryFound() = default;
    SummaryFound(const SummaryFound& other) : m_summary(other.get()) {}
    SummaryFound& operator=(const SummaryFound& other)
    {
        const MeasureSummary s = other.get();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_summary = s;
        return *this;
    }
    MeasureSummary get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_summary;
    }
    // Runs update(summary) under the lock, so that one finds what the others then take.
    template <typename Update>
    MeasureSummary update(Update&& update) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        update(m_summary);
        return m_summary;
    }

private:
    mutable std::mutex m_mutex;
    mutable MeasureSummary m_summary;
};

// A measure in the narrowest exact encoding (int8, int16, int32 while every value is a whole number in range,
// else double), with bitmaps of null and non-numeric rows allocated only when such a row exists.
class MeasureColumn {
public:
    enum class Encoding : std::uint8_t { Int8 = 1, Int16 = 2, Int32 = 4, Double = 8 };
    enum class Kind { Number, Null, NonNumeric };

    std::size_t size() const { return m_size; }
    Encoding encoding() const { return m_encoding; }
    const void* data() const { return m_bytes.data(); }
    double value(std::size_t row) const
    {
        switch (m_encoding) {
        case Encoding::Int8: return reinterpret_cast<const std::int8_t*>(m_bytes.data())[row];
        case Encoding::Int16: return reinterpret_cast<const std::int16_t*>(m_bytes.data())[row];
        case Encoding::Int32: return reinterpret_cast<const std::int32_t*>(m_bytes.data())[row];
        default: return reinterpret_cast<const double*>(m_bytes.data())[row];
        }
    }
    // Calls fn with a typed pointer to the values.
    template <typename Fn>
    void visit(Fn&& fn) const
    {
        switch (m_encoding) {
        case Encoding::Int8: fn(reinterpret_cast<const std::int8_t*>(m_bytes.data())); break;
        case Encoding::Int16: fn(reinterpret_cast<const std::int16_t*>(m_bytes.data())); break;
        case Encoding::Int32: fn(reinterpret_cast<const std::int32_t*>(m_bytes.data())); break;
        default: fn(reinterpret_cast<const double*>(m_bytes.data())); break;
        }
    }
    // What the column's numbers are made of, found once for the rows the column holds, and for appended rows alone
    // later, over up to `threads` threads.
    MeasureSummary summary(int threads) const;
    bool hasNulls() const { return !m_null.empty(); }
    bool hasNonNumeric() const { return !m_nonNumeric.empty(); }
    bool isNull(std::size_t row) const { return !m_null.empty() && (m_null[row >> 6] >> (row & 63) & 1); }
    bool isNonNumeric(std::size_t row) const
    {
        return !m_nonNumeric.empty() && (m_nonNumeric[row >> 6] >> (row & 63) & 1);
    }
    const Buffer<std::uint64_t>& nullBits() const { return m_null; }
    const Buffer<std::uint64_t>& nonNumericBits() const { return m_nonNumeric; }
    const Buffer<std::uint8_t>& bytes() const { return m_bytes; }

    void push(double v, Kind kind)
    {
        // A plain number that fits the current encoding, with room reserved and any bitmap already covering
        // the row, is stored in place: the common case of every append.
        if (kind == Kind::Number && m_size < m_bitmapRows
            && m_bytes.size() + std::size_t(m_encoding) <= m_bytes.capacity()) {
            switch (m_encoding) {
            case Encoding::Int8:
                if (fits<std::int8_t>(v))
                    return append(std::int8_t(v));
                break;
            case Encoding::Int16:
                if (fits<std::int16_t>(v))
                    return append(std::int16_t(v));
                break;
            case Encoding::Int32:
                if (fits<std::int32_t>(v))
                    return append(std::int32_t(v));
                break;
            case Encoding::Double: return append(v);
            }
        }
        pushSlow(v, kind);
    }
    // Appends n plain numbers at once (a batch of fetched rows): the encoding is settled once for the batch;
    // the same bytes as n pushes of Kind::Number.
    void append(const double* values, std::size_t n);
    void reserve(std::size_t rows);
    void fillNull(std::size_t rows);
    // Sets everything at once (decoding a cube file); the caller checked the sizes.
    void assign(Encoding encoding, Buffer<std::uint8_t>&& bytes, Buffer<std::uint64_t>&& nulls,
                Buffer<std::uint64_t>&& nonNumeric);
    std::size_t memoryBytes() const { return m_bytes.capacity() + (m_null.capacity() + m_nonNumeric.capacity()) * 8; }

private:
    // Whole numbers in T's range, -0 excepted (it keeps its sign only as a double).
    template <typename T>
    static bool fits(double v)
    {
        if (!(v >= double(std::numeric_limits<T>::min()) && v <= double(std::numeric_limits<T>::max())))
            return false;
        const T x = T(v);
        return double(x) == v && (x != 0 || !std::signbit(v));
    }
    template <typename T>
    void append(T x)
    {
        appendBytes(m_bytes, x);
        ++m_size;
    }
    void pushSlow(double v, Kind kind);
    void updateBitmapRows();
    static Encoding encodingFor(double v);
    void widen(Encoding to);
    static void setBit(Buffer<std::uint64_t>& bits, std::size_t row);

    Encoding m_encoding = Encoding::Int8;
    std::size_t m_size = 0;
    std::size_t m_bitmapRows = std::numeric_limits<std::size_t>::max();   // rows the existing bitmaps cover
    Buffer<std::uint8_t> m_bytes;
    Buffer<std::uint64_t> m_null;
    Buffer<std::uint64_t> m_nonNumeric;
    SummaryFound m_summary;
};

// The column of one field: a dimension (dictionary and codes) or a measure.
struct Column {
    bool measure = false;
    Dictionary dict;
    CodeColumn codes;
    MeasureColumn values;
};

// The immutable fact data of a cube, shareable between cubes: one column per field in Fields order.
struct CubeData {
    std::size_t rows = 0;
    std::vector<Column> columns;
    bool fromFile = false;   // held by the cache of loaded files: never changed in place

    std::size_t memoryBytes() const;
};

// How a source value becomes an item (canonical name and sort key) or a measure number.
namespace values {
// The type of a non-null int, qlonglong, double or QString value, the kinds sources mostly deliver, else
// QMetaType::UnknownType. Read inline from the variant: appends ask for every value, and QVariant's own
// metaType() and isNull() are calls (for these types isNull() is the variant's null flag).
inline int plainType(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null)
        return QMetaType::UnknownType;
    const QMetaType t = d.type();
    if (t == QMetaType::fromType<QString>())
        return QMetaType::QString;
    if (t == QMetaType::fromType<int>())
        return QMetaType::Int;
    if (t == QMetaType::fromType<double>())
        return QMetaType::Double;
    if (t == QMetaType::fromType<qlonglong>())
        return QMetaType::LongLong;
    return QMetaType::UnknownType;
}
DictValue toDictValue(const QVariant& v);
// A measure number; kind says whether the value was null or not a number.
double toMeasure(const QVariant& v, MeasureColumn::Kind* kind);
// Reads text as a number in the C locale, blanks around allowed.
bool parseCNumber(const QString& text, double* out);
} // namespace values

} // namespace pivot

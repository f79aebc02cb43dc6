#include "pivot/Aggregator.h"

#include "pivot/CubeResult.h"
#include "pivot/FirstError.h"
#include "pivot/FlatMap64.h"
#include "pivot/Parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <thread>

namespace pivot {

namespace {

constexpr std::size_t kChunk = 2048;
constexpr std::uint64_t kDropped = ~std::uint64_t(0);
constexpr std::uint32_t kDroppedId = 0xFFFFFFFFu;
// Bytes of sorted rows each thread hands over in one round (within a range of rows; two rounds are held at once),
// and the bytes a partition of a dense array should fill. Every round walks all of the array's partitions again,
// so rounds are made large enough that the walk does not dominate.
constexpr std::size_t kRoundBytes = std::size_t(3) << 20;
constexpr std::size_t kMinRoundRows = 32768;
constexpr std::size_t kMaxRoundRows = 262144;
constexpr std::size_t kSliceBytes = std::size_t(256) << 10;
// How far ahead of a partition's write position its next lines are claimed while rows are sorted.
constexpr std::size_t kAhead = 128;
// Chunks a thread's share of a round (of the dense pass, or of the hash pass's row walks) is cut into, for the
// threads to claim.
constexpr std::size_t kChunksPerThread = 4;
// The fewest rows worth a chunk of the hash pass's row walks.
constexpr std::size_t kMinClaimRows = 16384;
// Groups a hash partition should hold, so that its table and states stay in a core's cache.
constexpr double kGroupsPerPartition = 16384;
// Digits of the radix sort of a partition's groups.
constexpr int kRadixBits = 11;
constexpr std::size_t kRadix = std::size_t(1) << kRadixBits;
// A hash partition whose key range is at most this many cells, and at most this many times its rows, finds its
// groups through a dense index over the range instead of a hash table.
constexpr std::uint64_t kIndexRange = std::uint64_t(1) << 20;
constexpr std::uint64_t kIndexSpread = 64;
// A dense key space whose state array is this small is added up in pieces of rows, each in an array of its own (at
// most kPieceBudget bytes of them), merged in piece order: no rows are exchanged between threads.
constexpr std::size_t kPieceArrayBytes = std::size_t(512) << 10;
constexpr std::size_t kPieceBudget = std::size_t(8) << 20;

int bitsFor(std::uint64_t card)
{
    int b = 1;
    while (b < 64 && (std::uint64_t(1) << b) < card)
        ++b;
    return b;
}

std::uint64_t nextPow2(std::uint64_t n)
{
    std::uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Where the states of one cell sit in its interleaved record of doubles: the row count, then per measure
// its sum, then (non-null, numeric) counts, (min, max) and (mean, M2, shift) as its layout asks.
struct CellLayout {
    std::size_t width = 1;
    std::vector<std::size_t> offset;
    std::vector<StateLayout> states;
    std::vector<const MeasureColumn*> columns;
    std::vector<ValueMap> maps;   // how each measure's numbers enter its states
    bool sumsOnly = true;
    bool needRows = false;   // some measure tests null or non-numeric bits by row

    explicit CellLayout(const AggregateInput& in)
    {
        for (const auto& m : in.measures) {
            const MeasureColumn& col = in.data->columns[std::size_t(m.column)].values;
            StateLayout l;
            // Welford needs the numeric count of each cell as it goes, so variance keeps counts.
            l.counts = col.hasNulls() || col.hasNonNumeric() || m.variance;
            l.minMax = m.minMax;
            l.variance = m.variance;
            offset.push_back(width);
            width += 1 + (l.counts ? 2 : 0) + (l.minMax ? 2 : 0) + (l.variance ? 3 : 0);
            states.push_back(l);
            columns.push_back(&col);
            maps.push_back(m.map);
            sumsOnly = sumsOnly && !l.counts && !l.minMax;
            needRows = needRows || l.counts;
        }
    }

    void init(double* c) const
    {
        std::fill(c, c + width, 0.0);
        if (sumsOnly)
            return;
        for (std::size_t m = 0; m < states.size(); ++m) {
            if (!states[m].minMax)
                continue;
            double* s = c + offset[m] + (states[m].counts ? 3 : 1);
            s[0] = std::numeric_limits<double>::infinity();
            s[1] = -std::numeric_limits<double>::infinity();
        }
    }

    // Adds row `row`, whose measure values are vals[m * stride], to cell c.
    void add(double* c, const double* vals, std::size_t stride, std::uint32_t row) const
    {
        c[0] += 1;
        if (sumsOnly) {
            for (std::size_t m = 0; m < states.size(); ++m)
                c[1 + m] += vals[m * stride];
            return;
        }
        for (std::size_t m = 0; m < states.size(); ++m) {
            const StateLayout& l = states[m];
            double* s = c + offset[m];
            const double x = vals[m * stride];
            std::size_t p = 1;
            if (l.counts) {
                if (columns[m]->isNull(row))
                    continue;
                s[1] += 1;
                if (columns[m]->isNonNumeric(row))
                    continue;
                s[2] += 1;
                p = 3;
            }
            s[0] += x;
            if (l.minMax) {
                if (x < s[p])
                    s[p] = x;
                if (x > s[p + 1])
                    s[p + 1] = x;
                p += 2;
            }
            if (l.variance)
                welford::add(s[p], s[p + 1], s[p + 2], s[2], x);
        }
    }

    // The add of a sums-only layout, short enough for the loops that call it to keep many cache misses in flight.
    static void addSums(double* c, const double* vals, std::size_t stride, std::size_t M)
    {
        c[0] += 1;
        if (M == 2) {
            c[1] += vals[0];
            c[2] += vals[stride];
            return;
        }
        for (std::size_t m = 0; m < M; ++m)
            c[1 + m] += vals[m * stride];
    }

    // Merges cell b into cell a.
    void merge(double* a, const double* b) const
    {
        if (sumsOnly) {
            for (std::size_t i = 0; i < width; ++i)
                a[i] += b[i];
            return;
        }
        const double rowsA = a[0], rowsB = b[0];
        a[0] += b[0];
        for (std::size_t m = 0; m < states.size(); ++m) {
            const StateLayout& l = states[m];
            double* s = a + offset[m];
            const double* t = b + offset[m];
            const double na = l.counts ? s[2] : rowsA;
            const double nb = l.counts ? t[2] : rowsB;
            s[0] += t[0];
            std::size_t p = 1;
            if (l.counts) {
                s[1] += t[1];
                s[2] += t[2];
                p = 3;
            }
            if (l.minMax) {
                s[p] = std::min(s[p], t[p]);
                s[p + 1] = std::max(s[p + 1], t[p + 1]);
                p += 2;
            }
            if (l.variance && nb > 0)
                welford::merge(s[p], s[p + 1], s[p + 2], na, t[p], t[p + 1], t[p + 2], nb);
        }
    }

    // Writes cell c as group g of the output states.
    void store(const double* c, std::vector<MeasureStates>& out, std::size_t g) const
    {
        for (std::size_t m = 0; m < states.size(); ++m) {
            const StateLayout& l = states[m];
            const double* s = c + offset[m];
            MeasureStates& d = out[m];
            d.sum[g] = s[0];
            std::size_t p = 1;
            if (l.counts) {
                d.nonNull[g] = std::uint32_t(s[1]);
                d.numeric[g] = std::uint32_t(s[2]);
                p = 3;
            }
            if (l.minMax) {
                d.min[g] = s[p];
                d.max[g] = s[p + 1];
                p += 2;
            }
            if (l.variance) {
                d.mean[g] = s[p];
                d.m2[g] = s[p + 1];
                d.shift[g] = s[p + 2];
            }
        }
    }
};

template <typename T>
void addCodes(const T* codes, std::size_t n, std::uint64_t stride, std::uint64_t* key)
{
    for (std::size_t j = 0; j < n; ++j)
        key[j] += std::uint64_t(codes[j]) * stride;
}

template <typename T>
void markHidden(const T* codes, std::size_t n, const std::uint8_t* hidden, std::size_t hiddenSize, std::uint8_t* drop)
{
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t code = codes[j];
        drop[j] |= code < hiddenSize ? hidden[code] : 0;
    }
}

// Sets drop[j] for rows that a filter removes.
void applyFilters(const AggregateInput& in, std::size_t start, std::size_t n, std::uint8_t* drop)
{
    std::fill(drop, drop + n, std::uint8_t(0));
    for (const auto& f : in.filters) {
        const CodeColumn& c = in.data->columns[std::size_t(f.column)].codes;
        const std::uint8_t* h = f.hidden->data();
        const std::size_t hs = f.hidden->size();
        switch (c.width()) {
        case 1: markHidden(static_cast<const std::uint8_t*>(c.data()) + start, n, h, hs, drop); break;
        case 2: markHidden(static_cast<const std::uint16_t*>(c.data()) + start, n, h, hs, drop); break;
        default: markHidden(static_cast<const std::uint32_t*>(c.data()) + start, n, h, hs, drop); break;
        }
    }
}

// The key of every row: the mixed-radix index of its codes, or (when that does not fit 64 bits) a group id
// given by a first pass. Dropped rows get kDropped.
class Keyer {
public:
    Keyer(const AggregateInput& in, std::vector<std::uint64_t> card) : m_in(in), m_card(std::move(card))
    {
        const std::size_t K = m_card.size();
        int bits = 0;
        for (std::uint64_t c : m_card)
            bits += bitsFor(c);
        if (bits <= 62) {
            m_stride.assign(K, 1);
            m_space = 1;
            for (std::size_t k = K; k-- > 0;) {
                m_stride[k] = m_space;
                m_space *= m_card[k];
            }
        } else {
            assignIds();
        }
    }

    std::uint64_t space() const { return m_space; }

    void keys(std::size_t start, std::size_t n, std::uint64_t* out) const
    {
        if (!m_ids.empty()) {
            for (std::size_t j = 0; j < n; ++j) {
                const std::uint32_t id = m_ids[start + j];
                out[j] = id == kDroppedId ? kDropped : id;
            }
            return;
        }
        std::fill(out, out + n, std::uint64_t(0));
        for (std::size_t k = 0; k < m_stride.size(); ++k) {
            const CodeColumn& c = m_in.data->columns[std::size_t(m_in.keyColumns[k])].codes;
            switch (c.width()) {
            case 1: addCodes(static_cast<const std::uint8_t*>(c.data()) + start, n, m_stride[k], out); break;
            case 2: addCodes(static_cast<const std::uint16_t*>(c.data()) + start, n, m_stride[k], out); break;
            default: addCodes(static_cast<const std::uint32_t*>(c.data()) + start, n, m_stride[k], out); break;
            }
        }
        if (!m_in.filters.empty()) {
            std::uint8_t drop[kChunk];
            for (std::size_t at = 0; at < n; at += kChunk) {
                const std::size_t m = std::min(kChunk, n - at);
                applyFilters(m_in, start + at, m, drop);
                for (std::size_t j = 0; j < m; ++j)
                    if (drop[j])
                        out[at + j] = kDropped;
            }
        }
    }

    void decode(std::uint64_t key, std::uint32_t* codes) const
    {
        if (!m_ids.empty()) {
            for (std::size_t k = 0; k < m_in.keyColumns.size(); ++k)
                codes[k] = m_in.data->columns[std::size_t(m_in.keyColumns[k])].codes.get(m_firstRow[key]);
            return;
        }
        // Peel the codes off from the first: one division per code but the last (stride 1), in 32 bits when
        // the numbers fit (far quicker than 64-bit division).
        std::uint64_t rest = key;
        const std::size_t K = m_stride.size();
        for (std::size_t k = 0; k + 1 < K; ++k) {
            const std::uint64_t stride = m_stride[k];
            const std::uint64_t code = (rest >> 32) == 0 && (stride >> 32) == 0
                ? std::uint32_t(rest) / std::uint32_t(stride) : rest / stride;
            codes[k] = std::uint32_t(code);
            rest -= code * stride;
        }
        if (K > 0)
            codes[K - 1] = std::uint32_t(rest);
    }

private:
    // Group ids for keys wider than 64 bits: rounds that pack the previous round's id with as many further
    // codes as fit.
    void assignIds()
    {
        const CubeData& data = *m_in.data;
        const std::size_t rows = data.rows;
        const std::size_t K = m_card.size();
        m_ids.assign(rows, 0);
        if (!m_in.filters.empty()) {
            std::uint8_t drop[kChunk];
            for (std::size_t start = 0; start < rows; start += kChunk) {
                const std::size_t n = std::min(kChunk, rows - start);
                applyFilters(m_in, start, n, drop);
                for (std::size_t j = 0; j < n; ++j)
                    if (drop[j])
                        m_ids[start + j] = kDroppedId;
            }
        }
        std::size_t groups = 1;
        std::size_t k = 0;
        bool firstRound = true;
        while (k < K || firstRound) {
            int bits = firstRound ? 0 : bitsFor(groups);
            const std::size_t from = k;
            while (k < K && bits + bitsFor(m_card[k]) <= 64)
                bits += bitsFor(m_card[k++]);
            FlatMap64 map(1024);
            std::vector<std::uint64_t> nextFirst;
            for (std::size_t r = 0; r < rows; ++r) {
                if (m_ids[r] == kDroppedId)
                    continue;
                std::uint64_t key = firstRound ? 0 : m_ids[r];
                for (std::size_t f = from; f < k; ++f)
                    key = (key << bitsFor(m_card[f])) | data.columns[std::size_t(m_in.keyColumns[f])].codes.get(r);
                bool inserted = false;
                const std::int32_t id = map.findOrInsert(key, std::int32_t(nextFirst.size()), &inserted);
                if (inserted)
                    nextFirst.push_back(r);
                m_ids[r] = std::uint32_t(id);
            }
            groups = std::max<std::size_t>(1, nextFirst.size());
            m_firstRow = std::move(nextFirst);
            firstRound = false;
        }
        m_space = std::max<std::uint64_t>(1, m_firstRow.size());
    }

    const AggregateInput& m_in;
    std::vector<std::uint64_t> m_card;
    std::vector<std::uint64_t> m_stride;
    std::uint64_t m_space = 1;
    std::vector<std::uint32_t> m_ids;
    std::vector<std::uint64_t> m_firstRow;
};

// Waits for a count of work that other threads have claimed and are running: short waits, so it spins first.
// Meanwhile it runs other work through `other` as long as that finds some (returns true). False when the work has
// failed meanwhile: what was waited for may then never be done.
template <typename Other>
bool waitFor(const std::atomic<std::size_t>& count, std::size_t value, const FirstError& error, Other other)
{
    for (int spins = 0; count.load(std::memory_order_acquire) < value;) {
        if (error.failed())
            return false;
        if (other())
            continue;
        if (++spins < 4096)
            spinPause();
        else
            std::this_thread::yield();
    }
    return true;
}

bool waitFor(const std::atomic<std::size_t>& count, std::size_t value, const FirstError& error)
{
    return waitFor(count, value, error, [] { return false; });
}

// Gathers the state values of rows [start, start + n), measure m at out[m * stride].
void gatherValues(const CellLayout& layout, std::size_t start, std::size_t n, double* out, std::size_t stride)
{
    for (std::size_t m = 0; m < layout.columns.size(); ++m)
        layout.columns[m]->visit([&](const auto* v) { layout.maps[m].convert(v + start, n, out + m * stride); });
}

// Rows [0, rows) in `pieces` pieces, each accumulated into a dense array of its own by whichever thread claims it; the
// arrays are merged into the first in piece order.
void aggregateLocal(const Keyer& keyer, const CellLayout& layout, std::size_t rows, std::size_t space, int threads,
                    std::size_t pieces, std::vector<Buffer<double>>& arrays)
{
    const std::size_t W = layout.width;
    const std::size_t M = layout.columns.size();
    arrays.resize(pieces);
    forEachPiece(threads, rows, pieces, [&](std::size_t piece, std::size_t lo, std::size_t hi) {
        Buffer<double>& a = arrays[piece];
        a.resize(space * W);
        for (std::size_t c = 0; c < space; ++c)
            layout.init(a.data() + c * W);
        std::uint64_t key[kChunk];
        std::vector<double> vals(M * kChunk);
        for (std::size_t start = lo; start < hi; start += kChunk) {
            const std::size_t n = std::min(kChunk, hi - start);
            keyer.keys(start, n, key);
            gatherValues(layout, start, n, vals.data(), kChunk);
            double* base = a.data();
            const std::uint64_t last = space - 1;
            // The cells are scattered over a large array: fetch ahead (a dropped row fetches a harmless line).
            if (layout.sumsOnly && M == 2) {
                // The common case spelled out, so that the loop keeps everything in registers.
                const double* v0 = vals.data();
                const double* v1 = vals.data() + kChunk;
                for (std::size_t j = 0; j < n; ++j) {
                    if (j + 16 < n)
                        __builtin_prefetch(base + std::min<std::uint64_t>(key[j + 16], last) * 3, 1);
                    if (key[j] == kDropped)
                        continue;
                    double* c = base + key[j] * 3;
                    c[0] += 1;
                    c[1] += v0[j];
                    c[2] += v1[j];
                }
                continue;
            }
            if (layout.sumsOnly) {
                const std::size_t w = W, measures = M;
                for (std::size_t j = 0; j < n; ++j) {
                    if (j + 16 < n)
                        __builtin_prefetch(base + std::min<std::uint64_t>(key[j + 16], last) * w, 1);
                    if (key[j] != kDropped)
                        CellLayout::addSums(base + key[j] * w, vals.data() + j, kChunk, measures);
                }
                continue;
            }
            for (std::size_t j = 0; j < n; ++j) {
                if (j + 16 < n)
                    __builtin_prefetch(base + std::min<std::uint64_t>(key[j + 16], last) * W, 1);
                if (key[j] != kDropped)
                    layout.add(base + key[j] * W, vals.data() + j, kChunk, std::uint32_t(start + j));
            }
        }
    });
    if (pieces > 1) {
        parallelFor(threads, space, [&](int, std::size_t lo, std::size_t hi) {
            double* dst = arrays[0].data();
            for (std::size_t p = 1; p < pieces; ++p) {
                const double* src = arrays[p].data();
                for (std::size_t c = lo; c < hi; ++c)
                    if (src[c * W] != 0)
                        layout.merge(dst + c * W, src + c * W);
            }
        });
    }
}

// Sizes out for G groups, their states left to be stored.
void sizeGroups(GroupSet& out, std::size_t G)
{
    out.rows.resize(G);
    out.keys.resize(G * out.keyWidth);
    for (MeasureStates& m : out.measures)
        m.resizeUnset(G);
}

// Cells of the dense key range [b, e) that hold rows.
std::size_t countFilled(const double* cells, std::uint64_t b, std::uint64_t e, std::size_t width)
{
    std::size_t n = 0;
    for (std::uint64_t c = b; c < e; ++c)
        n += cells[c * width] != 0;
    return n;
}

// Stores the cells of the dense key range [b, e) that hold rows as groups of out from group g on, in key order.
void storeFilled(const double* cells, std::uint64_t b, std::uint64_t e, const Keyer& keyer, const CellLayout& layout,
                 GroupSet& out, std::size_t g)
{
    const std::size_t W = layout.width;
    const std::size_t K = out.keyWidth;
    for (std::uint64_t c = b; c < e; ++c) {
        const double* cell = cells + c * W;
        if (cell[0] == 0)
            continue;
        out.rows[g] = std::uint32_t(cell[0]);
        keyer.decode(c, out.keys.data() + g * K);
        layout.store(cell, out.measures, g);
        ++g;
    }
}

// Rows of one chunk of a round, sorted by partition.
struct Exchange {
    Buffer<std::uint32_t> keys;             // a dense key space fits 32 bits
    std::vector<Buffer<std::uint8_t>> vals; // per measure, in its column's own encoding (fewer bytes to move), a
                                            // double already as its state value
    Buffer<std::uint32_t> rows;             // only when the layout tests bits by row
    std::vector<std::uint32_t> start; // per partition, plus the end
    std::size_t count = 0;
};

// Dense key spaces with several threads: in rounds, the threads sort chunks of rows by partition (a range of the
// key space), then accumulate whole partitions, from every chunk of the round, into their slices of one shared
// array. Chunks and partitions are claimed as threads get free rather than dealt out in advance: the cores of a
// virtual machine do not run equally fast, and a round waits for its slowest thread.
class DensePass {
public:
    DensePass(const Keyer& keyer, const CellLayout& layout, std::size_t rows, int threads)
        : m_keyer(keyer), m_layout(layout), m_rows(rows), m_threads(threads)
    {
        const std::uint64_t space = keyer.space();
        const int keyBits = space <= 1 ? 1 : bitsFor(space);
        std::uint64_t want = (space * layout.width * 8 + kSliceBytes - 1) / kSliceBytes;
        want = std::min<std::uint64_t>(nextPow2(std::max<std::uint64_t>(want, std::uint64_t(threads) * 4)), 4096);
        int partBits = 0;
        while ((std::uint64_t(1) << partBits) < want && partBits < keyBits)
            ++partBits;
        m_shift = keyBits - partBits;
        m_parts = std::size_t(((space - 1) >> m_shift) + 1);
        m_cells.resize(space * layout.width);

        std::size_t perRow = 4 + (layout.needRows ? 4 : 0);
        for (const MeasureColumn* c : layout.columns)
            perRow += std::size_t(c->encoding());
        // Never more than an even share of the rows a thread, so that every thread gets some.
        const std::size_t threadRows = std::min(std::clamp(kRoundBytes / perRow, kMinRoundRows, kMaxRoundRows),
                                                (rows + std::size_t(threads) - 1) / std::size_t(threads));
        m_chunkRows = std::max<std::size_t>(1, threadRows / kChunksPerThread);
        // Two sets of buffers: the next round's chunks are sorted while this round's partitions are added.
        m_exchange.resize(2 * std::size_t(threads) * kChunksPerThread);
    }

    void run()
    {
        const std::size_t rounds = (m_rows + roundRows() - 1) / roundRows();
        // Claim counters and done counters: the cells' first touch, then the chunks and the partitions of every
        // round. A thread only waits for work that others have claimed and are running, never for a thread to
        // arrive, so the pass completes on however many threads the pool gives it at once.
        std::vector<std::atomic<std::size_t>> next(1 + 2 * rounds), done(1 + 2 * rounds);
        // Rounds added to each partition: a thread may reach a partition of the next round while the thread that
        // holds it in this round is still adding (or descheduled), and two threads must never add to one slice.
        std::vector<std::atomic<std::size_t>> added(m_parts);
        m_filled.assign(m_parts, 0);
        // A thread that fails stops the others: they may be waiting for work it claimed and will not finish.
        FirstError error;
        runThreads(m_threads, [&](int) {
            try {
                work(next, done, added, rounds, error);
            } catch (...) {
                error.keepCurrent();
            }
        });
        error.rethrow();
    }

    // Copies the cells that hold rows into out, in key order.
    void collect(GroupSet& out) const
    {
        std::vector<std::size_t> first(m_parts + 1, 0);
        for (std::size_t p = 0; p < m_parts; ++p)
            first[p + 1] = first[p] + m_filled[p];
        sizeGroups(out, first.back());
        parallelClaim(m_threads, m_parts, [&](int, std::size_t lo, std::size_t hi) {
            if (lo < hi)
                storeFilled(m_cells.data(), range(lo).first, range(hi - 1).second, m_keyer, m_layout, out, first[lo]);
        });
    }

private:
    // Rows of a round: a chunk for each buffer of one set.
    std::size_t roundRows() const { return m_chunkRows * (m_exchange.size() / 2); }

    // One thread's part of run(): it claims work until none is left, or returns when another thread failed.
    void work(std::vector<std::atomic<std::size_t>>& next, std::vector<std::atomic<std::size_t>>& done,
              std::vector<std::atomic<std::size_t>>& added, std::size_t rounds, const FirstError& error)
    {
        const std::size_t chunks = m_exchange.size() / 2;
        const std::size_t round = roundRows();
        for (std::size_t p; (p = next[0].fetch_add(1, std::memory_order_relaxed)) < m_parts;) {
            const auto [b, e] = range(p);
            for (std::uint64_t c = b; c < e; ++c)
                m_layout.init(m_cells.data() + c * m_layout.width);
            done[0].fetch_add(1, std::memory_order_release);
        }
        std::vector<std::uint64_t> keys;
        std::vector<std::uint32_t> pos;
        std::vector<double> scratch, units;
        const auto used = [&](std::size_t r) {
            return std::min(chunks, (m_rows - r * round + m_chunkRows - 1) / m_chunkRows);
        };
        // Claims and sorts one chunk of round r into its set of buffers; false when none is left.
        const auto sortChunk = [&](std::size_t r) {
            const std::size_t c = next[1 + 2 * r].fetch_add(1, std::memory_order_relaxed);
            if (c >= used(r))
                return false;
            const std::size_t lo = r * round + c * m_chunkRows;
            scatter(lo, std::min(m_rows, lo + m_chunkRows), m_exchange[(r % 2) * chunks + c], keys, pos, units);
            done[1 + 2 * r].fetch_add(1, std::memory_order_release);
            return true;
        };
        // A round's set of buffers is free once the partitions of the round before last are all added.
        const auto buffersFree = [&](std::size_t r) {
            return r < 2 || done[2 + 2 * (r - 2)].load(std::memory_order_acquire) == m_parts;
        };
        for (std::size_t r = 0; r < rounds; ++r) {
            if (r >= 2 && !waitFor(done[2 + 2 * (r - 2)], m_parts, error))
                return;
            while (sortChunk(r)) {
            }
            // While the round's last chunks are sorted elsewhere, sort chunks of the next one.
            if (!waitFor(done[1 + 2 * r], used(r), error,
                         [&] { return r + 1 < rounds && buffersFree(r + 1) && sortChunk(r + 1); })
                || !waitFor(done[0], m_parts, error))
                return;
            for (std::size_t p; (p = next[2 + 2 * r].fetch_add(1, std::memory_order_relaxed)) < m_parts;) {
                if (!waitFor(added[p], r, error))
                    return;
                // The partition's cells and rows were last written by other cores: ask for them ahead of use.
                const auto [b, e] = range(p);
                prefetch<1>(m_cells.data() + b * m_layout.width, (e - b) * m_layout.width * sizeof(double));
                const Exchange* set = m_exchange.data() + (r % 2) * chunks;
                for (std::size_t c = 0; c < used(r); ++c) {
                    if (c + 1 < used(r))
                        prefetchPart(set[c + 1], p);
                    consume(set[c], p, scratch);
                }
                // Counted while the partition's cells are still in this core's cache.
                if (r + 1 == rounds)
                    m_filled[p] = countFilled(m_cells.data(), b, e, m_layout.width);
                added[p].store(r + 1, std::memory_order_release);
                done[2 + 2 * r].fetch_add(1, std::memory_order_release);
            }
        }
    }

    std::pair<std::uint64_t, std::uint64_t> range(std::size_t p) const
    {
        const std::uint64_t b = std::uint64_t(p) << m_shift;
        return {b, std::min<std::uint64_t>(m_keyer.space(), (std::uint64_t(p) + 1) << m_shift)};
    }

    void scatter(std::size_t lo, std::size_t hi, Exchange& e, std::vector<std::uint64_t>& keys,
                 std::vector<std::uint32_t>& pos, std::vector<double>& units) const
    {
        const std::size_t n = hi - lo;
        const std::size_t M = m_layout.columns.size();
        keys.resize(n);
        pos.resize(n);
        for (std::size_t at = 0; at < n; at += kChunk)
            m_keyer.keys(lo + at, std::min(kChunk, n - at), keys.data() + at);
        e.start.assign(m_parts + 1, 0);
        for (std::size_t j = 0; j < n; ++j)
            if (keys[j] != kDropped)
                ++e.start[std::size_t(keys[j] >> m_shift) + 1];
        for (std::size_t p = 0; p < m_parts; ++p)
            e.start[p + 1] += e.start[p];
        e.count = e.start[m_parts];
        e.keys.resize(e.count);
        e.vals.resize(M);
        if (m_layout.needRows)
            e.rows.resize(e.count);
        std::vector<std::uint32_t> cursor(e.start.begin(), e.start.end() - 1);
        // Locals, so that the stores below are not taken to change them.
        const int shift = m_shift;
        const std::uint64_t* key = keys.data();
        std::uint32_t* at = pos.data();
        std::uint32_t* next = cursor.data();
        std::uint32_t* out = e.keys.data();
        for (std::size_t j = 0; j < n; ++j) {
            if (key[j] == kDropped) {
                at[j] = kDroppedId;
                continue;
            }
            const std::uint32_t q = next[std::size_t(key[j] >> shift)]++;
            at[j] = q;
            // Each partition's lines were last read by another core; claiming them ahead keeps the stores flowing.
            __builtin_prefetch(out + q + kAhead / sizeof(*out), 1);
            out[q] = std::uint32_t(key[j]);
        }
        if (m_layout.needRows) {
            std::uint32_t* rows = e.rows.data();
            for (std::size_t j = 0; j < n; ++j)
                if (at[j] != kDroppedId)
                    rows[at[j]] = std::uint32_t(lo + j);
        }
        for (std::size_t m = 0; m < M; ++m) {
            m_layout.columns[m]->visit([&](const auto* v) {
                using T = std::remove_cv_t<std::remove_pointer_t<decltype(v)>>;
                // A double's state value is made here, once for the chunk and in the same bytes; a whole number's
                // when its partition is added up, so that it moves in its own narrow encoding.
                const T* in = v + lo;
                e.vals[m].resize(e.count * sizeof(T));
                T* o = reinterpret_cast<T*>(e.vals[m].data());
                if constexpr (std::is_same_v<T, double>) {
                    const ValueMap& map = m_layout.maps[m];
                    if (map.roundsProducts()) {
                        // The common case made as it is placed.
                        const double scale = map.scale;
                        for (std::size_t j = 0; j < n; ++j)
                            if (at[j] != kDroppedId) {
                                __builtin_prefetch(o + at[j] + kAhead / sizeof(T), 1);
                                o[at[j]] = ValueMap::roundedProduct(in[j], scale);
                            }
                        return;
                    }
                    if (!map.template unchanged<double>()) {
                        units.resize(n);
                        map.convert(in, n, units.data());
                        in = units.data();
                    }
                }
                for (std::size_t j = 0; j < n; ++j)
                    if (at[j] != kDroppedId) {
                        __builtin_prefetch(o + at[j] + kAhead / sizeof(T), 1);
                        o[at[j]] = in[j];
                    }
            });
        }
    }

    template <int Write = 0>
    static void prefetch(const void* at, std::size_t bytes)
    {
        const char* b = static_cast<const char*>(at);
        for (std::size_t o = 0; o < bytes; o += 64)
            __builtin_prefetch(b + o, Write);
    }

    // Asks for partition p's rows of one chunk.
    void prefetchPart(const Exchange& e, std::size_t p) const
    {
        const std::uint32_t b = e.start[p];
        const std::size_t n = e.start[p + 1] - b;
        prefetch(e.keys.data() + b, n * sizeof(std::uint32_t));
        for (std::size_t m = 0; m < e.vals.size(); ++m) {
            const std::size_t w = std::size_t(m_layout.columns[m]->encoding());
            prefetch(e.vals[m].data() + b * w, n * w);
        }
        if (m_layout.needRows)
            prefetch(e.rows.data() + b, n * sizeof(std::uint32_t));
    }

    // Adds partition p's rows of one chunk to the cells; their values are widened in scratch first (and whole numbers
    // made state values).
    void consume(const Exchange& e, std::size_t p, std::vector<double>& scratch)
    {
        const std::size_t W = m_layout.width;
        const std::size_t M = m_layout.columns.size();
        const std::uint32_t b = e.start[p];
        const std::size_t n = e.start[p + 1] - b;
        if (n == 0)
            return;
        if (scratch.size() < n * M)
            scratch.resize(n * M);
        for (std::size_t m = 0; m < M; ++m) {
            m_layout.columns[m]->visit([&](const auto* column) {
                using T = std::remove_cv_t<std::remove_pointer_t<decltype(column)>>;
                const T* in = reinterpret_cast<const T*>(e.vals[m].data()) + b;
                double* out = scratch.data() + m * n;
                if (std::is_same_v<T, double> || m_layout.maps[m].template unchanged<T>()) {
                    for (std::size_t i = 0; i < n; ++i)
                        out[i] = double(in[i]);
                } else {
                    m_layout.maps[m].convert(in, n, out);
                }
            });
        }
        double* base = m_cells.data();
        const std::uint32_t* keys = e.keys.data() + b;
        const double* vals = scratch.data();
        if (m_layout.sumsOnly && M == 2) {
            for (std::size_t q = 0; q < n; ++q) {
                double* c = base + std::size_t(keys[q]) * 3;
                c[0] += 1;
                c[1] += vals[q];
                c[2] += vals[n + q];
            }
            return;
        }
        if (m_layout.sumsOnly) {
            for (std::size_t q = 0; q < n; ++q)
                CellLayout::addSums(base + std::size_t(keys[q]) * W, vals + q, n, M);
            return;
        }
        for (std::size_t q = 0; q < n; ++q)
            m_layout.add(base + std::size_t(keys[q]) * W, vals + q, n, m_layout.needRows ? e.rows[b + q] : 0);
    }

    const Keyer& m_keyer;
    const CellLayout& m_layout;
    std::size_t m_rows;
    int m_threads;
    int m_shift = 0;
    std::size_t m_parts = 1;
    std::size_t m_chunkRows = 1;
    Buffer<double> m_cells;
    std::vector<std::size_t> m_filled;   // cells holding rows, per partition
    std::vector<Exchange> m_exchange;
};

// Sparse key spaces: every passing row is first sorted by partition (a range of the key space, sized so that
// its groups fit a core's cache), then the partitions are aggregated one by one, by whichever thread is free: in a
// dense index over the partition's key range when that range is small for the rows it got, else in a hash table
// sized from those rows.
class HashPass {
public:
    HashPass(const Keyer& keyer, const CellLayout& layout, std::size_t rows, int threads, double expectedGroups)
        : m_keyer(keyer), m_layout(layout), m_rows(rows), m_threads(threads)
    {
        const std::uint64_t space = keyer.space();
        const int keyBits = space <= 1 ? 1 : bitsFor(space);
        std::uint64_t want = std::uint64_t(expectedGroups / kGroupsPerPartition);
        want = std::min<std::uint64_t>(nextPow2(std::max<std::uint64_t>(want, std::uint64_t(threads) * 8)), 65536);
        int partBits = 0;
        while ((std::uint64_t(1) << partBits) < want && partBits < keyBits)
            ++partBits;
        m_shift = keyBits - partBits;
        m_parts = std::size_t(((space - 1) >> m_shift) + 1);
        m_expectedPerPart = expectedGroups / double(m_parts);
    }

    void run()
    {
        const std::size_t M = m_layout.columns.size();
        // The rows are cut into chunks that the threads claim as they get free (a slow core takes fewer). Count the
        // rows of each partition per chunk, place them, then scatter them (keys computed twice: cheaper than keeping
        // them). A partition's places are handed out chunk after chunk, so its rows lie in row order whichever
        // thread walked which chunk.
        const std::size_t chunks = std::clamp<std::size_t>(m_rows / kMinClaimRows, 1,
                                                           std::size_t(m_threads) * kChunksPerThread);
        const auto rowsOf = [&](std::size_t c) {
            return std::pair<std::size_t, std::size_t>{m_rows * c / chunks, m_rows * (c + 1) / chunks};
        };
        std::vector<std::vector<std::uint64_t>> cursor(chunks);
        parallelClaim(m_threads, chunks, [&](int, std::size_t first, std::size_t last) {
            std::uint64_t key[kChunk];
            for (std::size_t ch = first; ch < last; ++ch) {
                std::vector<std::uint64_t>& c = cursor[ch];
                c.assign(m_parts, 0);
                const auto [lo, hi] = rowsOf(ch);
                for (std::size_t at = lo; at < hi; at += kChunk) {
                    const std::size_t n = std::min(kChunk, hi - at);
                    m_keyer.keys(at, n, key);
                    for (std::size_t j = 0; j < n; ++j)
                        if (key[j] != kDropped)
                            ++c[std::size_t(key[j] >> m_shift)];
                }
            }
        });
        m_start.assign(m_parts + 1, 0);
        std::uint64_t total = 0;
        for (std::size_t p = 0; p < m_parts; ++p) {
            m_start[p] = total;
            for (std::size_t ch = 0; ch < chunks; ++ch) {
                const std::uint64_t n = cursor[ch][p];
                cursor[ch][p] = total;
                total += n;
            }
        }
        m_start[m_parts] = total;
        m_total = total;
        m_keys.resize(total);
        m_vals.resize(total * M);
        if (m_layout.needRows)
            m_rowOf.resize(total);
        parallelClaim(m_threads, chunks, [&](int, std::size_t first, std::size_t last) {
            std::uint64_t key[kChunk];
            std::uint64_t pos[kChunk];
            for (std::size_t ch = first; ch < last; ++ch) {
                std::vector<std::uint64_t>& c = cursor[ch];
                const auto [lo, hi] = rowsOf(ch);
                for (std::size_t at = lo; at < hi; at += kChunk) {
                    const std::size_t n = std::min(kChunk, hi - at);
                    scatterRows(at, n, c, key, pos);
                }
            }
        });
        // Every partition's groups go to one shared output, each partition at the place it reserves when it is done
        // (at most one group per row), so the output fills from the front.
        m_out.resize(m_parts);
        m_outKeys.resize(total);
        m_outCells.resize(total * m_layout.width);
        std::atomic<std::size_t> next{0};
        runThreads(m_threads, [&](int) {
            PartWork work;
            for (std::size_t p = next++; p < m_parts; p = next++)
                aggregatePart(p, work);
        });
        m_keys = {};
        m_vals = {};
        m_rowOf = {};
    }

    // Copies the groups into out, partition by partition.
    void collect(GroupSet& out) const
    {
        const std::size_t W = m_layout.width;
        const std::size_t K = out.keyWidth;
        std::vector<std::size_t> first(m_parts + 1, 0);
        for (std::size_t p = 0; p < m_parts; ++p)
            first[p + 1] = first[p] + m_out[p].count;
        sizeGroups(out, first.back());
        std::atomic<std::size_t> next{0};
        runThreads(m_threads, [&](int) {
            for (std::size_t p = next++; p < m_parts; p = next++) {
                const Part& part = m_out[p];
                for (std::size_t i = 0; i < part.count; ++i) {
                    const std::size_t g = first[p] + i;
                    const double* cell = m_outCells.data() + (part.at + i) * W;
                    out.rows[g] = std::uint32_t(cell[0]);
                    m_keyer.decode(m_outKeys[part.at + i], out.keys.data() + g * K);
                    m_layout.store(cell, out.measures, g);
                }
            }
        });
    }

private:
    // Places rows [at, at + n) at their partitions' next places (cursor: per partition, this chunk's next place).
    void scatterRows(std::size_t at, std::size_t n, std::vector<std::uint64_t>& cursor, std::uint64_t* key,
                     std::uint64_t* pos)
    {
        const std::size_t M = m_layout.columns.size();
        m_keyer.keys(at, n, key);
        for (std::size_t j = 0; j < n; ++j) {
            if (key[j] == kDropped) {
                pos[j] = kDropped;
                continue;
            }
            const std::uint64_t q = cursor[std::size_t(key[j] >> m_shift)]++;
            pos[j] = q;
            m_keys[q] = key[j];
            if (m_layout.needRows)
                m_rowOf[q] = std::uint32_t(at + j);
        }
        double vals[kChunk];
        for (std::size_t m = 0; m < M; ++m) {
            double* o = m_vals.data() + m * m_total;
            m_layout.columns[m]->visit([&](const auto* v) {
                const ValueMap& map = m_layout.maps[m];
                if (map.unchanged<std::remove_cv_t<std::remove_pointer_t<decltype(v)>>>()) {
                    for (std::size_t j = 0; j < n; ++j)
                        if (pos[j] != kDropped)
                            o[pos[j]] = double(v[at + j]);
                    return;
                }
                if (map.roundsProducts()) {
                    const double scale = map.scale;
                    for (std::size_t j = 0; j < n; ++j)
                        if (pos[j] != kDropped)
                            o[pos[j]] = ValueMap::roundedProduct(double(v[at + j]), scale);
                    return;
                }
                map.convert(v + at, n, vals);
                for (std::size_t j = 0; j < n; ++j)
                    if (pos[j] != kDropped)
                        o[pos[j]] = vals[j];
            });
        }
    }

    // Where a partition's groups sit in the shared output.
    struct Part {
        std::size_t at = 0;
        std::size_t count = 0;
    };

    // One thread's work space for its partitions, kept from one partition to the next.
    struct PartWork {
        FlatMap64 map;
        std::vector<std::int32_t> index;   // dense group index over a partition's key range; -1 between partitions
        std::vector<std::uint64_t> met;    // a bit per key of the range that has a group; 0 between partitions
        std::vector<double> cells;
        std::vector<std::uint64_t> keys;
        std::vector<std::uint32_t> order, spare;
    };

    static void copyCell(double* d, const double* s, std::size_t W)
    {
        if (W == 3) {
            // The two-sum cell, spelled out: a library copy call per group costs more than the copy.
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            return;
        }
        std::copy_n(s, W, d);
    }

    // Room for n state values; growing, at least twice the room, so that a partition's groups met one by one cost
    // few resizes.
    static void ensureCells(std::vector<double>& cells, std::size_t n)
    {
        if (cells.size() < n)
            cells.resize(std::max(n, cells.size() * 2));
    }

    void addRow(double* cell, std::uint64_t q) const
    {
        if (m_layout.sumsOnly)
            CellLayout::addSums(cell, m_vals.data() + q, m_total, m_layout.columns.size());
        else
            m_layout.add(cell, m_vals.data() + q, m_total, m_layout.needRows ? m_rowOf[q] : 0);
    }

    // Reserves room for n groups of partition p in the shared output; returns its first place.
    std::size_t reserveOutput(std::size_t p, std::size_t n)
    {
        const std::size_t at = m_outNext.fetch_add(n);
        m_out[p] = Part{at, n};
        return at;
    }

    void aggregatePart(std::size_t p, PartWork& w)
    {
        const std::size_t W = m_layout.width;
        const std::uint64_t b = m_start[p], e = m_start[p + 1];
        const std::uint64_t base = std::uint64_t(p) << m_shift;
        const std::uint64_t range = std::min<std::uint64_t>(m_keyer.space(), base + (std::uint64_t(1) << m_shift)) - base;
        std::vector<double>& cells = w.cells;
        std::vector<std::uint64_t>& keys = w.keys;
        keys.clear();
        if (range <= kIndexRange && range <= (e - b) * kIndexSpread) {
            // At most one group per key of the range and per row: sized once, not group by group.
            ensureCells(cells, std::min<std::uint64_t>(range, e - b) * W);
            // A partition whose key range is small for its rows: the group of a key sits in a dense index over the
            // range, a bit per key marks the keys met, and a walk of the marks hands the groups out in key order
            // (no hashing, no sort, and no test of every key of the range).
            if (w.index.size() < range) {
                w.index.assign(std::size_t(range), -1);
                w.met.assign(std::size_t((range + 63) / 64), 0);
            }
            std::int32_t* index = w.index.data();
            std::uint64_t* met = w.met.data();
            std::size_t n = 0;
            for (std::uint64_t q = b; q < e; ++q) {
                const std::size_t at = std::size_t(m_keys[q] - base);
                std::int32_t g = index[at];
                if (g < 0) {
                    g = std::int32_t(n++);
                    index[at] = g;
                    met[at / 64] |= std::uint64_t(1) << (at % 64);
                    m_layout.init(cells.data() + std::size_t(g) * W);
                }
                addRow(cells.data() + std::size_t(g) * W, q);
            }
            const std::size_t first = reserveOutput(p, n);
            std::uint64_t* outKeys = m_outKeys.data() + first;
            double* outCells = m_outCells.data() + first * W;
            std::size_t i = 0;
            for (std::size_t word = 0; i < n; ++word) {
                for (std::uint64_t bits = met[word]; bits != 0; bits &= bits - 1) {
                    const std::size_t at = word * 64 + std::size_t(std::countr_zero(bits));
                    outKeys[i] = base + at;
                    copyCell(outCells + i * W, cells.data() + std::size_t(index[at]) * W, W);
                    index[at] = -1;
                    ++i;
                }
                met[word] = 0;
            }
            return;
        }
        FlatMap64& map = w.map;
        const std::size_t expected = std::min<std::size_t>(std::size_t(e - b), std::size_t(m_expectedPerPart * 2) + 64);
        map.reset(expected);
        // Sized for the groups expected, not for the rows: a partition of many rows may hold few groups.
        ensureCells(cells, expected * W);
        for (std::uint64_t q = b; q < e; ++q) {
            bool inserted = false;
            const std::int32_t g = map.findOrInsert(m_keys[q], std::int32_t(keys.size()), &inserted);
            if (inserted) {
                keys.push_back(m_keys[q]);
                ensureCells(cells, keys.size() * W);
                m_layout.init(cells.data() + std::size_t(g) * W);
            }
            addRow(cells.data() + std::size_t(g) * W, q);
        }
        // The groups leave in key order (row fields first), so that the axes and the cells are built from runs
        // of neighbouring groups: an LSD radix sort on the key bits below the partition's.
        const std::size_t n = keys.size();
        std::vector<std::uint32_t>& order = w.order;
        std::vector<std::uint32_t>& spare = w.spare;
        order.resize(n);
        spare.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = std::uint32_t(i);
        const std::uint64_t mask = m_shift >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << m_shift) - 1;
        std::uint32_t count[kRadix + 1];
        for (int bit = 0; bit < m_shift; bit += kRadixBits) {
            std::fill(count, count + kRadix + 1, 0u);
            for (std::uint32_t i : order)
                ++count[((keys[i] & mask) >> bit & (kRadix - 1)) + 1];
            for (std::size_t d = 0; d < kRadix; ++d)
                count[d + 1] += count[d];
            for (std::uint32_t i : order)
                spare[count[(keys[i] & mask) >> bit & (kRadix - 1)]++] = i;
            order.swap(spare);
        }
        const std::size_t first = reserveOutput(p, n);
        for (std::size_t i = 0; i < n; ++i) {
            m_outKeys[first + i] = keys[order[i]];
            copyCell(m_outCells.data() + (first + i) * W, cells.data() + std::size_t(order[i]) * W, W);
        }
    }

    const Keyer& m_keyer;
    const CellLayout& m_layout;
    std::size_t m_rows;
    int m_threads;
    int m_shift = 0;
    std::size_t m_parts = 1;
    double m_expectedPerPart = 0;
    std::vector<std::uint64_t> m_start;
    std::uint64_t m_total = 0;
    Buffer<std::uint64_t> m_keys;
    Buffer<double> m_vals;
    Buffer<std::uint32_t> m_rowOf;
    std::vector<Part> m_out;
    Buffer<std::uint64_t> m_outKeys;
    Buffer<double> m_outCells;
    std::atomic<std::size_t> m_outNext{0};
};

} // namespace

int resolveThreads(int n)
{
    if (n > 0)
        return n;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw ? int(hw) : 1;
}

GroupSet GroupSet::filtered(const std::vector<const std::vector<std::uint8_t>*>& hiddenByKey, int threads) const
{
    GroupSet out;
    out.keyWidth = keyWidth;
    out.measures.resize(measures.size());
    for (std::size_t m = 0; m < measures.size(); ++m)
        out.measures[m].layout = measures[m].layout;
    // Count the kept groups of each slice, then copy each slice to its place, slices split over threads.
    const std::size_t G = size();
    threads = G < 65536 ? 1 : resolveThreads(threads);
    const std::size_t slices = std::size_t(threads);
    const auto kept = [&](std::size_t g) {
        for (std::size_t k = 0; k < keyWidth; ++k) {
            const std::vector<std::uint8_t>* h = hiddenByKey[k];
            const std::uint32_t code = keys[g * keyWidth + k];
            if (h && code < h->size() && (*h)[code])
                return false;
        }
        return true;
    };
    std::vector<std::size_t> first(slices + 1, 0);
    parallelFor(threads, G, [&](int t, std::size_t lo, std::size_t hi) {
        std::size_t n = 0;
        for (std::size_t g = lo; g < hi; ++g)
            n += kept(g);
        first[std::size_t(t) + 1] = n;
    });
    for (std::size_t t = 0; t < slices; ++t)
        first[t + 1] += first[t];
    out.rows.resize(first.back());
    out.keys.resize(first.back() * keyWidth);
    for (MeasureStates& m : out.measures)
        m.resizeUnset(first.back());
    parallelFor(threads, G, [&](int t, std::size_t lo, std::size_t hi) {
        std::size_t i = first[std::size_t(t)];
        for (std::size_t g = lo; g < hi; ++g) {
            if (!kept(g))
                continue;
            out.rows[i] = rows[g];
            std::copy_n(keys.begin() + std::ptrdiff_t(g * keyWidth), keyWidth,
                        out.keys.begin() + std::ptrdiff_t(i * keyWidth));
            for (std::size_t m = 0; m < measures.size(); ++m)
                out.measures[m].copyCell(i, measures[m], g);
            ++i;
        }
    });
    return out;
}

double GroupSet::rollUpCells(const std::vector<std::uint32_t>& cardinality)
{
    double cells = 1;
    for (std::uint32_t c : cardinality)
        cells *= double(std::max<std::uint32_t>(1, c));
    return cells;
}

GroupSet GroupSet::rolledUp(const std::vector<std::size_t>& keep, const std::vector<std::uint32_t>& cardinality,
                            const std::vector<const std::vector<std::uint8_t>*>& hiddenByKey, int threads) const
{
    GroupSet out;
    out.keyWidth = keep.size();
    out.measures.resize(measures.size());
    for (std::size_t m = 0; m < measures.size(); ++m)
        out.measures[m].layout = measures[m].layout;
    const std::size_t K = keep.size();
    std::vector<std::size_t> radix(K);
    for (std::size_t k = 0; k < K; ++k)
        radix[k] = std::max<std::uint32_t>(1, cardinality[k]);
    const std::size_t cells = std::size_t(rollUpCells(cardinality));
    // Only the key positions that hide something are tested per group.
    std::vector<std::pair<std::size_t, const std::vector<std::uint8_t>*>> tests;
    for (std::size_t k = 0; k < keyWidth; ++k)
        if (hiddenByKey[k])
            tests.emplace_back(k, hiddenByKey[k]);

    // The groups are cut into pieces fixed by their count and the cells (never by the threads); each piece is summed
    // into a small dense array of its own, and the arrays are merged in piece order.
    const std::size_t G = size();
    threads = G < 65536 ? 1 : resolveThreads(threads);
    std::size_t cellBytes = 4;
    for (const MeasureStates& st : measures)
        cellBytes += st.bytesPerCell();
    struct Part {
        std::vector<MeasureStates> states;
        std::vector<std::uint32_t> rows;
    };
    std::vector<Part> parts(fixedPieces(G, cells * cellBytes, kPieceBudget));
    const bool sumsOnly = std::all_of(measures.begin(), measures.end(), [](const MeasureStates& st) {
        return !st.layout.counts && !st.layout.minMax && !st.layout.variance;
    });
    forEachPiece(threads, G, parts.size(), [&](std::size_t piece, std::size_t lo, std::size_t hi) {
        Part& part = parts[piece];
        part.states.resize(measures.size());
        for (std::size_t m = 0; m < measures.size(); ++m) {
            part.states[m].layout = measures[m].layout;
            part.states[m].reset(cells);
        }
        part.rows.assign(cells, 0);
        const auto hidden = [&](const std::uint32_t* key) {
            for (const auto& [k, h] : tests)
                if (key[k] < h->size() && (*h)[key[k]])
                    return true;
            return false;
        };
        const auto cellOf = [&](const std::uint32_t* key) {
            std::size_t cell = 0;
            for (std::size_t k = 0; k < K; ++k)
                cell = cell * radix[k] + key[keep[k]];
            return cell;
        };
        if (sumsOnly) {
            // Sums alone: plain additions, no state merging.
            for (std::size_t g = lo; g < hi; ++g) {
                const std::uint32_t* key = keys.data() + g * keyWidth;
                if (hidden(key))
                    continue;
                const std::size_t cell = cellOf(key);
                for (std::size_t m = 0; m < measures.size(); ++m)
                    part.states[m].sum[cell] += measures[m].sum[g];
                part.rows[cell] += rows[g];
            }
            return;
        }
        for (std::size_t g = lo; g < hi; ++g) {
            const std::uint32_t* key = keys.data() + g * keyWidth;
            if (hidden(key))
                continue;
            const std::size_t cell = cellOf(key);
            for (std::size_t m = 0; m < measures.size(); ++m)
                part.states[m].merge(cell, part.rows[cell], measures[m], g, rows[g]);
            part.rows[cell] += rows[g];
        }
    });
    Part& total = parts[0];
    for (std::size_t t = 1; t < parts.size(); ++t) {
        for (std::size_t m = 0; m < measures.size(); ++m)
            mergeRange(total.states[m], 0, total.rows.data(), parts[t].states[m], 0, parts[t].rows.data(), cells);
        for (std::size_t c = 0; c < cells; ++c)
            total.rows[c] += parts[t].rows[c];
    }

    std::size_t n = 0;
    for (std::size_t c = 0; c < cells; ++c)
        n += total.rows[c] != 0;
    out.rows.resize(n);
    out.keys.resize(n * K);
    for (MeasureStates& m : out.measures)
        m.resizeUnset(n);
    std::size_t i = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        if (!total.rows[c])
            continue;
        out.rows[i] = total.rows[c];
        for (std::size_t k = K, rest = c; k-- > 0;) {
            out.keys[i * K + k] = std::uint32_t(rest % radix[k]);
            rest /= radix[k];
        }
        for (std::size_t m = 0; m < measures.size(); ++m)
            out.measures[m].copyCell(i, total.states[m], c);
        ++i;
    }
    return out;
}

namespace {

// One pass over the rows, every measure of the input with the states its map makes.
GroupSet aggregatePass(const AggregateInput& in)
{
    const CubeData& data = *in.data;
    const std::size_t rows = data.rows;
    const std::size_t K = in.keyColumns.size();
    const CellLayout layout(in);
    GroupSet out;
    out.keyWidth = K;
    out.measures.resize(layout.states.size());
    for (std::size_t m = 0; m < layout.states.size(); ++m)
        out.measures[m].layout = layout.states[m];
    if (rows == 0)
        return out;

    std::vector<std::uint64_t> card(K);
    for (std::size_t k = 0; k < K; ++k)
        card[k] = std::max<std::uint64_t>(1, data.columns[std::size_t(in.keyColumns[k])].dict.size());
    const Keyer keyer(in, card);
    const std::uint64_t space = keyer.space();
    const std::size_t W = layout.width;
    int threads = resolveThreads(in.threads);
    threads = int(std::min<std::size_t>(std::size_t(threads), std::max<std::size_t>(1, rows / in.minRowsPerThread)));

    const double cells = double(space);
    const double arrayBytes = cells * double(W) * 8;
    const bool dense = cells <= double(in.denseCellLimit) && arrayBytes <= double(in.denseBytes)
        && cells <= double(rows) * 2 + 65536;
    // Every path adds a cell's rows in an order fixed by the data: in row order (one array on one thread, or the
    // partitioned passes), or in row order within fixed pieces merged in piece order. Which path a key space takes
    // on several threads does not depend on their number, and on one thread a large one takes the path that adds
    // in row order.
    const bool pieces = dense && arrayBytes <= double(kPieceArrayBytes);
    if (pieces || (dense && threads == 1)) {
        std::vector<Buffer<double>> arrays;
        aggregateLocal(keyer, layout, rows, std::size_t(space), threads,
                       pieces ? fixedPieces(rows, std::size_t(arrayBytes), kPieceBudget) : 1, arrays);
        const double* acc = arrays[0].data();
        sizeGroups(out, countFilled(acc, 0, space, W));
        storeFilled(acc, 0, space, keyer, layout, out, 0);
        return out;
    }
    if (dense) {
        DensePass pass(keyer, layout, rows, threads);
        pass.run();
        pass.collect(out);
        return out;
    }
    // Groups to expect when rows fall evenly over the key space.
    const double expected = cells * -std::expm1(-double(rows) / cells);
    HashPass pass(keyer, layout, rows, threads, expected);
    pass.run();
    pass.collect(out);
    return out;
}

// A measure whose units are cut into a high and a low part (its High and Low entries in the input) that can be added
// up as one state of whole units in each group, cut into its parts afterwards: half the states through the pass.
struct Joined {
    std::size_t high, low;
};

// The measures of the input that can be joined so: every number's units are its rounded product, below 2^50 (none
// beyond them, none without the decimals), and the groups' rows, as many as the key space lets expect with room to
// spare, add up below 2^53.
std::vector<Joined> joinable(const AggregateInput& in)
{
    double space = 1;
    for (int k : in.keyColumns)
        space *= double(std::max<std::size_t>(1, in.data->columns[std::size_t(k)].dict.size()));
    const double rows = double(in.data->rows);
    const double expected = rows / std::max(1.0, std::min(space, rows));
    std::vector<Joined> joined;
    for (std::size_t h = 0; h < in.measures.size(); ++h) {
        const AggregateInput::Measure& m = in.measures[h];
        if (m.map.kind != ValueMap::Kind::High || m.minMax || m.variance || m.map.checked || m.map.exactProduct
            || expected * 8 * (m.map.largestUnits + 1) > 0x1p53)
            continue;
        const auto low = std::find(in.measures.begin(), in.measures.end(),
                                   AggregateInput::Measure{m.column, false, false, m.map.low()});
        if (low != in.measures.end())
            joined.push_back({h, std::size_t(low - in.measures.begin())});
    }
    return joined;
}

// Whether every group's units added up below 2^53, so that each partial sum was exact.
bool exactInOne(const GroupSet& groups, const ValueMap& map)
{
    std::uint32_t most = 0;
    for (std::size_t g = 0; g < groups.size(); ++g)
        most = std::max(most, groups.rows[g]);
    return double(most) * (map.largestUnits + 1) <= 0x1p53;
}

// Cuts the whole units in the states `high` holds into its high part and the low part, into `low` (sized here).
void cutJoined(MeasureStates& high, MeasureStates& low, const ValueMap& map, std::size_t groups)
{
    low.layout = {high.layout.counts, false, false};
    low.resizeUnset(groups);
    const ValueMap lowMap = map.low();
    for (std::size_t g = 0; g < groups; ++g) {
        const double units = high.sum[g];
        if (std::isfinite(units)) {
            high.sum[g] = map.cut(std::int64_t(units));
            low.sum[g] = lowMap.cut(std::int64_t(units));
        } else {
            low.sum[g] = 0;   // an infinity's part, as it enters the high part alone
        }
        if (low.layout.counts) {
            low.nonNull[g] = high.nonNull[g];
            low.numeric[g] = high.numeric[g];
        }
    }
}

} // namespace

GroupSet aggregate(const AggregateInput& in)
{
    const std::vector<Joined> joined = joinable(in);
    if (joined.empty())
        return aggregatePass(in);
    // The joined measures enter as whole units, their low parts not at all.
    AggregateInput one = in;
    one.measures.clear();
    std::vector<std::size_t> at(in.measures.size(), in.measures.size());
    for (std::size_t m = 0; m < in.measures.size(); ++m) {
        if (std::any_of(joined.begin(), joined.end(), [&](const Joined& j) { return j.low == m; }))
            continue;
        at[m] = one.measures.size();
        one.measures.push_back(in.measures[m]);
        if (std::any_of(joined.begin(), joined.end(), [&](const Joined& j) { return j.high == m; }))
            one.measures.back().map.kind = ValueMap::Kind::Units;
    }
    GroupSet groups = aggregatePass(one);
    for (const Joined& j : joined)
        if (!exactInOne(groups, in.measures[j.high].map))
            return aggregatePass(in);   // a group of many large numbers: the parts apart after all
    GroupSet out;
    out.keyWidth = groups.keyWidth;
    out.keys = std::move(groups.keys);
    out.rows = std::move(groups.rows);
    out.measures.resize(in.measures.size());
    for (std::size_t m = 0; m < in.measures.size(); ++m)
        if (at[m] < in.measures.size())
            out.measures[m] = std::move(groups.measures[at[m]]);
    for (const Joined& j : joined)
        cutJoined(out.measures[j.high], out.measures[j.low], in.measures[j.high].map, out.size());
    return out;
}

double finalValue(const MeasureStates& s, const MeasureStates* low, const MeasureStates* beyond, std::size_t cell,
                  std::uint32_t rows, int aggregate, const ValueMap& map)
{
    const std::uint32_t n = s.layout.counts ? s.numeric[cell] : rows;
    if (aggregate == Count)
        return double(s.layout.counts ? s.nonNull[cell] : rows);
    const std::uint32_t least = aggregate == StdDevSample || aggregate == VarianceSample ? 2 : 1;
    if (n < least)
        return CubeResult::Empty;
    // A sum of squares below 0 is rounding (0); a NaN one stays undefined.
    const auto squares = [&] { return s.m2[cell] < 0 ? 0.0 : s.m2[cell]; };
    const double divisor = double(n - (least - 1));   // n - 1 for the sample's deviation and variance
    const auto lowSum = [&] { return low ? low->sum[cell] : 0; };
    const auto beyondCount = [&] { return beyond ? beyond->sum[cell] : 0; };
    double v = 0;
    switch (aggregate) {
    case Average: v = map.mean(s.sum[cell], lowSum(), beyondCount(), double(n)); break;
    case Maximum: v = map.value(s.max[cell]); break;
    case Minimum: v = map.value(s.min[cell]); break;
    case StdDevSample:
    case StdDevPopulation: v = std::ldexp(std::sqrt(squares() / divisor), int(s.shift[cell])); break;
    case VarianceSample:
    case VariancePopulation: v = std::ldexp(squares() / divisor, 2 * int(s.shift[cell])); break;
    default: v = map.sum(s.sum[cell], lowSum(), beyondCount()); break;
    }
    return CubeResult::defined(v);
}

} // namespace pivot

#include "pivot/Aggregator.h"

#include "pivot/FlatMap64.h"
#include "pivot/Parallel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

namespace pivot {

namespace {

constexpr std::size_t kChunk = 2048;

template <typename T>
void addCodes(const T* codes, std::size_t n, std::uint64_t stride, std::uint32_t* idx)
{
    for (std::size_t j = 0; j < n; ++j)
        idx[j] += std::uint32_t(codes[j] * stride);
}

void addKey(const CodeColumn& c, std::size_t start, std::size_t n, std::uint64_t stride, std::uint32_t* idx)
{
    switch (c.width()) {
    case 1: addCodes(static_cast<const std::uint8_t*>(c.data()) + start, n, stride, idx); break;
    case 2: addCodes(static_cast<const std::uint16_t*>(c.data()) + start, n, stride, idx); break;
    default: addCodes(static_cast<const std::uint32_t*>(c.data()) + start, n, stride, idx); break;
    }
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
        const CodeColumn& c = in.data->columns[f.column].codes;
        const std::uint8_t* h = f.hidden->data();
        const std::size_t hs = f.hidden->size();
        switch (c.width()) {
        case 1: markHidden(static_cast<const std::uint8_t*>(c.data()) + start, n, h, hs, drop); break;
        case 2: markHidden(static_cast<const std::uint16_t*>(c.data()) + start, n, h, hs, drop); break;
        default: markHidden(static_cast<const std::uint32_t*>(c.data()) + start, n, h, hs, drop); break;
        }
    }
}

struct Partial {
    std::vector<std::uint32_t> rows;
    std::vector<MeasureStates> measures;
};

std::vector<StateLayout> layoutsOf(const AggregateInput& in)
{
    std::vector<StateLayout> out;
    for (const auto& m : in.measures) {
        const MeasureColumn& col = in.data->columns[m.column].values;
        StateLayout l;
        // Welford needs the numeric count of each cell as it goes, so variance keeps counts.
        l.counts = col.hasNulls() || col.hasNonNumeric() || m.variance;
        l.minMax = m.minMax;
        l.variance = m.variance;
        out.push_back(l);
    }
    return out;
}

void initPartial(Partial& p, std::size_t cells, const std::vector<StateLayout>& layouts)
{
    p.rows.assign(cells, 0);
    p.measures.resize(layouts.size());
    for (std::size_t m = 0; m < layouts.size(); ++m) {
        p.measures[m].layout = layouts[m];
        p.measures[m].resize(cells);
    }
}

template <typename T>
void accumulateMeasure(const MeasureColumn& col, const T* v, const std::uint32_t* idx, std::size_t start,
                       std::size_t n, MeasureStates& s)
{
    double* sum = s.sum.data();
    if (!s.layout.counts && !s.layout.minMax) {
        for (std::size_t j = 0; j < n; ++j)
            sum[idx[j]] += double(v[j]);
        return;
    }
    const bool nulls = col.hasNulls();
    const bool nonNumeric = col.hasNonNumeric();
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t c = idx[j];
        const std::size_t r = start + j;
        if (nulls && col.isNull(r))
            continue;
        if (s.layout.counts)
            ++s.nonNull[c];
        if (nonNumeric && col.isNonNumeric(r))
            continue;
        const double x = double(v[j]);
        std::uint32_t k = 0;
        if (s.layout.counts)
            k = ++s.numeric[c];
        sum[c] += x;
        if (s.layout.minMax) {
            if (x < s.min[c])
                s.min[c] = x;
            if (x > s.max[c])
                s.max[c] = x;
        }
        if (s.layout.variance) {
            const double delta = x - s.mean[c];
            s.mean[c] += delta / double(k);
            s.m2[c] += delta * (x - s.mean[c]);
        }
    }
}

// Adds the rows [start, start + n) to the cells idx (one per row).
void accumulate(const AggregateInput& in, const std::uint32_t* idx, std::size_t start, std::size_t n, Partial& p)
{
    std::uint32_t* rows = p.rows.data();
    for (std::size_t j = 0; j < n; ++j)
        ++rows[idx[j]];
    for (std::size_t m = 0; m < in.measures.size(); ++m) {
        const MeasureColumn& col = in.data->columns[in.measures[m].column].values;
        col.visit([&](const auto* values) { accumulateMeasure(col, values + start, idx, start, n, p.measures[m]); });
    }
}

// Merges the partial arrays of threads 1.. into thread 0's, split over cell ranges.
void mergePartials(std::vector<Partial>& parts, std::size_t cells, int threads)
{
    if (parts.size() < 2)
        return;
    parallelFor(threads, cells, [&](int, std::size_t lo, std::size_t hi) {
        Partial& dst = parts[0];
        for (std::size_t t = 1; t < parts.size(); ++t) {
            const Partial& src = parts[t];
            for (std::size_t c = lo; c < hi; ++c) {
                if (!src.rows[c])
                    continue;
                for (std::size_t m = 0; m < dst.measures.size(); ++m)
                    dst.measures[m].merge(c, dst.rows[c], src.measures[m], c, src.rows[c]);
                dst.rows[c] += src.rows[c];
            }
        }
    });
}

// Copies the cells that hold rows into the group set (in cell order).
void compact(const Partial& p, std::size_t cells, GroupSet& out, const std::vector<StateLayout>& layouts,
             const std::function<void(std::size_t cell, std::uint32_t* key)>& decode)
{
    std::size_t groups = 0;
    for (std::size_t c = 0; c < cells; ++c)
        groups += p.rows[c] != 0;
    out.rows.reserve(groups);
    out.keys.resize(groups * out.keyWidth);
    out.measures.resize(layouts.size());
    for (std::size_t m = 0; m < layouts.size(); ++m) {
        out.measures[m].layout = layouts[m];
        out.measures[m].resize(groups);
    }
    std::size_t g = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        if (!p.rows[c])
            continue;
        out.rows.push_back(p.rows[c]);
        decode(c, out.keys.data() + g * out.keyWidth);
        for (std::size_t m = 0; m < layouts.size(); ++m) {
            const MeasureStates& s = p.measures[m];
            MeasureStates& d = out.measures[m];
            d.sum[g] = s.sum[c];
            if (d.layout.counts) {
                d.nonNull[g] = s.nonNull[c];
                d.numeric[g] = s.numeric[c];
            }
            if (d.layout.minMax) {
                d.min[g] = s.min[c];
                d.max[g] = s.max[c];
            }
            if (d.layout.variance) {
                d.mean[g] = s.mean[c];
                d.m2[g] = s.m2[c];
            }
        }
        ++g;
    }
}

// Dense aggregation when every measure needs only its sum: one interleaved array of (rows, sum...) per
// cell, so each fact row touches one cache line instead of one per array.
void denseSums(const AggregateInput& in, const std::vector<std::uint64_t>& stride, std::size_t nCells, int threads,
               std::vector<std::vector<double>>& local, const double*& acc)
{
    const CubeData& data = *in.data;
    const std::size_t K = in.keyColumns.size();
    const std::size_t M = in.measures.size();
    const std::size_t W = 1 + M;
    std::vector<std::vector<double>>& parts = in.scratch ? *in.scratch : local;
    if (parts.size() < std::size_t(threads))
        parts.resize(std::size_t(threads));
    parallelFor(threads, data.rows, [&](int t, std::size_t lo, std::size_t hi) {
        std::vector<double>& a = parts[std::size_t(t)];
        a.assign((nCells + 1) * W, 0.0);
        std::uint32_t idx[kChunk];
        std::uint8_t drop[kChunk];
        std::vector<double> vbuf(M * kChunk);
        for (std::size_t start = lo; start < hi; start += kChunk) {
            const std::size_t n = std::min(kChunk, hi - start);
            std::fill(idx, idx + n, 0u);
            for (std::size_t k = 0; k < K; ++k)
                addKey(data.columns[in.keyColumns[k]].codes, start, n, stride[k], idx);
            if (!in.filters.empty()) {
                applyFilters(in, start, n, drop);
                for (std::size_t j = 0; j < n; ++j)
                    idx[j] = drop[j] ? std::uint32_t(nCells) : idx[j];
            }
            for (std::size_t m = 0; m < M; ++m) {
                double* out = vbuf.data() + m * kChunk;
                data.columns[in.measures[m].column].values.visit([&](const auto* v) {
                    for (std::size_t j = 0; j < n; ++j)
                        out[j] = double(v[start + j]);
                });
            }
            double* base = a.data();
            if (M == 2) {
                const double* v0 = vbuf.data();
                const double* v1 = vbuf.data() + kChunk;
                for (std::size_t j = 0; j < n; ++j) {
                    // The cells are scattered over a large array: fetch ahead.
                    if (j + 16 < n)
                        __builtin_prefetch(base + std::size_t(idx[j + 16]) * 3, 1);
                    double* c = base + std::size_t(idx[j]) * 3;
                    c[0] += 1;
                    c[1] += v0[j];
                    c[2] += v1[j];
                }
            } else {
                for (std::size_t j = 0; j < n; ++j) {
                    if (j + 16 < n)
                        __builtin_prefetch(base + std::size_t(idx[j + 16]) * W, 1);
                    double* c = base + std::size_t(idx[j]) * W;
                    c[0] += 1;
                    for (std::size_t m = 0; m < M; ++m)
                        c[1 + m] += vbuf[m * kChunk + j];
                }
            }
        }
    });
    if (threads > 1) {
        parallelFor(threads, nCells * W, [&](int, std::size_t lo, std::size_t hi) {
            double* dst = parts[0].data();
            for (int t = 1; t < threads; ++t) {
                const double* src = parts[std::size_t(t)].data();
                for (std::size_t i = lo; i < hi; ++i)
                    dst[i] += src[i];
            }
        });
    }
    acc = parts[0].data();
}

int bitsFor(std::uint64_t card)
{
    int b = 1;
    while (b < 64 && (std::uint64_t(1) << b) < card)
        ++b;
    return b;
}

} // namespace

int resolveThreads(int n)
{
    if (n > 0)
        return n;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw ? int(hw) : 1;
}

GroupSet aggregate(const AggregateInput& in)
{
    const CubeData& data = *in.data;
    const std::size_t rows = data.rows;
    const std::size_t K = in.keyColumns.size();
    const auto layouts = layoutsOf(in);
    GroupSet out;
    out.keyWidth = K;

    std::vector<std::uint64_t> card(K);
    double cells = 1;
    for (std::size_t k = 0; k < K; ++k) {
        card[k] = std::max<std::uint64_t>(1, data.columns[in.keyColumns[k]].dict.size());
        cells *= double(card[k]);
    }
    std::size_t bytesPerCell = 4;
    for (const auto& l : layouts) {
        MeasureStates probe;
        probe.layout = l;
        bytesPerCell += probe.bytesPerCell();
    }
    int threads = resolveThreads(in.threads);
    threads = int(std::min<std::size_t>(std::size_t(threads), std::max<std::size_t>(1, rows / in.minRowsPerThread)));

    const bool dense = cells <= double(in.denseCellLimit) && (cells + 1) * bytesPerCell <= double(in.denseBytesPerThread)
        && cells <= double(rows) * 2 + 65536;

    if (dense) {
        // Each worker clears and merges arrays of every cell; with few rows per cell that costs more than it saves.
        threads = int(std::max(1.0, std::min(double(threads), double(rows) / (cells * 2))));
        const std::size_t nCells = std::size_t(cells);
        std::vector<std::uint64_t> stride(K);
        std::uint64_t s = 1;
        for (std::size_t k = K; k-- > 0;) {
            stride[k] = s;
            s *= card[k];
        }
        const auto decode = [&](std::size_t cell, std::uint32_t* key) {
            for (std::size_t k = 0; k < K; ++k)
                key[k] = std::uint32_t(cell / stride[k] % card[k]);
        };
        const bool sumsOnly = std::all_of(layouts.begin(), layouts.end(), [](const StateLayout& l) {
            return !l.counts && !l.minMax && !l.variance;
        });
        if (sumsOnly) {
            std::vector<std::vector<double>> local;
            const double* acc = nullptr;
            denseSums(in, stride, nCells, threads, local, acc);
            const std::size_t W = 1 + layouts.size();
            std::size_t groups = 0;
            for (std::size_t c = 0; c < nCells; ++c)
                groups += acc[c * W] != 0;
            // Keys in cell order: a mixed-radix counter instead of a division per key.
            std::vector<std::uint32_t> counter(K, 0);
            out.rows.resize(groups);
            out.keys.resize(groups * K);
            out.measures.resize(layouts.size());
            for (std::size_t m = 0; m < layouts.size(); ++m) {
                out.measures[m].layout = layouts[m];
                out.measures[m].resize(groups);
            }
            std::size_t g = 0;
            for (std::size_t c = 0; c < nCells; ++c) {
                const double* a = acc + c * W;
                if (a[0] != 0) {
                    out.rows[g] = std::uint32_t(a[0]);
                    std::copy(counter.begin(), counter.end(), out.keys.begin() + std::ptrdiff_t(g * K));
                    for (std::size_t m = 0; m < layouts.size(); ++m)
                        out.measures[m].sum[g] = a[1 + m];
                    ++g;
                }
                for (std::size_t k = K; k-- > 0;) {
                    if (++counter[k] < card[k])
                        break;
                    counter[k] = 0;
                }
            }
            return out;
        }

        std::vector<Partial> parts(threads);
        parallelFor(threads, rows, [&](int t, std::size_t lo, std::size_t hi) {
            Partial& p = parts[t];
            initPartial(p, nCells + 1, layouts);   // the extra cell takes filtered rows
            std::uint32_t idx[kChunk];
            std::uint8_t drop[kChunk];
            for (std::size_t start = lo; start < hi; start += kChunk) {
                const std::size_t n = std::min(kChunk, hi - start);
                std::fill(idx, idx + n, 0u);
                for (std::size_t k = 0; k < K; ++k)
                    addKey(data.columns[in.keyColumns[k]].codes, start, n, stride[k], idx);
                if (!in.filters.empty()) {
                    applyFilters(in, start, n, drop);
                    for (std::size_t j = 0; j < n; ++j)
                        idx[j] = drop[j] ? std::uint32_t(nCells) : idx[j];
                }
                accumulate(in, idx, start, n, p);
            }
        });
        mergePartials(parts, nCells, threads);
        compact(parts[0], nCells, out, layouts, decode);
        return out;
    }

    // Hash path: give every passing row a group id, packing as many key codes as fit in 64 bits per round
    // (later rounds pack the previous round's id with the next codes).
    constexpr std::uint32_t kDropped = 0xFFFFFFFFu;
    std::vector<std::uint32_t> ids(rows, 0);
    std::vector<std::uint8_t> dropBuf(kChunk);
    if (!in.filters.empty()) {
        for (std::size_t start = 0; start < rows; start += kChunk) {
            const std::size_t n = std::min(kChunk, rows - start);
            applyFilters(in, start, n, dropBuf.data());
            for (std::size_t j = 0; j < n; ++j)
                if (dropBuf[j])
                    ids[start + j] = kDropped;
        }
    }
    std::size_t groups = 1;
    std::vector<std::uint64_t> firstRow;   // a row of each group, to read its key back
    std::size_t k = 0;
    bool firstRound = true;
    while (k < K || firstRound) {
        int bits = firstRound ? 0 : bitsFor(groups);
        const std::size_t from = k;
        while (k < K && bits + bitsFor(card[k]) <= 64)
            bits += bitsFor(card[k++]);
        FlatMap64 map(1024);
        std::vector<std::uint64_t> nextFirst;
        for (std::size_t r = 0; r < rows; ++r) {
            if (ids[r] == kDropped)
                continue;
            std::uint64_t key = firstRound ? 0 : ids[r];
            for (std::size_t f = from; f < k; ++f)
                key = (key << bitsFor(card[f])) | data.columns[in.keyColumns[f]].codes.get(r);
            bool inserted = false;
            const std::int32_t id = map.findOrInsert(key, std::int32_t(nextFirst.size()), &inserted);
            if (inserted)
                nextFirst.push_back(r);
            ids[r] = std::uint32_t(id);
        }
        groups = std::max<std::size_t>(1, nextFirst.size());
        firstRow = std::move(nextFirst);
        firstRound = false;
    }
    const std::size_t nGroups = firstRow.size();
    std::vector<Partial> parts(threads);
    parallelFor(threads, rows, [&](int t, std::size_t lo, std::size_t hi) {
        Partial& p = parts[t];
        initPartial(p, nGroups + 1, layouts);
        std::uint32_t idx[kChunk];
        for (std::size_t start = lo; start < hi; start += kChunk) {
            const std::size_t n = std::min(kChunk, hi - start);
            for (std::size_t j = 0; j < n; ++j)
                idx[j] = ids[start + j] == kDropped ? std::uint32_t(nGroups) : ids[start + j];
            accumulate(in, idx, start, n, p);
        }
    });
    mergePartials(parts, nGroups, threads);
    compact(parts[0], nGroups, out, layouts, [&](std::size_t g, std::uint32_t* key) {
        for (std::size_t f = 0; f < K; ++f)
            key[f] = data.columns[in.keyColumns[f]].codes.get(firstRow[g]);
    });
    return out;
}

double finalValue(const MeasureStates& s, std::size_t cell, std::uint32_t rows, int aggregate)
{
    constexpr double empty = std::numeric_limits<double>::quiet_NaN();
    const std::uint32_t n = s.layout.counts ? s.numeric[cell] : rows;
    switch (aggregate) {
    case Count: return double(s.layout.counts ? s.nonNull[cell] : rows);
    case Average: return n ? s.sum[cell] / double(n) : empty;
    case Maximum: return n ? s.max[cell] : empty;
    case Minimum: return n ? s.min[cell] : empty;
    case StdDevSample: return n >= 2 ? std::sqrt(std::max(0.0, s.m2[cell]) / double(n - 1)) : empty;
    case StdDevPopulation: return n >= 1 ? std::sqrt(std::max(0.0, s.m2[cell]) / double(n)) : empty;
    case VarianceSample: return n >= 2 ? std::max(0.0, s.m2[cell]) / double(n - 1) : empty;
    case VariancePopulation: return n >= 1 ? std::max(0.0, s.m2[cell]) / double(n) : empty;
    default: return n ? s.sum[cell] : empty;
    }
}

} // namespace pivot

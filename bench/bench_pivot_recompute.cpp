// Full recompute (finest cells, every total, both axes) of the benchmark cubes at one thread and at all cores,
// with the time of its aggregation alone as counters: as the recompute runs it (aggregate_ms: sums taken in whole
// units of the measures' decimals) and with the numbers entering as they are (plain_ms), the difference being the
// cost of the exact sums; a recompute that reuses the last aggregation; one item visibility toggle on a
// 1-million-row cube with its recompute; the summary of the measures' numbers (their decimals and magnitudes) that
// a first recompute over new rows makes. Run with --benchmark_repetitions for several samples of the one-iteration
// recomputes.
// Arguments of BM_Recompute: shape (0 Sales, 1 TenMeasures, 2 HighCardinality, 3 Decimals, 4 DecimalsMixed), millions
// of rows, threads (0 all cores, or the N of "--all-cores=N": on a shared machine, the cores the run was given).
// "--write-csv=<file> [--shape=<name>] [--rows=<n>]" writes the rows of a shape as CSV for the side-by-side
// script and exits; "--digest [--shape=<name>] [--rows=<n>]" prints, for 1, 2, 4 and 8 threads, a digest of the bits
// of every cell, subtotal and total of a full recompute, which must be the same on every line.

#include "bench_pivot_data.h"

#include "pivot/Aggregator.h"
#include "pivot/ValueMap.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// The threads that "all cores" (threads 0) stands for: 0, every core the engine finds, unless --all-cores says.
int g_allCores = 0;

int threadsOf(std::int64_t arg)
{
    return arg == 0 ? g_allCores : int(arg);
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

pivot::PivotCube& cubeOf(bench_pivot::Kind kind, std::size_t rows)
{
    static std::map<std::pair<int, std::size_t>, std::unique_ptr<pivot::PivotCube>> cubes;
    auto& c = cubes[{int(kind), rows}];
    if (!c) {
        c = std::make_unique<pivot::PivotCube>();
        const bench_pivot::Shape shape(kind);
        shape.declare(*c);
        shape.fill(*c, rows);
        c->setAutoDataRefresh(true);
    }
    return *c;
}

// One aggregation pass over the cube's rows with its current layout, as a recompute starts it: the sums in whole units
// of each measure's decimals where its numbers allow (units), else with the numbers as they are.
double aggregateMs(pivot::PivotCube& cube, int threads, bool units)
{
    pivot::AggregateInput in;
    in.data = static_cast<const pivot::CubeData*>(cube.dataIdentity());
    in.threads = threads;
    // The shapes declare their row fields first, then the column field, then the measures.
    for (int i = 0; i <= cube.RowFields().Count(); ++i)
        in.keyColumns.push_back(i);
    for (int i = 0; i < cube.DataFields().Count(); ++i) {
        const int column = cube.RowFields().Count() + cube.ColFields().Count() + i;
        const pivot::MeasureColumn& values = in.data->columns[std::size_t(column)].values;
        const pivot::MeasureSummary summary = values.summary(pivot::resolveThreads(threads));
        const pivot::ValueMap map = units ? pivot::ValueMap::forSums(summary, values.size()) : pivot::ValueMap();
        in.measures.push_back({column, false, false, map});
        if (map.kind == pivot::ValueMap::Kind::High)
            in.measures.push_back({column, false, false, map.low()});
        if (map.countsBeyond)
            in.measures.push_back({column, false, false, map.beyond()});
    }
    const auto t0 = std::chrono::steady_clock::now();
    const pivot::GroupSet groups = pivot::aggregate(in);
    benchmark::DoNotOptimize(groups.size());
    return msSince(t0);
}

// FNV-1a over the bits of every cell (an empty cell as a value no number has).
std::uint64_t cellDigest(pivot::PivotCube& cube)
{
    std::uint64_t h = 14695981039346656037ULL;
    const auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ULL;
        }
    };
    const int rows = cube.RowCount(), cols = cube.ColCount();
    mix(std::uint64_t(rows));
    mix(std::uint64_t(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            mix(cube.IsNull(r, c) ? ~std::uint64_t(0) : std::bit_cast<std::uint64_t>(cube.DataValue(r, c)));
    return h;
}

int printDigests(bench_pivot::Kind kind, std::size_t rows)
{
    pivot::PivotCube& cube = cubeOf(kind, rows);
    for (int threads : {1, 2, 4, 8}) {
        cube.setWorkerThreads(threads);
        cube.setAggregateLimits(std::size_t(1) << 24, 100000);   // forgets every computed state
        std::printf("%s %zu rows, %d threads: %016llx (%d x %d cells)\n", bench_pivot::kindName(kind), rows, threads,
                    static_cast<unsigned long long>(cellDigest(cube)), cube.RowCount(), cube.ColCount());
    }
    return 0;
}

} // namespace

// A recompute from the fact rows with nothing kept from an earlier one (as after new data): aggregation, both
// axes, every cell and total.
static void BM_Recompute(benchmark::State& state)
{
    const auto kind = bench_pivot::Kind(state.range(0));
    const std::size_t rows = std::size_t(state.range(1)) * 1'000'000;
    const int threads = threadsOf(state.range(2));
    pivot::PivotCube& cube = cubeOf(kind, rows);
    cube.setWorkerThreads(threads);
    for (auto _ : state) {
        // Setting the limits forgets every computed state.
        cube.setAggregateLimits(std::size_t(1) << 24, 100000);
        cube.RecalcData();
        benchmark::DoNotOptimize(cube.RowCount());
    }
    state.SetLabel(bench_pivot::kindName(kind));
    state.counters["rows"] = cube.RowCount();
    state.counters["cols"] = cube.ColCount();
    state.counters["threads"] = pivot::resolveThreads(threads);
    // The cube's groups and result go first, so that the lone aggregation does not add to the peak memory.
    cube.setAggregateLimits(std::size_t(1) << 24, 100000);
    state.counters["aggregate_ms"] = aggregateMs(cube, threads, true);
    state.counters["plain_ms"] = aggregateMs(cube, threads, false);
}
BENCHMARK(BM_Recompute)
    ->ArgsProduct({{int(bench_pivot::Kind::Sales)}, {1, 10, 30}, {1, 0}})
    ->ArgsProduct({{int(bench_pivot::Kind::TenMeasures), int(bench_pivot::Kind::HighCardinality)}, {10}, {1, 0}})
    ->ArgsProduct({{int(bench_pivot::Kind::Decimals), int(bench_pivot::Kind::DecimalsMixed)}, {1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The summary of every measure held as doubles (its decimals and magnitudes), which the first recompute over new rows
// makes (later recomputes keep what it found): on a fresh copy of each column in turn, so that the cube's own columns
// keep theirs.
static void BM_MeasureDecimals(benchmark::State& state)
{
    pivot::PivotCube& cube = cubeOf(bench_pivot::Kind(state.range(0)), std::size_t(state.range(1)) * 1'000'000);
    const int threads = pivot::resolveThreads(threadsOf(state.range(2)));
    const auto* data = static_cast<const pivot::CubeData*>(cube.dataIdentity());
    for (auto _ : state) {
        for (const pivot::Column& c : data->columns) {
            if (!c.measure || c.values.encoding() != pivot::MeasureColumn::Encoding::Double)
                continue;
            state.PauseTiming();
            auto fresh = std::make_unique<pivot::MeasureColumn>();
            fresh->append(static_cast<const double*>(c.values.data()), c.values.size());
            state.ResumeTiming();
            benchmark::DoNotOptimize(fresh->summary(threads).decimals);
            state.PauseTiming();
            fresh.reset();
            state.ResumeTiming();
        }
    }
    state.SetLabel(bench_pivot::kindName(bench_pivot::Kind(state.range(0))));
}
BENCHMARK(BM_MeasureDecimals)
    ->ArgsProduct({{int(bench_pivot::Kind::Sales)}, {1, 10, 30}, {1, 0}})
    ->ArgsProduct({{int(bench_pivot::Kind::TenMeasures), int(bench_pivot::Kind::HighCardinality)}, {10}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A recompute after a change that keeps the grouping (expansion, totals, captions, formats): the groups of the
// last aggregation are reused, only the axes and cells are built again.
static void BM_RecomputeKeptGroups(benchmark::State& state)
{
    const auto kind = bench_pivot::Kind(state.range(0));
    pivot::PivotCube& cube = cubeOf(kind, std::size_t(state.range(1)) * 1'000'000);
    cube.setWorkerThreads(threadsOf(state.range(2)));
    cube.RecalcData();
    for (auto _ : state) {
        cube.RecalcData();
        benchmark::DoNotOptimize(cube.RowCount());
    }
    state.SetLabel(bench_pivot::kindName(kind));
}
BENCHMARK(BM_RecomputeKeptGroups)
    ->ArgsProduct({{int(bench_pivot::Kind::Sales), int(bench_pivot::Kind::HighCardinality)}, {10}, {1, 0}})
    ->ArgsProduct({{int(bench_pivot::Kind::Decimals), int(bench_pivot::Kind::DecimalsMixed)}, {1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_ToggleVisible1M(benchmark::State& state)
{
    pivot::PivotCube& cube = cubeOf(bench_pivot::Kind::Sales, 1'000'000);
    cube.setWorkerThreads(threadsOf(0));
    const pivot::DataItem item = cube.Fields().Item("product").DataItems().Item(17);
    bool visible = true;
    for (auto _ : state) {
        visible = !visible;
        item.setVisible(visible);
        benchmark::DoNotOptimize(cube.RowCount());   // the recompute happens on this read
    }
}
BENCHMARK(BM_ToggleVisible1M)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* csv = nullptr;
    bool digest = false;
    bench_pivot::Kind kind = bench_pivot::Kind::Sales;
    std::size_t rows = 10'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-csv=", 12) == 0)
            csv = argv[i] + 12;
        else if (std::strncmp(argv[i], "--shape=", 8) == 0 && !bench_pivot::kindFromName(argv[i] + 8, &kind))
            return 2;
        else if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::stoull(argv[i] + 7);
        else if (std::strcmp(argv[i], "--digest") == 0)
            digest = true;
        else if (std::strncmp(argv[i], "--all-cores=", 12) == 0)
            g_allCores = std::atoi(argv[i] + 12);
    }
    if (csv)
        return bench_pivot::Shape(kind).writeCsv(csv, rows) ? 0 : 1;
    if (digest)
        return printDigests(kind, rows);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

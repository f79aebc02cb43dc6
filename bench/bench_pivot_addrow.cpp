// Appending fact rows: 10 million rows of 3 text dimensions and 2 measures, and the bytes the
// cube's data holds per row (target: at most 20).

#include "bench_pivot_data.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

static void BM_AddRow10M(benchmark::State& state)
{
    const std::size_t rows = std::size_t(state.range(0));
    double bytesPerRow = 0;
    for (auto _ : state) {
        pivot::PivotCube cube;
        bench_pivot::declare(cube);
        bench_pivot::fill(cube, rows);
        bytesPerRow = double(cube.dataMemoryBytes()) / double(rows);
        benchmark::DoNotOptimize(cube.factRowCount());
    }
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AddRow10M)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Single-row AddRow, the form a caller without bulk data uses.
static void BM_AddRowSingle(benchmark::State& state)
{
    const bench_pivot::Shape shape;
    pivot::PivotCube cube;
    bench_pivot::declare(cube);
    bench_pivot::Rng rng(42);
    for (auto _ : state) {
        const bench_pivot::Row r = bench_pivot::nextRow(rng);
        cube.AddRow({shape.regions[int(r.region)], shape.products[int(r.product)], shape.months[int(r.month)],
                     r.quantity, r.amount});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRowSingle)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

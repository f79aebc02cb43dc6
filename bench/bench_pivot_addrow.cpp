// Appending fact rows: 10 million rows of each benchmark shape through AddRowEx (target: at least 2 million
// rows per second), and the bytes the cube's data holds per row (target: at most 20 for the Sales shape).

#include "bench_pivot_data.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

static void BM_AddRow10M(benchmark::State& state)
{
    const bench_pivot::Shape shape(bench_pivot::Kind(state.range(0)));
    const std::size_t rows = 10'000'000;
    double bytesPerRow = 0, rowsPerSecond = 0;
    for (auto _ : state) {
        // Only the appends are timed: the source rows are made batch by batch outside the clock.
        double seconds = 0;
        pivot::PivotCube cube;
        shape.declare(cube);
        cube.reserveRows(rows);
        bench_pivot::Rng rng(42);
        QVariantList batch;
        for (std::size_t i = 0; i < rows; ++i) {
            const bench_pivot::Row r = shape.next(rng);
            QVariantList rec;
            for (int d = 0; d < shape.dimensions(); ++d)
                rec << shape.dimension(r, d);
            for (int m = 0; m < shape.measures(); ++m)
                rec << shape.measure(r, m);
            batch << QVariant(rec);
            if (batch.size() == 65536 || i + 1 == rows) {
                const auto t0 = std::chrono::steady_clock::now();
                cube.AddRowEx(batch);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                batch.clear();
            }
        }
        state.SetIterationTime(seconds);
        rowsPerSecond = double(rows) / seconds;
        bytesPerRow = double(cube.dataMemoryBytes()) / double(rows);
        benchmark::DoNotOptimize(cube.factRowCount());
    }
    state.SetLabel(bench_pivot::kindName(shape.kind));
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["rows_per_s"] = rowsPerSecond;
}
BENCHMARK(BM_AddRow10M)
    ->Arg(int(bench_pivot::Kind::Sales))
    ->Arg(int(bench_pivot::Kind::TenMeasures))
    ->Arg(int(bench_pivot::Kind::HighCardinality))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Single-row AddRow, the form a caller without bulk data uses.
static void BM_AddRowSingle(benchmark::State& state)
{
    const bench_pivot::Shape shape;
    pivot::PivotCube cube;
    shape.declare(cube);
    bench_pivot::Rng rng(42);
    for (auto _ : state) {
        const bench_pivot::Row r = shape.next(rng);
        cube.AddRow({shape.dimension(r, 0), shape.dimension(r, 1), shape.dimension(r, 2), shape.measure(r, 0),
                     shape.measure(r, 1)});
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

// Full recompute (finest cells, every total, both axes) of the 10-million-row benchmark cube at one thread
// and at all cores, and one item visibility toggle on a 1-million-row cube with its recompute.
// "--write-csv=<file>" writes the same rows as CSV for the side-by-side script and exits.

#include "bench_pivot_data.h"

#include "pivot/Aggregator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace {

pivot::PivotCube& cubeOf(std::size_t rows)
{
    static std::map<std::size_t, std::unique_ptr<pivot::PivotCube>> cubes;
    auto& c = cubes[rows];
    if (!c) {
        c = std::make_unique<pivot::PivotCube>();
        bench_pivot::declare(*c);
        bench_pivot::fill(*c, rows);
        c->setAutoDataRefresh(true);
    }
    return *c;
}

int writeCsv(const char* path, std::size_t rows)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return 1;
    const bench_pivot::Shape shape;
    bench_pivot::Rng rng(42);
    std::fputs("region,product,month,quantity,amount\n", f);
    for (std::size_t i = 0; i < rows; ++i) {
        const bench_pivot::Row r = bench_pivot::nextRow(rng);
        std::fprintf(f, "%s,%s,%s,%d,%.2f\n", qPrintable(shape.regions[int(r.region)]),
                     qPrintable(shape.products[int(r.product)]), qPrintable(shape.months[int(r.month)]), r.quantity,
                     r.amount);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace

static void BM_Recompute10M(benchmark::State& state)
{
    pivot::PivotCube& cube = cubeOf(10'000'000);
    cube.setWorkerThreads(int(state.range(0)));
    for (auto _ : state) {
        cube.RecalcData();
        benchmark::DoNotOptimize(cube.RowCount());
    }
    state.counters["rows"] = cube.RowCount();
    state.counters["cols"] = cube.ColCount();
    state.counters["threads"] = pivot::resolveThreads(int(state.range(0)));
}
BENCHMARK(BM_Recompute10M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ToggleVisible1M(benchmark::State& state)
{
    pivot::PivotCube& cube = cubeOf(1'000'000);
    cube.setWorkerThreads(0);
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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-csv=", 12) == 0)
            return writeCsv(argv[i] + 12, 10'000'000);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Fetching and encoding rows from an SQLite file through RefreshData: the benchmark shape (3 text dimensions
// of 20, 1000 and 36 items, an integer and a double measure, seed 42) stored in a table, read back whole.
// Target: at least 1 million rows per second (wall time: the rows are read on a worker thread).

#include "bench_sales_sqlite.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// A fresh SQLite file of the rows.
QString makeFile(const QTemporaryDir& dir, std::size_t rows)
{
    const QString path = dir.filePath(QStringLiteral("fetch-%1.db").arg(rows));
    bench_pivot::writeSalesSqlite(path, rows);
    return path;
}

void BM_FetchSqlite(benchmark::State& state)
{
    const std::size_t rows = std::size_t(state.range(0));
    QTemporaryDir dir;
    const QString path = makeFile(dir, rows);
    for (auto _ : state) {
        pivot::PivotCube cube;
        bench_pivot::declare(cube);
        cube.setDCConnect(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(path));
        cube.setDCRecordSource(QStringLiteral("SELECT * FROM sales"));
        cube.RefreshData();
        if (cube.factRowCount() != qint64(rows))
            state.SkipWithError("not every row arrived");
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FetchSqlite)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

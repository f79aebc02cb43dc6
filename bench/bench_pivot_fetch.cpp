// Fetching and encoding rows from an SQLite file through RefreshData: the benchmark shape (3 text dimensions
// of 20, 1000 and 36 items, an integer and a double measure, seed 42) stored in a table, read back whole.
// Target: at least 1 million rows per second (wall time: the rows are read on a worker thread).

#include "bench_pivot_data.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

// Writes the rows into a fresh SQLite file with the raw API (fast, and independent of the code measured).
QString makeFile(const QTemporaryDir& dir, std::size_t rows)
{
    const QString path = dir.filePath(QStringLiteral("fetch-%1.db").arg(rows));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                     "CREATE TABLE sales (region TEXT, product TEXT, month TEXT, quantity INTEGER, amount REAL)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sales VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const bench_pivot::Shape shape;
    QList<QByteArray> regions, products, months;
    for (const QString& s : shape.regions)
        regions << s.toUtf8();
    for (const QString& s : shape.products)
        products << s.toUtf8();
    for (const QString& s : shape.months)
        months << s.toUtf8();
    bench_pivot::Rng rng(42);
    for (std::size_t i = 0; i < rows; ++i) {
        const bench_pivot::Row r = shape.next(rng);
        sqlite3_bind_text(insert, 1, regions[int(r.dim[0])].constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, products[int(r.dim[1])].constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, months[int(r.dim[2])].constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, int(r.measure[0]));
        sqlite3_bind_double(insert, 5, r.measure[1]);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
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

// Cube file: Load of the 10-million-row benchmark cube (page cache warm; target under 1 s), Save of it, and
// the memory of six views loading the same file (their data must be held once).

#include "bench_pivot_data.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("benchmark-password");

QString cubePath()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("lumetra_bench_pivot_10m.cub"));
        pivot::PivotCube cube;
        bench_pivot::declare(cube);
        bench_pivot::fill(cube, 10'000'000);
        cube.setPassword(kPassword);
        int option = 3;
        cube.Save(p, &option);
        return p;
    }();
    return path;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

static void BM_Load10M(benchmark::State& state)
{
    const QString path = cubePath();
    state.counters["file_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        pivot::PivotCube cube;
        cube.setPassword(kPassword);
        if (!cube.Load(path))
            state.SkipWithError("Load failed");
        benchmark::DoNotOptimize(cube.factRowCount());
    }
}
BENCHMARK(BM_Load10M)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Save10M(benchmark::State& state)
{
    pivot::PivotCube cube;
    cube.setPassword(kPassword);
    cube.Load(cubePath());
    const QString out = QDir::temp().filePath(QStringLiteral("lumetra_bench_pivot_save.cub"));
    int option = 3;
    for (auto _ : state)
        cube.Save(out, &option);
    QFile::remove(out);
}
BENCHMARK(BM_Save10M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

static void BM_SixViewsShareData(benchmark::State& state)
{
    const QString path = cubePath();
    for (auto _ : state) {
        const double before = residentMiB();
        std::vector<std::unique_ptr<pivot::PivotCube>> views;
        views.push_back(std::make_unique<pivot::PivotCube>());
        views.back()->setPassword(kPassword);
        views.back()->Load(path);
        const double one = residentMiB() - before;
        for (int i = 1; i < 6; ++i) {
            views.push_back(std::make_unique<pivot::PivotCube>());
            views.back()->setPassword(kPassword);
            views.back()->Load(path);
        }
        const double six = residentMiB() - before;
        bool shared = true;
        for (const auto& v : views)
            shared &= v->dataIdentity() == views.front()->dataIdentity();
        state.counters["rss_one_view_MiB"] = one;
        state.counters["rss_six_views_MiB"] = six;
        state.counters["data_MiB"] = double(views.front()->dataMemoryBytes()) / (1024.0 * 1024.0);
        state.counters["shared"] = shared ? 1 : 0;
    }
}
BENCHMARK(BM_SixViewsShareData)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QFile::remove(cubePath());
    return 0;
}

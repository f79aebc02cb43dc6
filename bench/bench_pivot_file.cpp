// Cube file: Load of the 10-million-row benchmark cube (page cache warm) at one thread and at all cores, Save of
// it, and the memory of six views loading the same file (their data must be held once).
// "--make-file=<path> [--shape=<name>] [--rows=<n>]" writes the cube file and exits; "--file=<path>" makes the
// benchmarks use that file (the side-by-side script runs Load alone in a process, to read its peak memory).

#include "bench_pivot_data.h"

#include "pivot/Aggregator.h"
#include "pivot/CubeFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("benchmark-password");
QString g_file;        // given on the command line, else made on first use
bool g_madeFile = false;

bool makeFile(const QString& path, bench_pivot::Kind kind, std::size_t rows)
{
    pivot::PivotCube cube;
    const bench_pivot::Shape shape(kind);
    shape.declare(cube);
    shape.fill(cube, rows);
    cube.setPassword(kPassword);
    int option = 3;
    return cube.Save(path, &option);
}

QString cubePath()
{
    if (g_file.isEmpty()) {
        g_file = QDir::temp().filePath(QStringLiteral("lumetra_bench_pivot_10m.cub"));
        makeFile(g_file, bench_pivot::Kind::Sales, 10'000'000);
        g_madeFile = true;
    }
    return g_file;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

static void BM_Load10M(benchmark::State& state)
{
    const QString path = cubePath();
    state.counters["file_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    double dataMiB = 0;
    // The peak of the process's first Load above what the process held before it (meaningful in a process that
    // loads first): later Loads reuse the arrays the earlier cubes freed.
    static const double before = residentMiB();
    static double loadPeak = -1;
    for (auto _ : state) {
        // A file kept loaded from the previous iteration would be read from memory: every timed Load reads the file.
        state.PauseTiming();
        pivot::CubeFile::releaseRetained();
        state.ResumeTiming();
        pivot::PivotCube cube;
        cube.setPassword(kPassword);
        cube.setWorkerThreads(int(state.range(0)));
        if (!cube.Load(path))
            state.SkipWithError("Load failed");
        if (loadPeak < 0)
            loadPeak = peakResidentMiB() - before;
        dataMiB = double(cube.dataMemoryBytes()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(cube.factRowCount());
    }
    state.counters["data_MiB"] = dataMiB;
    state.counters["load_peak_MiB"] = loadPeak;
    state.counters["threads"] = pivot::resolveThreads(int(state.range(0)));
}
BENCHMARK(BM_Load10M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Save10M(benchmark::State& state)
{
    pivot::PivotCube cube;
    cube.setPassword(kPassword);
    cube.Load(cubePath());
    cube.setWorkerThreads(int(state.range(0)));
    const QString out = QDir::temp().filePath(QStringLiteral("lumetra_bench_pivot_save.cub"));
    int option = 3;
    for (auto _ : state)
        cube.Save(out, &option);
    state.counters["threads"] = pivot::resolveThreads(int(state.range(0)));
    QFile::remove(out);
}
BENCHMARK(BM_Save10M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    const char* make = nullptr;
    bench_pivot::Kind kind = bench_pivot::Kind::Sales;
    std::size_t rows = 10'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--make-file=", 12) == 0)
            make = argv[i] + 12;
        else if (std::strncmp(argv[i], "--file=", 7) == 0)
            g_file = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strncmp(argv[i], "--shape=", 8) == 0 && !bench_pivot::kindFromName(argv[i] + 8, &kind))
            return 2;
        else if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::stoull(argv[i] + 7);
    }
    if (make)
        return makeFile(QString::fromLocal8Bit(make), kind, rows) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_madeFile)
        QFile::remove(g_file);
    return 0;
}

// Packing and unpacking a package that holds a 200 MB cube file. Both must stream: the counter
// peak_rss_growth_MB (growth of the process's peak resident size during the run) stays a small
// fraction of the file size.

#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

const QString kPassword = QStringLiteral("Pk9#zX2!qa");
constexpr qint64 kCubeBytes = qint64(200) << 20;

// ru_maxrss is a high-water mark that never falls, counted in kilobytes on Linux, so the
// difference of two calls shows only growth beyond the earlier peak.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void writeCube(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the cube file");
    // 200 MiB is exactly 200 of these 1 MiB chunks, and 1 MiB divides by 8, so the 8-byte copies
    // below fill a chunk without running past it.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    quint64 x = 88172645463325252ull;
    for (qint64 written = 0; written < kCubeBytes; written += chunk.size()) {
        for (int i = 0; i < chunk.size(); i += 8) {
            // Xorshift output barely compresses, so the archive stays about as large as the cube.
            // The state carries over between chunks, which keeps them from repeating.
            x ^= x << 13; x ^= x >> 7; x ^= x << 17;
            memcpy(chunk.data() + i, &x, 8);
        }
        f.write(chunk);
    }
}

void PackAndUnpack200MBCube(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("src"));
    const QString target = QDir(dir.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(source);
    writeCube(QDir(source).filePath(QStringLiteral("1.cub")));
    const QString archive = QDir(dir.path()).filePath(QStringLiteral("big.lum"));
    // Read after the cube is written, so the memory used for writing it is already in the
    // baseline.
    const long before = peakRssKb();
    for (auto _ : state) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        if (platform::ZipArchive::pack(archive, {QDir(source).filePath(QStringLiteral("1.cub"))}, kPassword) != 0 ||
            platform::ZipArchive::unpack(archive, target, kPassword) != 0)
            state.SkipWithError("pack or unpack failed");
    }
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
    // Each iteration counts the cube twice, once packed and once unpacked: 419,430,400 bytes.
    state.SetBytesProcessed(state.iterations() * kCubeBytes * 2);
}
BENCHMARK(PackAndUnpack200MBCube)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The cube build of a data source as Save runs it (modCubo::GerarCubo): a fresh engine set up from the
// stored source and field rows, every row fetched, the file saved with its data. The rows are the shape of
// bench_pivot_data.h (3 text dimensions of 20, 1000 and 36 items, an integer and a double measure, seed 42).
// Targets (wall time, fetch and save included): 10 million SQLite rows at least 1,000,000 rows/s; the same
// rows in PostgreSQL at least 500,000 rows/s with a peak resident memory under 1 GB. The PostgreSQL case
// needs the server of scripts/servers.sh (bash scripts/servers.sh <this program>) and is skipped otherwise.

#include "../bench_sales_sqlite.h"
#include "BuildWorkplace.h"
#include "common/MemoriaDoProcesso.h"

#include "datasources/modCubo.h"
#include "pivot/PivotCube.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kRows = 10'000'000;

using bench_datasources::Workplace;

Workplace& workplace()
{
    static Workplace w;
    return w;
}

// Builds the source's cube over and over, and reports rows per second and the peak memory of the builds.
void runBuilds(benchmark::State& state, qint32 source, std::size_t rows, double peakLimit)
{
    double peak = 0;
    double saveSeconds = 0;
    for (auto _ : state) {
        memoria_do_processo::zerarPicoDeMemoria();
        pivot::PivotCube cube;
        if (!modCubo::GerarCubo(source, cube) || cube.factRowCount() != qint64(rows)) {
            state.SkipWithError("the build did not keep every row");
            return;
        }
        peak = std::max(peak, double(memoria_do_processo::kbDoProcesso("VmHWM:")) * 1024);
        // The save's share of the build, measured apart on the same cube (not in the timed figure).
        state.PauseTiming();
        const QString copy = modCubo::CaminhoCubo(source) + QStringLiteral(".copy");
        int option = 3;
        QElapsedTimer timer;
        timer.start();
        cube.Save(copy, &option);
        saveSeconds += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(copy);
        state.ResumeTiming();
    }
    state.counters["save_s"] = saveSeconds / double(state.iterations());
    const qint64 fileSize = QFileInfo(modCubo::CaminhoCubo(source)).size();
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = peak / (1024.0 * 1024.0);
    state.counters["file_MB"] = double(fileSize) / (1024.0 * 1024.0);
    if (peakLimit > 0)
        state.SetLabel(peak < peakLimit ? "peak memory within the limit" : "PEAK MEMORY ABOVE THE LIMIT");
}

// ---- SQLite -----------------------------------------------------------------------------------------

// The rows in an SQLite file, written once and kept for the later runs.
QString makeSqliteFile(std::size_t rows)
{
    const QString path = QDir(workplace().home.path()).filePath(QStringLiteral("sales-%1.db").arg(rows));
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    bench_pivot::writeSalesSqlite(partial, rows);
    QFile::rename(partial, path);
    return path;
}

void BM_GerarCuboSqlite(benchmark::State& state)
{
    const std::size_t rows = std::size_t(state.range(0));
    const QString file = makeSqliteFile(rows);
    const qint32 source = workplace().addSource(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(file),
                                                QStringLiteral("SELECT region, product, month, quantity, amount FROM sales"));
    runBuilds(state, source, rows, 0);
}
BENCHMARK(BM_GerarCuboSqlite)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- PostgreSQL -------------------------------------------------------------------------------------

struct PgServer {
    QString host, port, user, password, database;
    static PgServer fromEnvironment()
    {
        return {qEnvironmentVariable("LUMETRA_TEST_PG_HOST"), qEnvironmentVariable("LUMETRA_TEST_PG_PORT"),
                qEnvironmentVariable("LUMETRA_TEST_PG_USER"), qEnvironmentVariable("LUMETRA_TEST_PG_PASSWORD"),
                qEnvironmentVariable("LUMETRA_TEST_PG_DATABASE")};
    }
    bool available() const { return !host.isEmpty() && !port.isEmpty(); }
};

// A table of the rows on the server, loaded by COPY and dropped when the program ends.
class PgTable {
public:
    PgTable(const PgServer& server, std::size_t rows)
        : m_name(QStringLiteral("bench_sales_%1").arg(QCoreApplication::applicationPid()))
    {
        const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
        const QByteArray values[] = {server.host.toUtf8(), server.port.toUtf8(), server.user.toUtf8(),
                                     server.password.toUtf8(), server.database.toUtf8()};
        const char* v[] = {values[0].constData(), values[1].constData(), values[2].constData(), values[3].constData(),
                           values[4].constData(), nullptr};
        m_pg = PQconnectdbParams(keys, v, 0);
        if (PQstatus(m_pg) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_pg));
        PQsetNoticeProcessor(m_pg, [](void*, const char*) {}, nullptr);
        exec("DROP TABLE IF EXISTS " + m_name.toStdString());
        exec("CREATE TABLE " + m_name.toStdString()
             + " (region text, product text, month text, quantity integer, amount double precision)");
        PGresult* copy = PQexec(m_pg, ("COPY " + m_name.toStdString() + " FROM STDIN").c_str());
        const bool ready = PQresultStatus(copy) == PGRES_COPY_IN;
        PQclear(copy);
        if (!ready)
            throw std::runtime_error(PQerrorMessage(m_pg));
        const bench_pivot::Shape shape;
        bench_pivot::Rng rng(42);
        std::string chunk;
        chunk.reserve(1 << 20);
        char line[128];
        for (std::size_t i = 0; i < rows; ++i) {
            const bench_pivot::Row r = shape.next(rng);
            const int n = std::snprintf(line, sizeof line, "%s\t%s\t%s\t%d\t%.2f\n",
                                        shape.regions[int(r.dim[0])].toLatin1().constData(),
                                        shape.products[int(r.dim[1])].toLatin1().constData(),
                                        shape.months[int(r.dim[2])].toLatin1().constData(), int(r.measure[0]), r.measure[1]);
            chunk.append(line, std::size_t(n));
            if (chunk.size() > (1 << 20) - 128) {
                PQputCopyData(m_pg, chunk.data(), int(chunk.size()));
                chunk.clear();
            }
        }
        if (!chunk.empty())
            PQputCopyData(m_pg, chunk.data(), int(chunk.size()));
        PQputCopyEnd(m_pg, nullptr);
        PGresult* done = PQgetResult(m_pg);
        const bool loaded = PQresultStatus(done) == PGRES_COMMAND_OK;
        PQclear(done);
        if (!loaded)
            throw std::runtime_error(PQerrorMessage(m_pg));
        exec("ANALYZE " + m_name.toStdString());
    }
    ~PgTable()
    {
        exec("DROP TABLE IF EXISTS " + m_name.toStdString());
        PQfinish(m_pg);
    }
    const QString& name() const { return m_name; }

private:
    void exec(const std::string& sql)
    {
        PGresult* r = PQexec(m_pg, sql.c_str());
        PQclear(r);
    }

    QString m_name;
    PGconn* m_pg = nullptr;
};

void BM_GerarCuboPostgres(benchmark::State& state)
{
    const PgServer server = PgServer::fromEnvironment();
    if (!server.available()) {
        state.SkipWithError("no PostgreSQL server: run this program under scripts/servers.sh to measure it");
        return;
    }
    const std::size_t rows = std::size_t(state.range(0));
    std::unique_ptr<PgTable> table;
    try {
        table = std::make_unique<PgTable>(server, rows);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const QString connection = QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                                   .arg(server.host, server.port, server.database, server.user, server.password);
    const qint32 source = workplace().addSource(
        connection, QStringLiteral("SELECT region, product, month, quantity, amount FROM %1").arg(table->name()));
    runBuilds(state, source, rows, 1024.0 * 1024.0 * 1024.0);
}
BENCHMARK(BM_GerarCuboPostgres)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Cube builds beside the database's own read of the same statement, in one run. Each case builds a cube as
// Save does (modCubo::GerarCubo: every row fetched, the file saved with its data) and runs its floor: the
// database's own client reading the same statement's rows to nowhere (PostgreSQL: psql's COPY (...) TO STDOUT,
// of a generated statement and of a stored table with a numeric and a date;
// SQLite: the sqlite3 shell; MariaDB: the mariadb client with --quick). The two alternate, round after round,
// so that a drift of the machine's speed touches both; the table gives each one's minimum and median and the
// median of the rounds' ratios.
//
//   bash scripts/servers.sh build/bench/bench/bench_build_floor [--rounds N] [--scale F] [--only NAME] [--no-floor]
//
// --scale multiplies every row count (0.1 for a quick look); --only keeps the cases whose name holds NAME;
// --no-floor runs the builds alone (for a profiler). A case whose server is not running is left out.

#include "../bench_sales_sqlite.h"
#include "BuildWorkplace.h"

#include "datasources/modCubo.h"
#include "pivot/PivotCube.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench_datasources::Workplace;

struct Floor {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

struct Case {
    QString name;
    qint32 source = 0;
    std::size_t rows = 0;
    Floor floor;
    std::vector<double> build, copy;
};

QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QStringLiteral("?");
}

// The statement's five columns, named as the source's fields: three texts of 20, 1000 and 36 values, a whole
// number and a number with two decimals, made from the row number i in the dialect's own spelling.
QString generated(const QString& concat3, const QString& from)
{
    return QStringLiteral("SELECT %1 AS region, %2 AS product, %3 AS month, (i %% 100) + 1 AS quantity, "
                          "(i %% 100000) / 100.0 AS amount FROM %4")
        .arg(concat3.arg(QStringLiteral("'Region '"), QStringLiteral("i % 20")),
             concat3.arg(QStringLiteral("'Product '"), QStringLiteral("i % 1000")),
             concat3.arg(QStringLiteral("'Month '"), QStringLiteral("i % 36")), from)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

double buildOnce(const Case& c)
{
    QElapsedTimer t;
    t.start();
    pivot::PivotCube cube;
    if (!modCubo::GerarCubo(c.source, cube) || cube.factRowCount() != qint64(c.rows))
        throw std::runtime_error(("the build of " + c.name + " did not keep every row").toStdString());
    return seconds(t);
}

double floorOnce(const Case& c)
{
    QProcess p;
    p.setProcessEnvironment(c.floor.environment);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(c.floor.program, c.floor.arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(("the floor of " + c.name + " failed: " + QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
    return seconds(t);
}

double minOf(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString sqliteFile(Workplace& w, std::size_t rows)
{
    const QString path = QDir(w.home.path()).filePath(QStringLiteral("sales-%1.db").arg(rows));
    if (!QFileInfo::exists(path))
        bench_pivot::writeSalesSqlite(path, rows);
    return path;
}

// The test PostgreSQL server, as a source's connection text and through its own client running `command`.
QString pgConnection()
{
    return QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
        .arg(qEnvironmentVariable("LUMETRA_TEST_PG_HOST"), qEnvironmentVariable("LUMETRA_TEST_PG_PORT"),
             qEnvironmentVariable("LUMETRA_TEST_PG_DATABASE"), qEnvironmentVariable("LUMETRA_TEST_PG_USER"),
             qEnvironmentVariable("LUMETRA_TEST_PG_PASSWORD"));
}

Floor psql(const QString& command)
{
    Floor f;
    f.program = QStringLiteral("psql");
    f.arguments = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("LUMETRA_TEST_PG_HOST"),
                   QStringLiteral("-p"), qEnvironmentVariable("LUMETRA_TEST_PG_PORT"), QStringLiteral("-U"),
                   qEnvironmentVariable("LUMETRA_TEST_PG_USER"), QStringLiteral("-d"),
                   qEnvironmentVariable("LUMETRA_TEST_PG_DATABASE"), QStringLiteral("-c"), command};
    f.environment.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("LUMETRA_TEST_PG_PASSWORD"));
    return f;
}

// The cases whose name holds `only` (all when it is empty).
std::vector<Case> makeCases(Workplace& w, double scale, const QString& only)
{
    const auto scaled = [&](double rows) { return std::max<std::size_t>(1000, std::size_t(rows * scale)); };
    const auto wanted = [&](const char* name) { return QString::fromLatin1(name).contains(only); };
    std::vector<Case> cases;

    const QString pgHost = qEnvironmentVariable("LUMETRA_TEST_PG_HOST");
    if (!pgHost.isEmpty() && wanted("postgresql generate_series")) {
        Case c;
        c.name = QStringLiteral("postgresql generate_series");
        c.rows = scaled(5e6);
        const QString statement =
            generated(QStringLiteral("%1 || (%2)"), QStringLiteral("generate_series(1, %1) AS g(i)").arg(c.rows))
                .replace(QStringLiteral("100.0"), QStringLiteral("100.0::float8"));
        c.source = w.addSource(pgConnection(), statement);
        c.floor = psql(QStringLiteral("COPY (%1) TO STDOUT").arg(statement));
        cases.push_back(std::move(c));
    }
    // A stored table with a numeric, a date, a whole number and a text, as users' own tables hold.
    if (!pgHost.isEmpty() && wanted("postgresql stored table")) {
        Case c;
        c.name = QStringLiteral("postgresql stored table");
        c.rows = scaled(5e6);
        const QString table = QStringLiteral("bench_sales_%1").arg(c.rows);
        // Made once per row count by the server's own client (the build's session only reads); the month is a date.
        const QString made = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 AS SELECT 'Region ' || (i % 20) AS region, "
                                            "'Product ' || (i % 1000) AS product, DATE '2015-01-01' + (i % 36) * 30 AS month, "
                                            "(i % 100) + 1 AS quantity, ((i % 100000) / 100.0)::numeric(12,2) AS amount "
                                            "FROM generate_series(1, %2) AS g(i)")
                                 .arg(table)
                                 .arg(c.rows);
        floorOnce(Case{c.name, 0, 0, psql(made), {}, {}});
        const QString statement = QStringLiteral("SELECT region, product, month, quantity, amount FROM %1").arg(table);
        c.source = w.addSource(pgConnection(), statement);
        c.floor = psql(QStringLiteral("COPY (%1) TO STDOUT").arg(statement));
        cases.push_back(std::move(c));
    }

    if (wanted("sqlite stored table")) {
        Case c;
        c.name = QStringLiteral("sqlite stored table");
        c.rows = scaled(5e6);
        const QString file = sqliteFile(w, c.rows);
        const QString statement = QStringLiteral("SELECT region, product, month, quantity, amount FROM sales");
        c.source = w.addSource(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(file), statement);
        c.floor.program = QStringLiteral("sqlite3");
        c.floor.arguments = {QStringLiteral("-readonly"), file, statement};
        cases.push_back(std::move(c));
    }
    if (wanted("sqlite recursive statement")) {
        Case c;
        c.name = QStringLiteral("sqlite recursive statement");
        c.rows = scaled(20e6);
        const QString statement =
            QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ").arg(c.rows)
            + generated(QStringLiteral("%1 || (%2)"), QStringLiteral("s"));
        const QString file = sqliteFile(w, 1000);
        c.source = w.addSource(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(file), statement);
        c.floor.program = QStringLiteral("sqlite3");
        c.floor.arguments = {QStringLiteral("-readonly"), file, statement};
        cases.push_back(std::move(c));
    }

    const QString myHost = qEnvironmentVariable("LUMETRA_TEST_MARIADB_HOST");
    if (!myHost.isEmpty() && wanted("mariadb sequence")) {
        Case c;
        c.name = QStringLiteral("mariadb sequence");
        c.rows = scaled(5e6);
        const QString port = qEnvironmentVariable("LUMETRA_TEST_MARIADB_PORT"),
                      user = qEnvironmentVariable("LUMETRA_TEST_MARIADB_USER"),
                      password = qEnvironmentVariable("LUMETRA_TEST_MARIADB_PASSWORD"),
                      database = qEnvironmentVariable("LUMETRA_TEST_MARIADB_DATABASE");
        const QString statement =
            generated(QStringLiteral("CONCAT(%1, %2)"), QStringLiteral("(SELECT seq AS i FROM seq_1_to_%1) AS g").arg(c.rows));
        c.source = w.addSource(QStringLiteral("Provider=QMYSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                                   .arg(myHost, port, database, user, password),
                               statement);
        c.floor.program = QStringLiteral("mariadb");
        c.floor.arguments = {QStringLiteral("--no-defaults"), QStringLiteral("-h"), myHost, QStringLiteral("-P"), port,
                             QStringLiteral("-u"), user, QStringLiteral("-D"), database, QStringLiteral("-N"),
                             QStringLiteral("-B"), QStringLiteral("--quick"), QStringLiteral("-e"), statement};
        c.floor.environment.insert(QStringLiteral("MYSQL_PWD"), password);
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    double scale = 1.0;
    QString only;
    bool floors = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--scale") && i + 1 < args.size())
            scale = args[++i].toDouble();
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == QLatin1String("--no-floor"))
            floors = false;
    }
    QTextStream out(stdout);
    try {
        Workplace& w = *new Workplace;   // lives as long as the program: the repository stays open
        std::vector<Case> cases = makeCases(w, scale, only);
        out << "load average at the start: " << loadText() << Qt::endl;
        for (int r = 0; r < rounds; ++r) {
            for (Case& c : cases) {
                c.build.push_back(buildOnce(c));
                if (floors)
                    c.copy.push_back(floorOnce(c));
                out << "round " << r + 1 << " " << c.name << ": build " << c.build.back() << " s"
                    << (floors ? QStringLiteral(", floor %1 s").arg(c.copy.back()) : QString()) << Qt::endl;
            }
        }
        out << "load average at the end: " << loadText() << Qt::endl << Qt::endl;
        out << "| case | rows | build min / median (s) | floor min / median (s) | build/floor (median of rounds) | "
               "rows/s (build median) |"
            << Qt::endl
            << "|---|---|---|---|---|---|" << Qt::endl;
        for (const Case& c : cases) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < c.copy.size(); ++i)
                ratios.push_back(c.build[i] / c.copy[i]);
            out << "| " << c.name << " | " << c.rows << " | " << QString::number(minOf(c.build), 'f', 2) << " / "
                << QString::number(medianOf(c.build), 'f', 2) << " | " << QString::number(minOf(c.copy), 'f', 2) << " / "
                << QString::number(medianOf(c.copy), 'f', 2) << " | " << QString::number(medianOf(ratios), 'f', 2) << " | "
                << QString::number(double(c.rows) / medianOf(c.build) / 1e6, 'f', 2) << " M |" << Qt::endl;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

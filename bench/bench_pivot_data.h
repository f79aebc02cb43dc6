#pragma once

// The benchmark cubes shared by the pivot benchmarks and the side-by-side script, all generated from seed 42:
// - Sales: 3 text dimensions of 20, 1000 and 36 items (region and product on rows, month on columns), an integer
//   measure 1-100 and a double measure with 2 decimals;
// - TenMeasures: the same dimensions with 10 measures (integers 1-100 and doubles with 2 decimals, alternating);
// - HighCardinality: a customer number of 1,000,000 values on rows, a text category of 100 items on columns and
//   the two measures of Sales;
// - Decimals: region and product on rows, a week of 78 items on columns (1.56M cells: a million rows fill each
//   filled cell with 1.35 of them on average), 10 measures alternating integers 1-100 and amounts of cents up to
//   10^11 (whose cents add up past 2^53: their sums are cut into a high and a low part), summed;
// - DecimalsMixed: the same, its measures' functions mixed (sum, average, count, least, greatest; each on a whole
//   and on a two-decimal measure).

#include "pivot/MeasureStates.h"
#include "pivot/PivotCube.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace bench_pivot {

// A small, portable generator (splitmix64) so every program and script sees the same rows.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return std::uint32_t(next() % n); }
};

enum class Kind { Sales, TenMeasures, HighCardinality, Decimals, DecimalsMixed };

inline const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Sales: return "sales";
    case Kind::TenMeasures: return "ten_measures";
    case Kind::HighCardinality: return "high_cardinality";
    case Kind::Decimals: return "decimals";
    default: return "decimals_mixed";
    }
}

inline bool kindFromName(const char* name, Kind* out)
{
    for (Kind k : {Kind::Sales, Kind::TenMeasures, Kind::HighCardinality, Kind::Decimals, Kind::DecimalsMixed}) {
        if (std::strcmp(name, kindName(k)) == 0) {
            *out = k;
            return true;
        }
    }
    return false;
}

inline QStringList labels(const char* prefix, int n, int width)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, width, 10, QLatin1Char('0'));
    return out;
}

// One generated row: the dimension codes and up to 10 measures (integers in the even places).
struct Row {
    std::uint32_t dim[3] = {0, 0, 0};
    double measure[10] = {};
};

// Items and column names of a shape.
struct Shape {
    Kind kind;
    QStringList regions = labels("Region ", 20, 2);
    QStringList products = labels("Product ", 1000, 4);
    QStringList months = labels("Month ", 36, 2);
    QStringList weeks = labels("Week ", 78, 2);
    QStringList categories = labels("Category ", 100, 3);

    explicit Shape(Kind k = Kind::Sales) : kind(k) {}

    bool decimals() const { return kind == Kind::Decimals || kind == Kind::DecimalsMixed; }
    int dimensions() const { return kind == Kind::HighCardinality ? 2 : 3; }
    int measures() const { return kind == Kind::TenMeasures || decimals() ? 10 : 2; }
    QStringList dimensionNames() const
    {
        if (kind == Kind::HighCardinality)
            return {"customer", "category"};
        return {"region", "product", decimals() ? "week" : "month"};
    }
    QStringList measureNames() const
    {
        if (measures() == 2)
            return {"quantity", "amount"};
        QStringList out;
        for (int i = 0; i < 10; ++i)
            out << QStringLiteral("m%1").arg(i);
        return out;
    }

    Row next(Rng& rng) const
    {
        Row r;
        if (kind == Kind::HighCardinality) {
            r.dim[0] = rng.below(1000000);
            r.dim[1] = rng.below(100);
        } else {
            r.dim[0] = rng.below(20);
            r.dim[1] = rng.below(1000);
            r.dim[2] = rng.below(decimals() ? 78 : 36);
        }
        for (int m = 0; m < measures(); ++m)
            r.measure[m] = m % 2 == 0 ? double(rng.below(100) + 1)
                : decimals() ? double(rng.next() % 10000000000000ULL) / 100.0 : double(rng.below(1000000)) / 100.0;
        return r;
    }

    // The value of dimension d as the source gives it: a customer number or an item text.
    QVariant dimension(const Row& r, int d) const
    {
        if (kind == Kind::HighCardinality)
            return d == 0 ? QVariant(int(r.dim[0]) + 1) : QVariant(categories[int(r.dim[1])]);
        const QStringList& items = d == 0 ? regions : d == 1 ? products : decimals() ? weeks : months;
        return items[int(r.dim[d])];
    }
    QVariant measure(const Row& r, int m) const
    {
        return m % 2 == 0 ? QVariant(int(r.measure[m])) : QVariant(r.measure[m]);
    }

    // Declares the fields: every dimension but the last on rows, the last on columns, one sum per measure (or the
    // mixed functions).
    void declare(pivot::PivotCube& cube) const
    {
        const QStringList dims = dimensionNames();
        for (int d = 0; d < dims.size(); ++d)
            cube.Fields().Add(dims[d], dims[d], d + 1 < dims.size() ? pivot::RowArea : pivot::ColumnArea);
        const int mixed[] = {pivot::Sum, pivot::Average, pivot::Count, pivot::Minimum, pivot::Maximum};
        const QStringList names = measureNames();
        for (int m = 0; m < names.size(); ++m) {
            const pivot::Field f = cube.Fields().Add(names[m], names[m], pivot::DataArea);
            if (kind == Kind::DecimalsMixed)
                f.setAggregateFunc(mixed[m / 2]);
        }
    }

    // Fills a declared cube with n generated rows through the public AddRowEx, in batches.
    void fill(pivot::PivotCube& cube, std::size_t n, std::uint64_t seed = 42) const
    {
        Rng rng(seed);
        cube.reserveRows(n);
        QVariantList batch;
        batch.reserve(65536);
        for (std::size_t i = 0; i < n; ++i) {
            const Row r = next(rng);
            QVariantList rec;
            rec.reserve(dimensions() + measures());
            for (int d = 0; d < dimensions(); ++d)
                rec << dimension(r, d);
            for (int m = 0; m < measures(); ++m)
                rec << measure(r, m);
            batch << QVariant(rec);
            if (batch.size() == 65536) {
                cube.AddRowEx(batch);
                batch.clear();
            }
        }
        if (!batch.isEmpty())
            cube.AddRowEx(batch);
    }

    // Writes the same rows as CSV with a header line.
    bool writeCsv(const char* path, std::size_t n, std::uint64_t seed = 42) const
    {
        FILE* f = std::fopen(path, "w");
        if (!f)
            return false;
        std::fputs(qPrintable((dimensionNames() + measureNames()).join(',') + '\n'), f);
        Rng rng(seed);
        for (std::size_t i = 0; i < n; ++i) {
            const Row r = next(rng);
            for (int d = 0; d < dimensions(); ++d)
                std::fprintf(f, "%s,", qPrintable(dimension(r, d).toString()));
            for (int m = 0; m < measures(); ++m)
                std::fprintf(f, m % 2 == 0 ? "%.0f%s" : "%.2f%s", r.measure[m], m + 1 < measures() ? "," : "\n");
        }
        return std::fclose(f) == 0;
    }
};

// The Sales cube, the default of every benchmark.
inline void declare(pivot::PivotCube& cube)
{
    Shape().declare(cube);
}
inline void fill(pivot::PivotCube& cube, std::size_t n, std::uint64_t seed = 42)
{
    Shape().fill(cube, n, seed);
}

} // namespace bench_pivot

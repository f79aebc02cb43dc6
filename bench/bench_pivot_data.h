#pragma once

// The benchmark cube shared by the pivot benchmarks and the side-by-side script: 3 text dimensions of
// 20, 1000 and 36 items, an integer measure 1-100 and a double measure with 2 decimals, seed 42.

#include "pivot/PivotCube.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>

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

struct Row {
    std::uint32_t region, product, month;
    int quantity;
    double amount;
};

inline QStringList labels(const char* prefix, int n, int width)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, width, 10, QLatin1Char('0'));
    return out;
}

struct Shape {
    QStringList regions = labels("Region ", 20, 2);
    QStringList products = labels("Product ", 1000, 4);
    QStringList months = labels("Month ", 36, 2);
};

inline Row nextRow(Rng& rng)
{
    Row r;
    r.region = rng.below(20);
    r.product = rng.below(1000);
    r.month = rng.below(36);
    r.quantity = int(rng.below(100)) + 1;
    r.amount = double(rng.below(1000000)) / 100.0;
    return r;
}

// Declares the fields: region and product on rows, month on columns, two sums.
inline void declare(pivot::PivotCube& cube)
{
    cube.Fields().Add("region", "Region", pivot::RowArea);
    cube.Fields().Add("product", "Product", pivot::RowArea);
    cube.Fields().Add("month", "Month", pivot::ColumnArea);
    cube.Fields().Add("quantity", "Quantity", pivot::DataArea);
    cube.Fields().Add("amount", "Amount", pivot::DataArea);
}

// Fills a declared cube with n generated rows through the public AddRowEx, in batches.
inline void fill(pivot::PivotCube& cube, std::size_t n, std::uint64_t seed = 42)
{
    const Shape shape;
    Rng rng(seed);
    cube.reserveRows(n);
    QVariantList batch;
    batch.reserve(65536);
    for (std::size_t i = 0; i < n; ++i) {
        const Row r = nextRow(rng);
        batch << QVariant(QVariantList{shape.regions[int(r.region)], shape.products[int(r.product)],
                                       shape.months[int(r.month)], r.quantity, r.amount});
        if (batch.size() == 65536) {
            cube.AddRowEx(batch);
            batch.clear();
        }
    }
    if (!batch.isEmpty())
        cube.AddRowEx(batch);
}

} // namespace bench_pivot

#pragma once

// The sales shape's rows in an SQLite file, written with the raw API (fast, and independent of the code measured),
// for the benchmarks that read them back through a data source.

#include "bench_pivot_data.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sqlite3.h>

namespace bench_pivot {

// Writes `rows` rows of the sales shape (seed 42) into a table "sales" of a new SQLite file at path.
inline void writeSalesSqlite(const QString& path, std::size_t rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                     "CREATE TABLE sales (region TEXT, product TEXT, month TEXT, quantity INTEGER, amount REAL)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sales VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const Shape shape;
    QList<QByteArray> regions, products, months;
    for (const QString& s : shape.regions)
        regions << s.toUtf8();
    for (const QString& s : shape.products)
        products << s.toUtf8();
    for (const QString& s : shape.months)
        months << s.toUtf8();
    Rng rng(42);
    for (std::size_t i = 0; i < rows; ++i) {
        const Row r = shape.next(rng);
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
}

} // namespace bench_pivot

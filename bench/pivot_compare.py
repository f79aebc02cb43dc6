#!/usr/bin/python3
"""Side-by-side pivot comparison on one machine, in one run, with the same thread count.

Builds bench_pivot_recompute (Release, -DLUMETRA_BENCH=ON), writes the 10-million-row benchmark data once as
CSV, then times the same pivot (3 text dimensions, 2 sums) in our engine, DuckDB (@duckdb/node-api, ENUM
dimensions, result kept in DuckDB), pandas (category dimensions) and SQLite, and prints each time and its ratio
to ours. Our engine and DuckDB run at 1 thread and at all cores; pandas and SQLite are single-threaded.
The times are medians of runs 2-4 (DuckDB, pandas, SQLite) or Google Benchmark's mean of its repetitions.

Usage: bench/pivot_compare.py [--build-dir DIR] [--threads N]
"""
import argparse
import json
import os
import sqlite3
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, text=True, **kw)


def median_of_runs_2_to_4(fn):
    times = []
    for _ in range(4):
        t0 = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t0) * 1000.0)
    return statistics.median(times[1:])


def ours(build, threads):
    exe = os.path.join(build, "dist", "bench_pivot_recompute")
    out = run([exe, "--benchmark_format=json", "--benchmark_filter=Recompute10M|Toggle"],
              capture_output=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        result[b["name"]] = b["real_time"]
    return (result["BM_Recompute10M/1/real_time"], result["BM_Recompute10M/0/real_time"],
            result["BM_ToggleVisible1M/real_time"])


def duckdb(build, csv, threads):
    moddir = os.path.join(build, "duckdb")
    os.makedirs(moddir, exist_ok=True)
    if not os.path.isdir(os.path.join(moddir, "node_modules", "@duckdb", "node-api")):
        run(["npm", "install", "--no-audit", "--no-fund", "@duckdb/node-api"], cwd=moddir,
            stdout=subprocess.DEVNULL)
    script = os.path.join(moddir, "pivot_duckdb.mjs")
    with open(os.path.join(ROOT, "bench", "pivot_duckdb.mjs")) as src, open(script, "w") as dst:
        dst.write(src.read())
    return [float(run(["node", script, csv, str(t)], capture_output=True, cwd=moddir).stdout.strip())
            for t in (1, threads)]


def pandas_time(csv):
    import pandas as pd
    df = pd.read_csv(csv, dtype={"region": "category", "product": "category", "month": "category",
                                 "quantity": "int32", "amount": "float64"})
    return median_of_runs_2_to_4(
        lambda: df.groupby(["region", "product", "month"], observed=True)[["quantity", "amount"]].sum())


def sqlite_time(build, csv):
    db = os.path.join(build, "pivot_10m.sqlite")
    if not os.path.exists(db):
        run(["sqlite3", db], input="CREATE TABLE facts(region TEXT, product TEXT, month TEXT, quantity INTEGER,"
            " amount REAL);\n.mode csv\n.import --skip 1 '%s' facts\n" % csv)
    con = sqlite3.connect(db)

    def query():
        con.execute("DROP TABLE IF EXISTS temp.result")
        con.execute("CREATE TEMP TABLE result AS SELECT region, product, month, SUM(quantity), SUM(amount)"
                    " FROM facts GROUP BY region, product, month")
    return median_of_runs_2_to_4(query)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--threads", type=int, default=os.cpu_count())
    args = ap.parse_args()
    build = args.build_dir
    run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DLUMETRA_BENCH=ON", "-DLUMETRA_TESTS=OFF",
         "-DCMAKE_BUILD_TYPE=Release"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "-j", str(args.threads), "--target", "bench_pivot_recompute"],
        stdout=subprocess.DEVNULL)
    csv = os.path.join(build, "pivot_10m.csv")
    if not os.path.exists(csv):
        run([os.path.join(build, "dist", "bench_pivot_recompute"), "--write-csv=" + csv])

    ours1, oursN, toggle = ours(build, args.threads)
    duck1, duckN = duckdb(build, csv, args.threads)
    rows = [("ours", 1, ours1, ours1), ("ours", args.threads, oursN, oursN),
            ("duckdb", 1, duck1, ours1), ("duckdb", args.threads, duckN, oursN)]
    try:
        rows.append(("pandas", 1, pandas_time(csv), ours1))
    except ImportError:
        print("pandas is not installed (python3-pandas); skipped")
    rows.append(("sqlite", 1, sqlite_time(build, csv), ours1))

    print("%-8s %8s %10s %14s" % ("engine", "threads", "ms", "ratio to ours"))
    for name, t, ms, base in rows:
        print("%-8s %8d %10.1f %14.2f" % (name, t, ms, ms / base))
    print("toggle of one item on 1M rows, recompute included: %.1f ms" % toggle)
    ok = duck1 >= 2 * ours1 and duckN >= 2 * oursN and toggle < 50
    print("targets (2x DuckDB at 1 and %d threads, toggle < 50 ms): %s" % (args.threads, "met" if ok else "NOT met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

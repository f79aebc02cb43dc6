#!/usr/bin/python3
"""Side-by-side pivot comparison on one machine, in one run: our engine and DuckDB on the same generated rows.

Builds the pivot benchmarks (Release, -DLUMETRA_BENCH=ON, in build/bench), writes each shape's rows once as CSV,
then measures, for every shape, the full recompute of our engine (aggregation from the fact rows, both axes, every
cell and subtotal, nothing kept from an earlier recompute) against DuckDB computing the same levels (GROUPING SETS
of the finest cells and every subtotal, ENUM dimensions, result kept in DuckDB), at 1 thread and at all cores;
hiding one item on 1M rows; the cube file's Load and Save against a zstd Parquet read and write of the same rows;
and the append rate; and that each 10M shape's cells, subtotals and totals are the same bits at 1, 2, 4 and 8
threads. Each figure is the minimum and median of RUNS runs (after a warm-up for DuckDB); each
process's peak memory comes from the kernel (ru_maxrss). Shapes (seed 42): sales (3 text dimensions of 20, 1000
and 36 items, 2 measures) at 1M, 10M and 30M rows; ten_measures (the same with 10 measures) and high_cardinality
(a customer number of 1M values by a category of 100, 2 measures) at 10M rows; and, beside an earlier engine alone,
decimals (region and product by a week of 78 items, 1.35 rows a filled cell, 5 whole measures and 5 amounts of
cents up to 10^11, summed) and decimals_mixed (the same with sums, averages, counts, least and greatest values) at 1M rows.

DuckDB comes from the npm registry (@duckdb/node-api, installed into the build folder on first use).

With --against DIR (the Release build folder of an earlier tree of the engine, e.g. a worktree of an earlier commit,
whose bench_pivot_recompute takes --all-cores), the engine is measured beside that earlier engine instead of DuckDB:
the full recompute of every shape and the recompute that reuses the last aggregation, at 1 thread and at --threads,
the two programs in turn for --rounds rounds of --runs repetitions each, then each one's digests at 1, 2, 4 and 8
threads. The earlier program must know the decimal shapes (its bench/bench_pivot_data.h as ours). A round's
one-thread runs of both programs are held to the same cpu (the rounds take the cpus in turn), and the ratio is the
median over the rounds of each round's ratio. On a shared machine give both --threads and the cores
with taskset, e.g.
  taskset -c 4-7 bench/pivot_compare.py --threads 4 --against ../before/build/bench

Usage: bench/pivot_compare.py [--build-dir DIR] [--threads N] [--runs N] [--quick] [--against DIR [--rounds N]]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHAPES = {"sales": 0, "ten_measures": 1, "high_cardinality": 2, "decimals": 3, "decimals_mixed": 4}
# Millions of rows of each shape: its full recomputes beside an earlier engine, its recompute that reuses the kept
# aggregation there (a shape not named: none), and its digests.
MILLIONS = {"sales": (1, 10, 30), "ten_measures": (10,), "high_cardinality": (10,), "decimals": (1,),
            "decimals_mixed": (1,)}
KEPT = {"sales": 10, "high_cardinality": 10, "decimals": 1, "decimals_mixed": 1}
DIGESTED = {"sales": 10, "ten_measures": 10, "high_cardinality": 10, "decimals": 1, "decimals_mixed": 1}


def measured(cmd, cwd=None, cpu=None):
    """Runs cmd (on that one cpu if given), returns (stdout, peak resident MiB of the process)."""
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, cwd=cwd,
                         preexec_fn=pin)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError("%s failed (%d)" % (" ".join(cmd), p.returncode))
    return out, usage.ru_maxrss / 1024.0


def stats(times):
    return min(times), statistics.median(times)


class Bench:
    def __init__(self, build, threads, runs):
        self.build_dir = os.path.abspath(build)
        self.threads = threads
        self.runs = runs
        self.exe = os.path.join(build, "bench")

    def build(self, *targets, ours=True):
        """Brings the benchmarks up to date: ours configured from this tree as a Release build, an earlier one as its
        folder was configured."""
        if ours:
            subprocess.run(["cmake", "-S", ROOT, "-B", self.build_dir, "-G", "Ninja", "-DLUMETRA_BENCH=ON",
                            "-DLUMETRA_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", self.build_dir, "--target", "bench_pivot_recompute"] + list(targets),
                       check=True, stdout=subprocess.DEVNULL)

    def prepare(self):
        self.build("bench_pivot_file", "bench_pivot_addrow")
        moddir = os.path.join(self.build_dir, "duckdb")
        os.makedirs(moddir, exist_ok=True)
        if not os.path.isdir(os.path.join(moddir, "node_modules", "@duckdb", "node-api")):
            subprocess.run(["npm", "install", "--no-audit", "--no-fund", "@duckdb/node-api"], cwd=moddir, check=True,
                           stdout=subprocess.DEVNULL)
        with open(os.path.join(ROOT, "bench", "pivot_duckdb.mjs")) as src, \
                open(os.path.join(moddir, "pivot_duckdb.mjs"), "w") as dst:
            dst.write(src.read())
        self.moddir = moddir

    def csv(self, shape, millions):
        path = os.path.join(self.build_dir, "pivot_%s_%dm.csv" % (shape, millions))
        if not os.path.exists(path):
            subprocess.run([os.path.join(self.exe, "bench_pivot_recompute"), "--write-csv=" + path + ".part",
                            "--shape=" + shape, "--rows=%d" % (millions * 1000000)], check=True)
            os.rename(path + ".part", path)
        return path

    def google(self, program, pattern, extra=(), cpu=None):
        out, peak = measured([os.path.join(self.exe, program), "--benchmark_format=json",
                              "--benchmark_filter=" + pattern, "--benchmark_repetitions=%d" % self.runs,
                              "--all-cores=%d" % self.threads] + list(extra), cpu=cpu)
        runs = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            runs.setdefault(b["run_name"], []).append(b)
        return runs, peak

    def duckdb(self, csv, shape, mode="query"):
        out, peak = measured(["node", "pivot_duckdb.mjs", csv, shape, "1,%d" % self.threads, str(self.runs), mode],
                             cwd=self.moddir)
        return json.loads(out), peak


def fmt(pair):
    return "%.1f / %.1f" % pair


def against(ours, theirs, rounds):
    """Our engine beside an earlier build of it: every recompute, both programs in turn, then their digests."""
    names = {}   # run name -> (shape, threads, what)
    for shape, number in SHAPES.items():
        for millions in MILLIONS[shape]:
            for t, arg in ((1, 1), (ours.threads, 0)):
                names["BM_Recompute/%d/%d/%d/iterations:1/real_time" % (number, millions, arg)] = (
                    "%s %dM" % (shape, millions), t, "full")
                if KEPT.get(shape) == millions:
                    names["BM_RecomputeKeptGroups/%d/%d/%d/real_time" % (number, millions, arg)] = (
                        "%s %dM" % (shape, millions), t, "kept aggregation")
    times = {name: ([], []) for name in names}   # earlier, ours
    ratios = {name: [] for name in names}          # per round: ours over earlier, medians
    aggregation = {name: ([], []) for name in names}
    peaks = ([], [])
    # The one-thread runs of a round go to one cpu, both programs on it: the cpus of a virtual machine differ in
    # speed, and by more than the engines do, from one moment to the next. The rounds take the cpus in turn.
    cpus = sorted(os.sched_getaffinity(0))
    one = "BM_Recompute/[0-9]+/[0-9]+/1/|BM_RecomputeKeptGroups/[0-9]+/[0-9]+/1/"
    every = "BM_Recompute/[0-9]+/[0-9]+/0/|BM_RecomputeKeptGroups/[0-9]+/[0-9]+/0/"
    for r in range(rounds):
        for pattern, cpu in ((one, cpus[r % len(cpus)]), (every, None)):
            medians = ({}, {})
            # Each round starts with the other program, so that neither always runs on a machine the other warmed.
            for which in ((1, 0) if r % 2 else (0, 1)):
                bench = (theirs, ours)[which]
                runs, peak = bench.google("bench_pivot_recompute", pattern, cpu=cpu)
                peaks[which].append(peak)
                for name, reps in runs.items():
                    if name in times:
                        times[name][which].extend(rep["real_time"] for rep in reps)
                        medians[which][name] = statistics.median(rep["real_time"] for rep in reps)
                        aggregation[name][which].extend(rep["aggregate_ms"] for rep in reps
                                                        if "aggregate_ms" in rep)
            for name in medians[0].keys() & medians[1].keys():
                ratios[name].append(medians[1][name] / medians[0][name])
        print("round %d of %d done (one thread on cpu %d)" % (r + 1, rounds, cpus[r % len(cpus)]), flush=True)
    print("%-22s %7s %-17s %21s %21s %7s  %s" % ("shape", "threads", "recompute", "earlier min/med ms",
                                                 "ours min/med ms", "ratio", "aggregation alone, medians ms"))
    print("(ratio: the median over the rounds of ours over earlier, each round's medians)")
    worst = 0
    for name, (shape, t, what) in names.items():
        earlier, now = times[name]
        if not earlier or not now:
            continue
        ratio = statistics.median(ratios[name])
        worst = max(worst, ratio)
        agg = aggregation[name]
        note = "%.1f / %.1f" % (statistics.median(agg[0]), statistics.median(agg[1])) if agg[0] and agg[1] else ""
        print("%-22s %7d %-17s %21s %21s %7.3f  %s" % (shape, t, what, fmt(stats(earlier)), fmt(stats(now)), ratio,
                                                      note), flush=True)
    print("slowest ratio %.3f; peak MiB of a process, medians: earlier %.0f, ours %.0f" % (
        worst, statistics.median(peaks[0]), statistics.median(peaks[1])))
    same = True
    for shape in SHAPES:
        for label, bench in (("earlier", theirs), ("ours", ours)):
            same = digested(bench, shape, label + ": ") and same
    return 0 if same else 1


def digested(bench, shape, label=""):
    """Prints whether the shape's cells are the same bits at 1, 2, 4 and 8 threads, and returns it (true for a shape
    the program does not know)."""
    try:
        out, _ = measured([os.path.join(bench.exe, "bench_pivot_recompute"), "--digest", "--shape=" + shape,
                           "--rows=%d" % (DIGESTED[shape] * 1000000)])
    except RuntimeError:
        print("%sno shape %s" % (label, shape), flush=True)
        return True
    digests = {line.split(": ")[1].split()[0] for line in out.splitlines()}
    print("%scells of %s %dM at 1, 2, 4 and 8 threads: %s (%s)" % (
        label, shape, DIGESTED[shape], "the same bits" if len(digests) == 1 else "DIFFERENT",
        ", ".join(sorted(digests))), flush=True)
    return len(digests) == 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--threads", type=int, default=os.cpu_count())
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="the 10M shapes only")
    ap.add_argument("--against", metavar="DIR", help="an earlier engine's Release build folder, measured beside ours")
    ap.add_argument("--rounds", type=int, default=3, help="with --against: rounds of both programs in turn")
    args = ap.parse_args()
    b = Bench(args.build_dir, args.threads, max(3, args.runs))
    if args.against:
        b.build()
        earlier = Bench(args.against, args.threads, max(3, args.runs))
        earlier.build(ours=False)
        return against(b, earlier, max(1, args.rounds))
    b.prepare()
    n = args.threads
    print("%-28s %7s %19s %19s %7s %17s  %s" % ("shape", "threads", "engine min/med ms", "DuckDB min/med ms",
                                                "ratio", "peak MiB eng/Duck", "notes"), flush=True)

    class Rows(list):
        def append(self, row):
            shape, t, ours, duck, op, dp, note = row
            print("%-28s %7d %19s %19s %7.2f %17s  %s" % (shape, t, fmt(ours), fmt(duck), ours[1] / duck[1],
                                                          "%.0f / %.0f" % (op, dp), note), flush=True)
            super().append(row)

    rows = Rows()   # (shape, threads, ours (min, median), duck (min, median), our peak MiB, duck peak MiB, note)

    recompute = [("sales", 10), ("ten_measures", 10), ("high_cardinality", 10)]
    if not args.quick:
        recompute[1:1] = [("sales", 1), ("sales", 30)]
    for shape, millions in recompute:
        csv = b.csv(shape, millions)
        runs, ours_peak = b.google("bench_pivot_recompute", "BM_Recompute/%d/%d/" % (SHAPES[shape], millions))
        duck, duck_peak = b.duckdb(csv, shape)
        for t, arg in ((1, 1), (n, 0)):
            reps = runs["BM_Recompute/%d/%d/%d/iterations:1/real_time" % (SHAPES[shape], millions, arg)]
            ours = stats([r["real_time"] for r in reps])
            aggregate = statistics.median([r["aggregate_ms"] for r in reps])
            rows.append(("%s %dM" % (shape, millions), t, ours, stats(duck[str(t)]["query"]), ours_peak, duck_peak,
                         "aggregation alone %.1f ms" % aggregate))

    # One item hidden on 1M rows: our toggle (the recompute included) against DuckDB's full result with the filter.
    csv = b.csv("sales", 1)
    runs, ours_peak = b.google("bench_pivot_recompute", "BM_ToggleVisible1M")
    toggle = stats([r["real_time"] for r in runs["BM_ToggleVisible1M/real_time"]])
    duck, duck_peak = b.duckdb(csv, "sales", "hidden=Product 0018")
    rows.append(("one item hidden, sales 1M", n, toggle, stats(duck[str(n)]["query"]), ours_peak, duck_peak, ""))

    # Cube file against Parquet, same rows (sales 10M).
    cube = os.path.join(args.build_dir, "pivot_sales_10m.cub")
    if not os.path.exists(cube):
        subprocess.run([os.path.join(b.exe, "bench_pivot_file"), "--make-file=" + cube], check=True)
    parquet = os.path.join(args.build_dir, "pivot_sales_10m.parquet")
    duck, duck_peak = b.duckdb(b.csv("sales", 10), "sales", "parquet=" + parquet)
    for t, arg in ((1, 1), (n, 0)):
        runs, peak = b.google("bench_pivot_file", "BM_Load10M/%d/" % arg, ["--file=" + cube])
        reps = runs["BM_Load10M/%d/real_time" % arg]
        note = "file %.1f MiB, data %.1f MiB, Load's own peak %.1f MiB" % (
            reps[0]["file_MiB"], reps[0]["data_MiB"], reps[0]["load_peak_MiB"])
        rows.append(("Load vs Parquet read", t, stats([r["real_time"] for r in reps]), stats(duck[str(t)]["read"]),
                     peak, duck_peak, note))
    for t, arg in ((1, 1), (n, 0)):
        runs, peak = b.google("bench_pivot_file", "BM_Save10M/%d/" % arg, ["--file=" + cube])
        reps = runs["BM_Save10M/%d/iterations:3/real_time" % arg]
        rows.append(("Save vs Parquet write", t, stats([r["real_time"] for r in reps]), stats(duck[str(t)]["write"]),
                     peak, duck_peak, ""))

    out, _ = measured([os.path.join(b.exe, "bench_pivot_addrow"), "--benchmark_format=json",
                       "--benchmark_filter=BM_AddRow10M"])
    for r in json.loads(out)["benchmarks"]:
        print("append %-20s %.2fM rows/s, %.1f bytes per row" % (r["label"], r["rows_per_s"] / 1e6,
                                                                  r["bytes_per_row"]))

    # The same bits at every thread count.
    same = True
    for shape in SHAPES:
        same = digested(b, shape) and same
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())

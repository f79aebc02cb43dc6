#!/usr/bin/env bash
# Fuzzes every libFuzzer target under fuzz/ for SECONDS each (default 60), JOBS at a time, each starting
# from its corpus. Builds the fuzz build with clang in build/fuzz (BUILD_DIR) first, warnings as errors.
#   scripts/fuzz.sh [SECONDS] [TARGET...]        e.g. scripts/fuzz.sh 600 fuzz_xlsx
# New inputs that reach code the corpus did not are merged into the target's corpus folder, to commit with
# the change; a crash is kept in <build>/fuzz/crashes/<target>/, reported, and makes the run fail. Once
# the fault is mended, the crashing input goes into the corpus, so that the tests replay it from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
"$root/scripts/deps.sh" fuzz

build=${BUILD_DIR:-$root/build/fuzz}
jobs=${JOBS:-4}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DLUMETRA_FUZZ=ON -DLUMETRA_TESTS=OFF -DLUMETRA_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The targets and their corpora, as fuzz/CMakeLists.txt lists them.
declare -A corpus
targets=()
while IFS=$'\t' read -r name folder; do
  corpus[$name]=$folder
  targets+=("$name")
done < "$build/fuzz/targets.txt"
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${corpus[$name]:-}" ] || { echo "fuzz: no target $name (targets: ${targets[*]})" >&2; exit 2; }
  done
  targets=("$@")
fi

# Leaks are looked for, but not in what Qt and the system libraries keep for the process's life.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

fuzz_one() {
  local name=$1 work=$build/fuzz/work/$1 crashes=$build/fuzz/crashes/$1 log=$build/fuzz/$1.log runs kept
  mkdir -p "$work" "$crashes"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1 \
       "$work" "${corpus[$name]}" >"$log" 2>&1; then
    echo "fuzz: $name FOUND A CRASH: $(ls "$crashes"); the log is $log"
    return 1
  fi
  # Only the inputs that add coverage join the corpus.
  "$build/fuzz/$name" -merge=1 "${corpus[$name]}" "$work" >"$log.merge" 2>&1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  kept=$(sed -n 's/^MERGE-OUTER: \([0-9]*\) new files.*/\1/p' "$log.merge")
  echo "fuzz: $name: ${runs:-?} inputs run, ${kept:-0} new ones kept in ${corpus[$name]#"$root"/}"
}

failed=0
running=0
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || { echo "fuzz: crashes found; see above" >&2; exit 1; }
echo "fuzz: no crash in ${#targets[@]} targets after ${seconds}s each; new inputs merged into their corpora"

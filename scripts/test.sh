#!/usr/bin/env bash
# Installs what the tests need, builds with the sanitizers and with warnings as errors (the benchmarks too, so that
# they keep compiling; they are not run here), runs every test with local servers up, and reports the wall time.
# Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test bench

export BUILD_DIR=${BUILD_DIR:-$root/build/test}
export CMAKE_ARGS="-DLUMETRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DLUMETRA_BENCH=ON ${CMAKE_ARGS:-}"
"$root/scripts/build.sh"
built=$SECONDS

# LeakSanitizer is on; scripts/lsan.supp names what Qt, fontconfig and the other system libraries keep for
# the life of the process. GCC 12's sanitizer keeps its own records of the dynamic TLS blocks it sees handed out;
# at the end of a process on a busy machine its leak check can read a stale one and die ("Tracer caught signal
# 11"). Without those records the blocks are still found, as the heap blocks they are, through the thread's own
# TLS table, so no leak goes unseen.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# PostgreSQL, MariaDB and FTP servers on 127.0.0.1 for the tests, stopped when this script exits. A test
# whose server did not start fails, naming it, instead of skipping (tests/common/RequiredServer.h).
export LUMETRA_REQUIRE_SERVERS=${LUMETRA_REQUIRE_SERVERS:-1}
source "$root/scripts/servers.sh"
source "$root/scripts/ftpserver.sh"
cd "$BUILD_DIR"
rc=0
# Every test runs under pt_BR.UTF-8, the locale of the program's users, where the C library writes and reads
# numbers with a decimal comma and the system's QLocale is Portuguese; the tests labelled `locale` (those that read
# or write numbers, dates, files or statements: tests/CMakeLists.txt, cmake/Lumetra.cmake) run again under
# C.UTF-8, so that a number or a date that a file, a statement or the screen takes from the wrong locale fails one of
# the passes. LUMETRA_TEST_LOCALES chooses the passes: the first runs every test, each further one the labelled.
# Two tests more than JOBS run at once: a suite that waits on a server's silence or a time limit keeps its slot
# while using no CPU.
test_jobs=$(( ${JOBS:-$(nproc)} + 2 ))
first=1
for locale in ${LUMETRA_TEST_LOCALES:-pt_BR.UTF-8 C.UTF-8}; do
  label=()
  if [ "$first" = 0 ]; then
    label=(-L '^locale$')
  fi
  first=0
  echo "test.sh: the tests under $locale${label:+ (those labelled locale)}"
  LC_ALL=$locale LANG=$locale ctest --output-on-failure -j "$test_jobs" "${label[@]}" "$@" || rc=$?
done
echo "test.sh: wall time $((SECONDS / 60))m $((SECONDS % 60))s (build $((built / 60))m $((built % 60))s)"
exit "$rc"

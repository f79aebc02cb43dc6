#!/usr/bin/env bash
# ThreadSanitizer run of the pivot engine's tests: the worker pool, the dense and hashed aggregation, the result
# building, the cube file and the fetcher, all of them threaded. A build of its own (BUILD_DIR, default build/tsan,
# RelWithDebInfo with -fsanitize=thread) of the pivot test binary alone; it must report nothing. Run it before every
# change to src/pivot is committed. Extra arguments go to the test binary (e.g. --gtest_filter='WorkerPool*').
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test

build=${BUILD_DIR:-$root/build/tsan}
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target test_pivot
started=$SECONDS

# A report fails the run at once; Qt's own locks are not seen by the tool (scripts/tsan.supp). A failed allocation
# returns null, so that the tests of running out of memory see std::bad_alloc as a plain build does. The children the
# tests start through QProcess exec at once; without die_after_fork=0 the tool stopped the parent's next thread after
# such a start (seen after the out-of-memory test's child).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
# The tests of PostgreSQL and MariaDB sources run the same fetcher as the SQLite ones, which need no server.
rc=0
# The out-of-memory tests start a child through QProcess; after that start the tool misses synchronisation it sees
# otherwise (it reported the worker pool's first post, ordered by a sequentially consistent store, as a race), so they
# run in a process of their own, after the others.
"$build/tests/test_pivot" --gtest_filter='-Servers/*:PivotOutOfMemory*' --gtest_brief=1 "$@" || rc=$?
"$build/tests/test_pivot" --gtest_filter='PivotOutOfMemory*' --gtest_brief=1 "$@" || rc=$?
echo "tsan.sh: tests $((SECONDS - started))s"
exit "$rc"

#!/usr/bin/env bash
# Installs what the program needs, builds it alone (no tests, no benchmarks) and starts it from its program
# folder; arguments go to the program (scripts/run.sh PATH.lum opens that package).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
export CMAKE_ARGS="-DLUMETRA_TESTS=OFF -DLUMETRA_BENCH=OFF -DLUMETRA_FUZZ=OFF ${CMAKE_ARGS:-}"
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/dist/Lumetra" "$@"

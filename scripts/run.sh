#!/usr/bin/env bash
# Installs what the program needs, builds it alone (no tests, no benchmarks) and starts it from its program
# folder on the demo package; arguments go to the program instead (scripts/run.sh PATH.lum opens that package).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
export CMAKE_ARGS="-DLUMETRA_TESTS=OFF -DLUMETRA_BENCH=OFF -DLUMETRA_FUZZ=OFF ${CMAKE_ARGS:-}"
"$root/scripts/build.sh"
dist=${BUILD_DIR:-$root/build}/dist
if [ $# -eq 0 ]; then
  set -- "$dist/Repository/Demo.lum"
fi
exec "$dist/Lumetra" "$@"

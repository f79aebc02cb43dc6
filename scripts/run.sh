#!/usr/bin/env bash
# Installs what is missing, builds and starts the program from its program folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export CMAKE_ARGS="-DLUMETRA_TESTS=OFF ${CMAKE_ARGS:-}"
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/dist/Lumetra" "$@"

#!/usr/bin/env bash
# Configures and builds, then installs the program folder into <build dir>/dist (cmake/ProgramFolder.cmake).
# BUILD_DIR (default build) and extra CMake options in CMAKE_ARGS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}

# CMake compiles through ccache when it is installed (cmake/Lumetra.cmake tells ccache to share its work between
# clones). ccache's own default keeps 5 GB; a few builds of both kinds need more, unless the machine's ccache
# configuration sets a size of its own.
if command -v ccache >/dev/null && [ -z "${CCACHE_MAXSIZE:-}" ] && ccache -p 2>/dev/null | grep -q '^(default) max_size'; then
  export CCACHE_MAXSIZE=10G
fi

# rcc writes each resource's modification time into its output: a fixed time keeps that output, and so its
# object in ccache, the same in every clone.
export QT_RCC_SOURCE_DATE_OVERRIDE=${QT_RCC_SOURCE_DATE_OVERRIDE:-1}

# Every build treats a compiler warning as an error.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"

# The program folder beside the program: what it holds is written once, in cmake/ProgramFolder.cmake.
cmake --install "$build" --prefix "$build/dist" >/dev/null

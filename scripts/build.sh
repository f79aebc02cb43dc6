#!/usr/bin/env bash
# Configures and builds, then lays out the program folder under <build dir>/dist.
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

cmake -S "$root" -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"

dist=$build/dist
mkdir -p "$dist"
install -m 0644 "$root/resources/Lumetra.ini" "$dist/Lumetra.ini.default"
[ -f "$dist/Lumetra.ini" ] || install -m 0644 "$root/resources/Lumetra.ini" "$dist/Lumetra.ini"
install -m 0600 "$root/resources/Lumetra.secrets" "$dist/Lumetra.secrets"
mkdir -p "$dist/Skins" "$dist/Repository"
install -m 0644 "$root"/resources/skins/*.qss "$dist/Skins/"
install -m 0644 "$root/resources/help/Lumetra-PtBr.html" "$root/resources/help/Lumetra-Eng.html" "$dist/"
install -d -m 0700 "$dist/Temp"
# The repository template of new packages, built afresh from its schema.
rm -f "$dist/Repository.dat.new"
sqlite3 -bail "$dist/Repository.dat.new" < "$root/resources/repository.sql" >/dev/null
chmod 0644 "$dist/Repository.dat.new"
mv -f "$dist/Repository.dat.new" "$dist/Repository.dat"
# The system database of batch processing, built from its schema when the program folder has none:
# it holds the user's packages and processings, so a later build leaves it alone.
if [ ! -f "$dist/Lumetra.dat" ]; then
  rm -f "$dist/Lumetra.dat.new"
  sqlite3 -bail "$dist/Lumetra.dat.new" < "$root/resources/system.sql" >/dev/null
  chmod 0644 "$dist/Lumetra.dat.new"
  mv -f "$dist/Lumetra.dat.new" "$dist/Lumetra.dat"
fi
# The demo package: the Chinook sample database (MIT licence, see its licence file) in the Local
# Folder, and the package the program's own code makes from it there.
install -m 0644 "$root/resources/demo/chinook.sqlite" "$dist/Repository/Chinook.sqlite"
install -m 0644 "$root/resources/demo/chinook-LICENSE.md" "$dist/Repository/Chinook-LICENSE.md"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$build/demo/make_demo" "$dist" "$dist/Repository/Demo.lum"

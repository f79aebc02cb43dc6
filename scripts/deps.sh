#!/usr/bin/env bash
# The one list of system packages that the build, the tests and the program need (Debian 12).
# Quick when everything is installed already.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config git
  # Qt 6 and its SQL drivers
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libgl-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc
  libqscintilla2-qt6-dev
  # libraries of the platform layer
  libsqlite3-dev sqlite3 libzip-dev libsodium-dev libzstd-dev libcurl4-openssl-dev
  libxlsxwriter-dev libgif-dev unixodbc-dev odbc-postgresql odbc-mariadb
  # client libraries of the source sessions (extended query protocol, multi-statement switch)
  libpq-dev libmariadb-dev
  # data-source drivers and file readers of the connection layer
  libsqliteodbc tdsodbc odbc-mdbtools libfreexl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev p7zip-full python3-pandas
  # servers the tests start on 127.0.0.1
  postgresql mariadb-server vsftpd openssl
  # a real display for screenshots and end-to-end runs of the program
  xvfb xdotool
  # the FTP test server's virtual user
  libpam-pwdfile
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=300 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"

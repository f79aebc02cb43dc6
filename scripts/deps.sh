#!/usr/bin/env bash
# The one list of system packages (Debian 12), by the set that needs them; installs what is missing of the sets
# named on the command line. Every set builds the program, so each one brings the run set with it:
#   run    build and run the program
#   test   the tests: sanitizer runtimes, GoogleTest, the servers they start and what they call
#   bench  the benchmarks under bench/
#   fuzz   the libFuzzer targets under fuzz/ (clang)
# Quick when everything is installed already.
set -euo pipefail

SETS=(run test bench fuzz)

LIST='
# toolchain (ccache and lld are used when present; they make rebuilds and links faster)
run    g++ cmake ninja-build pkg-config ccache lld
# Qt 6 and its SQL drivers, through which the program reaches the data sources
run    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libgl-dev
# the translations of Qt itself (message-box buttons, file dialogs, shortcuts) for the Portuguese program
run    qt6-translations-l10n
run    libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc libqscintilla2-qt6-dev
# libraries of the platform layer; sqlite3 builds the templates of the program folder
run    libsqlite3-dev sqlite3 libzip-dev libsodium-dev libzstd-dev libcurl4-openssl-dev
run    libxlsxwriter-dev libgif-dev unixodbc-dev odbc-postgresql odbc-mariadb
# the WinZip AES entries of packages: Nettle decodes them, zlib inflates them
run    nettle-dev zlib1g-dev
# the MIME database of the desktop, by which the type of a linked file is judged as the desktop judges it, and the
# library and database of the file command (libmagic-mgc comes with it), which xdg-mime may fall back on
run    shared-mime-info libmagic-dev
# client libraries of the source sessions (extended query protocol, multi-statement switch)
run    libpq-dev libmariadb-dev
# data-source drivers and file readers of the connection layer
run    libsqliteodbc tdsodbc odbc-mdbtools libfreexl-dev
# sanitizer runtimes (the tests and the ThreadSanitizer run of the engine), GoogleTest, 7z to check the archives written
test   libasan8 libubsan1 libtsan2 libgtest-dev libgmock-dev p7zip-full
# the libcrypto of OpenSSL, with which the fake MariaDB server opens a password sent encrypted with its RSA key
test   libssl-dev
# servers the tests start on 127.0.0.1 (PostgreSQL with its contrib extensions); openssl makes the certificates of
# the FTP server
test   postgresql postgresql-contrib mariadb-server vsftpd openssl libpam-pwdfile
# a real display for screenshots and end-to-end runs of the program, and input to it
test   xvfb xdotool
# pdftotext reads back the pages the grid prints
test   poppler-utils
# the check of the include graph of src/, and openpyxl, a spreadsheet reader that reads back the workbooks we write
test   python3 python3-openpyxl
# the second pass of the tests, under the locale of the users of the program (pt_BR.UTF-8, generated below)
test   locales
# benchmarks, and the comparison script
bench  libbenchmark-dev python3-pandas
# libFuzzer (clang 16: clang 14 refuses C++20 that GCC takes, such as structured bindings captured by a lambda)
fuzz   clang-16 libclang-rt-16-dev
'

usage() {
  echo "usage: scripts/deps.sh SET... (sets: ${SETS[*]})" >&2
  exit 2
}

[ $# -gt 0 ] || usage
wanted=(run)
for set in "$@"; do
  known=0
  for s in "${SETS[@]}"; do
    [ "$set" = "$s" ] && known=1
  done
  if [ "$known" -eq 0 ]; then
    echo "deps: unknown set '$set'" >&2
    usage
  fi
  wanted+=("$set")
done

packages=()
while read -r set names; do
  case "$set" in '' | '#'*) continue ;; esac
  for w in "${wanted[@]}"; do
    if [ "$w" = "$set" ]; then
      # shellcheck disable=SC2206 # the names are single words
      packages+=($names)
      break
    fi
  done
done <<< "$LIST"

# Locales the sets run under, beyond the C ones every system has: name as "locale -a" lists it, then the source
# and the character set localedef builds it from.
LOCALES='
test   pt_BR.utf8 pt_BR UTF-8
'

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=300 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
fi

while read -r set name source charset; do
  case "$set" in '' | '#'*) continue ;; esac
  for w in "${wanted[@]}"; do
    if [ "$w" = "$set" ] && ! locale -a 2>/dev/null | grep -qx "$name"; then
      echo "deps: generating the locale $source.$charset"
      $SUDO localedef -i "$source" -f "$charset" "$source.$charset"
    fi
  done
done <<< "$LOCALES"

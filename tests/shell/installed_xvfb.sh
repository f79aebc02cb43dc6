#!/usr/bin/env bash
# A fresh installation: `cmake --install` into a folder of its own must give a folder that passes the test binary's
# InstalledFolder checks, from which the program starts as scripts/run.sh starts it (its own folder, no
# LUMETRA_HOME) up to its main window and a dashboard of the demo package; installed over again, the folder keeps
# its user's settings and system database and gets back every other file.
# Usage: installed_xvfb.sh <cmake> <build folder> <test_shell program>
set -euo pipefail

cmake=$1
build=$2
checks=$3
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin installed_xvfb sqlite3 python3

folder=$work/Lumetra
install_and_check() {
  "$cmake" --install "$build" --prefix "$folder" >"$work/install.log" 2>&1 \
    || fail "cmake --install failed: $(cat "$work/install.log")"
  LUMETRA_INSTALLED_FOLDER=$folder QT_QPA_PLATFORM=offscreen "$checks" --gtest_filter='InstalledFolder*' \
    >"$work/checks.log" 2>&1 || fail "the installed folder fails its checks: $(cat "$work/checks.log")"
}

install_and_check

start_xvfb 1280x800
# Started with an open pipe for its input, as a launcher may leave it: the program reads nothing there, nor lets a
# library it loads wait on it; its input is the null device.
mkfifo "$work/input"
exec 9<>"$work/input"
env -u LUMETRA_HOME QT_QPA_PLATFORM=xcb "$folder/Lumetra" "$folder/Repository/Demo.lum" <&9 >"$work/program.log" 2>&1 &
program_pid=$!
main_window
[ "$(readlink "/proc/$program_pid/fd/0")" = /dev/null ] || fail "the program's input is $(readlink "/proc/$program_pid/fd/0")"
exec 9<&-
click_on item tvwBarraLateral "Visão geral de vendas"
where widget frmPainel/cubCubo >/dev/null || exit 1
stop_program

# The user's settings and processing packages; a template and a skin gone bad.
sed -i 's/^Language=1/Language=2/' "$folder/Lumetra.ini"
sqlite3 -bail "$folder/Lumetra.dat" "INSERT INTO Pacotes (Descricao) VALUES ('Fechamento mensal')"
echo "not a database" >"$folder/Repository.dat"
rm "$folder/Skins/"*.qss
install_and_check
grep -q '^Language=2' "$folder/Lumetra.ini" || fail "installing again replaced the user's Lumetra.ini"
[ "$(sqlite3 "$folder/Lumetra.dat" "SELECT Descricao FROM Pacotes")" = "Fechamento mensal" ] \
  || fail "installing again replaced the user's Lumetra.dat"

#!/usr/bin/env bash
# The data-source designer in the real program on a virtual display: the start page's New tile
# creates a package and opens the designer; the script types a name and a SQLite connection
# text, lists the source's tables, double-clicks one for its SELECT, drags a dimension onto the
# rows and a measure onto the values, saves, and reads the working copy's repository with sqlite3
# and looks for the cube file the save built.
# Usage: designer_xvfb.sh <Lumetra program> <source folder>
# Places are pixels from the designer's top-left corner at 96 dpi (15 twips a pixel).
set -euo pipefail

program=$1
source_dir=$2
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin designer_xvfb sqlite3

program_folder "$source_dir"
sqlite3 -bail "$work/vendas.db" "CREATE TABLE Vendas (Loja TEXT, Valor REAL);
  INSERT INTO Vendas VALUES ('Centro', 10.5), ('Norte', 20);"

start_xvfb 1280x1024

LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!

main_window

# The start page shows once the main window is active; the New tile (centre of its left tile on
# a 1280 x 1024 screen) creates the package and opens the designer. Clicked until the designer is
# there, since the page may still be on its way.
title='^Fonte de dados - Armazenamento multidimensional$'
designer=""
for _ in $(seq 1 60); do
  xdotool search --name '^Lumetra Dorodado Zarodoriruzo$' windowfocus 2>/dev/null || true
  xdotool mousemove 313 345 click 1
  sleep 1
  designer=$(xdotool search --name "$title" 2>/dev/null | head -n 1 || true)
  [ -n "$designer" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
done
[ -n "$designer" ] || fail "the designer did not open"
eval "$(xdotool getwindowgeometry --shell "$designer")"
sleep 1

at() { xdotool mousemove $((X + $1)) $((Y + $2)); }
click() { at "$1" "$2"; settle; xdotool click 1; settle; }
# Drags with the left button in small steps, so the program sees the pointer travel; the program
# settles after the press and after each step, so the drag has begun before the button is let go.
drag() {
  at "$1" "$2"
  settle
  xdotool mousedown 1
  settle
  for i in 1 2 3 4 5 6 7 8; do
    at $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.08
    settle
  done
  xdotool mouseup 1
  settle
}

settle
# First tab: the name and the connection text.
click 194 223
xdotool type --delay 20 "Vendas"
click 300 399
xdotool type --delay 20 "Provider=QSQLITE;Data Source=$work/vendas.db"
settle
# Second tab: list the tables and double-click the only one.
xdotool key ctrl+Tab
settle
click 205 451
at 81 157
settle
xdotool click --repeat 2 --delay 80 1
settle
# Third tab: Loja (first dimension) onto the rows, Valor (second measure, after the calculated
# field's entry) onto the values.
xdotool key ctrl+Tab
settle
drag 81 156 373 392
drag 81 358 565 392
# Save.
click 540 532

repository=$home/Temp/Repository.dat
expected=$'1L|Loja|1|\n4D|Valor|1|#,##0'
got=""
for _ in $(seq 1 120); do
  got=$(sqlite3 "$repository" "SELECT c.Posicao, c.Nome, c.Ordem, IFNULL(c.NumberFormat, '')
    FROM Fonte_Dados_Campos c JOIN Fonte_Dados f ON f.ID_Fonte_Dados = c.ID_Fonte_Dados
    WHERE f.Nome = 'Vendas' AND f.ID_Fonte_Dados <> 1 ORDER BY c.Posicao" 2>/dev/null || true)
  [ "$got" = "$expected" ] && break
  sleep 0.5
done
[ "$got" = "$expected" ] || fail "the saved fields are \"$got\", expected \"$expected\""

# The build that follows the commit writes the cube file and stamps the source.
id=$(sqlite3 "$repository" "SELECT ID_Fonte_Dados FROM Fonte_Dados WHERE Nome = 'Vendas' AND ID_Fonte_Dados <> 1")
stamp=""
for _ in $(seq 1 120); do
  stamp=$(sqlite3 "$repository" "SELECT Atualizacao FROM Fonte_Dados WHERE ID_Fonte_Dados = $id" 2>/dev/null || true)
  [ -s "$home/Temp/$id.cub" ] && [ -n "$stamp" ] && [ "${stamp:0:4}" != "1899" ] && break
  sleep 0.5
done
[ -s "$home/Temp/$id.cub" ] || fail "the cube file Temp/$id.cub was not written"
[ "${stamp:0:4}" != "1899" ] || fail "the source was not stamped after its build: \"$stamp\""
echo "designer_xvfb: the source and its two fields were saved and its cube file built"

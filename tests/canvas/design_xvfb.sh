#!/usr/bin/env bash
# Design mode in the real program on a virtual display: a package named on the command line opens
# with one dashboard holding a red shape and an empty picture; the script opens the dashboard from
# the tree, switches to design mode from the canvas menu, drags the shape, resizes the picture by
# its top-left handle, and reads the working copy's repository with sqlite3. The dashboard's place
# on the screen is found from the red shape in Xvfb's frame buffer.
# Usage: design_xvfb.sh <Lumetra program> <source folder>
# At 96 dpi a pixel is 15 twips; the shape stands at client pixels (100, 100), the picture at
# (300, 100), both 100 x 100.
set -euo pipefail

program=$1
source_dir=$2
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin design_xvfb sqlite3 7z python3

program_folder "$source_dir"
mkdir -p "$work/package"

# The package: one dashboard with a red shape (id 1) and an empty picture (id 2).
sqlite3 -bail "$work/package/Repository.dat" < "$source_dir/resources/repository.sql" >/dev/null
sqlite3 -bail "$work/package/Repository.dat" "
  INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras,
                       Cor, Largura, Altura)
    VALUES (1, 'Desenho', '', 1, 0, 0, 0, '16777215', 15000, 9000);
  INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Cor, Visivel,
                               ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Borda, Nome_Imagem, ID_Painel_Ligacao)
    VALUES (1, 1, 'shpForma', 1500, 1500, 1500, 1500, '255', 1, 1, 1, 0, 0, '', ''),
           (2, 1, 'picImagem', 4500, 1500, 1500, 1500, '0', 1, 1, 1, 0, 0, '', '');"
password=$(sed -n 's/^SenhaPacote=//p' "$home/Lumetra.secrets")
(cd "$work/package" && 7z a -tzip -mem=AES256 -p"$password" "$work/design.lum" Repository.dat >/dev/null) \
  || fail "the fixture package could not be made"

start_xvfb 1280x1024

# Prints "x y" of the red shape's top-left corner on the screen when it is drawn whole.
red_shape() {
  python3 - "$screen" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header = struct.unpack('>25I', data[:100])
start = header[0] + header[19] * 12
width, height, line = header[4], header[5], header[12]
xs, ys = [], []
for y in range(height):
    row = data[start + y * line:start + y * line + 4 * width]
    i = row.find(b'\x00\x00\xff')
    while i >= 0:
        if i % 4 == 0:
            xs.append(i // 4)
            ys.append(y)
        i = row.find(b'\x00\x00\xff', i + 1)
if xs and max(xs) - min(xs) == 99 and max(ys) - min(ys) == 99:
    print(min(xs), min(ys))
EOF
}

LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" "$work/design.lum" >"$work/program.log" 2>&1 &
program_pid=$!
main_window

# The dashboard "Desenho" is the first one under the first business area of the tree; clicked
# until its red shape shows.
corner=""
for _ in $(seq 1 60); do
  xdotool mousemove 93 137 click 1
  sleep 1
  corner=$(red_shape)
  [ -n "$corner" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
done
[ -n "$corner" ] || fail "the dashboard did not open"
read -r sx sy <<<"$corner"
# The client area's corner on the screen.
ox=$((sx - 100))
oy=$((sy - 100))

at() { xdotool mousemove $((ox + $1)) $((oy + $2)); }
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
click() { at "$1" "$2"; settle; xdotool click 1; settle; }

# A package opens in view mode. The canvas menu's first item switches to design mode; a click on
# the shape then shows its handles (grey, drawn over the shape's corner).
handles=""
for _ in 1 2 3; do
  at 600 500
  settle
  xdotool click 3
  settle
  xdotool mousemove_relative 60 11 click 1
  for _ in 1 2 3 4 5; do
    click 150 150
    if [ "$(pixel $((ox + 99)) $((oy + 99)))" = "c0c0c0" ]; then handles=yes; break 2; fi
  done
done
[ -n "$handles" ] || fail "design mode did not start"

snap() { echo $(($1 / 8 * 8)); }
stored() { sqlite3 "$home/Temp/Repository.dat" "SELECT Posicao_X, Posicao_Y, Largura, Altura FROM Paineis_Objetos WHERE ID_Painel_Objeto = $1"; }
wait_for() {
  local id=$1 expected=$2 got=""
  for _ in $(seq 1 40); do
    got=$(stored "$id" 2>/dev/null || true)
    [ "$got" = "$expected" ] && return 0
    sleep 0.25
  done
  fail "object $id is stored as \"$got\", expected \"$expected\""
}
on_grid() {
  local id=$1 x y w h
  IFS='|' read -r x y w h <<<"$(stored "$id")"
  [ $(((ox + x / 15) % 8)) -eq 0 ] && [ $(((oy + y / 15) % 8)) -eq 0 ] \
    || fail "object $id at twips ($x, $y) is not on the screen's 8-pixel grid (client corner $ox, $oy)"
}

# Move the shape: grabbed 50 pixels inside its corner, its frame snaps to the screen grid.
drag 150 150 193 321
left=$(snap $((ox + 143)))
top=$(snap $((oy + 271)))
wait_for 1 "$(((left - ox) * 15))|$(((top - oy) * 15))|1500|1500"
on_grid 1

# Resize the picture: select it, then drag its top-left handle up and to the left.
click 350 150
drag 300 100 255 73
left=$(snap $((ox + 255)))
top=$(snap $((oy + 73)))
wait_for 2 "$(((left - ox) * 15))|$(((top - oy) * 15))|$(((ox + 400 - left) * 15))|$(((oy + 200 - top) * 15))"
on_grid 2
echo "design_xvfb: the moved shape and the resized picture were stored on the screen grid"

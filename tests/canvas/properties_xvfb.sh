#!/usr/bin/env bash
# The properties dialog in the real program on a virtual display: a package holding one dashboard
# with a red shape and a black text opens; the script switches to design mode, opens the text's
# properties from its object menu, picks green in the colour dialog and size 24, saves, and checks
# the text on the screen and in the working repository; then saves the package, ends the program,
# opens the package again and finds the text as it was saved.
# Usage: properties_xvfb.sh <Lumetra program> <source folder>
# At 96 dpi a pixel is 15 twips; the shape stands at client pixels (100, 100), the text at (300, 100).
set -euo pipefail

program=$1
source_dir=$2
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin properties_xvfb sqlite3 7z python3

program_folder "$source_dir"
mkdir -p "$work/package" "$work/saved"

# One dashboard: a red shape (id 1) to find the canvas by, and a black text (id 2) in size 12.
sqlite3 -bail "$work/package/Repository.dat" < "$source_dir/resources/repository.sql" >/dev/null
sqlite3 -bail "$work/package/Repository.dat" "
  INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras,
                       Cor, Largura, Altura)
    VALUES (1, 'Propriedades', '', 1, 0, 0, 0, '16777215', 15000, 9000);
  INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Cor, Visivel,
                               ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Borda, Nome_Imagem, ID_Painel_Ligacao,
                               Texto, Fonte, Fonte_Tamanho, Alinhamento)
    VALUES (1, 1, 'shpForma', 1500, 1500, 1500, 1500, '255', 1, 1, 1, 0, 0, '', '', '', '', 0, 0),
           (2, 1, 'lblTexto', 4500, 1500, 4500, 1500, '0', 1, 1, 1, 0, 0, '', '', 'MMMM', 'DejaVu Sans', 12, 0);"
password=$(sed -n 's/^SenhaPacote=//p' "$home/Lumetra.secrets")
(cd "$work/package" && 7z a -tzip -mem=AES256 -p"$password" "$work/props.lum" Repository.dat >/dev/null) \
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
# Prints "pixels height" of the pure green drawn in a rectangle x y w h: how many, and the rows they span.
green() {
  python3 - "$screen" "$@" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header = struct.unpack('>25I', data[:100])
start = header[0] + header[19] * 12
line = header[12]
x0, y0, w, h = (int(v) for v in sys.argv[2:6])
rows = []
count = 0
for y in range(y0, y0 + h):
    row = data[start + y * line + 4 * x0:start + y * line + 4 * (x0 + w)]
    n = sum(1 for i in range(0, len(row), 4) if row[i:i + 3] == b'\x00\xff\x00')
    if n:
        count += n
        rows.append(y)
print(count, (max(rows) - min(rows) + 1) if rows else 0)
EOF
}

start_program() {
  LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" "$work/props.lum" >"$work/program.log" 2>&1 &
  program_pid=$!
  main_window
  # The dashboard is the first one under the first business area of the tree.
  corner=""
  for _ in $(seq 1 60); do
    xdotool mousemove 93 137
    settle
    xdotool click 1
    settle
    sleep 1
    corner=$(red_shape)
    [ -n "$corner" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  done
  [ -n "$corner" ] || fail "the dashboard did not open"
  read -r sx sy <<<"$corner"
  ox=$((sx - 100))
  oy=$((sy - 100))
}
at() { xdotool mousemove $((ox + $1)) $((oy + $2)); }
stored() { sqlite3 "$home/Temp/Repository.dat" "SELECT Cor, Fonte_Tamanho FROM Paineis_Objetos WHERE ID_Painel_Objeto = 2"; }
# The text's green on the screen: enough pixels, over more rows than a size 12 text takes; waited
# for while the program draws.
text_is_green_and_large() {
  local n h
  settle
  for _ in $(seq 1 40); do
    read -r n h <<<"$(green $((ox + 300)) $((oy + 100)) 300 100)"
    [ "$n" -gt 50 ] && [ "$h" -ge 20 ] && return 0
    sleep 0.25
  done
  return 1
}
# Each input goes to a program that has handled the one before.
input() { settle; xdotool "$@"; settle; }

start_program
# Design mode from the canvas menu's first item; a click on the shape then shows its handles.
handles=""
for _ in 1 2 3; do
  at 600 500
  input click 3
  xdotool mousemove_relative 60 11
  input click 1
  for _ in 1 2 3 4 5; do
    at 150 150
    input click 1
    if [ "$(pixel $((ox + 99)) $((oy + 99)))" = "c0c0c0" ]; then handles=yes; break 2; fi
  done
done
[ -n "$handles" ] || fail "design mode did not start"

# The text's object menu: its last items are Properties and Delete, so two steps up from the top.
dialog=""
for _ in 1 2 3; do
  at 320 110
  input click 3
  input key Up
  input key Up
  input key Return
  dialog=$(find_window '^Propriedades do objeto$' 30 --onlyvisible || true)
  [ -n "$dialog" ] && break
done
[ -n "$dialog" ] || fail "the properties dialog did not open"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
dx=$X
dy=$Y

# The size box and the colour picker of the text page, below the tab bar.
page_y=$((dy + 80 + 28 + 104 + 12))
xdotool mousemove $((dx + 16 + 264 + 30)) "$page_y"
input click 1
input type --delay 150 24
input key Return
xdotool mousemove $((dx + 16 + 344 + 40)) "$page_y"
input click 1
colour=$(find_window '^Cor:$' 30 --onlyvisible || true)
[ -n "$colour" ] || fail "the colour dialog did not open"
input key alt+h
input key ctrl+a
input type --delay 50 '#00ff00'
input key Return
# Save.
xdotool mousemove $((dx + 360 + 44)) $((dy + 408 + 20))
input click 1
for _ in $(seq 1 40); do
  [ "$(stored)" = "65280|24" ] && break
  sleep 0.25
done
[ "$(stored)" = "65280|24" ] || fail "the text is stored as \"$(stored)\", expected green in size 24"
text_is_green_and_large || fail "the text does not show green and large at once"

# The package's save button sits 176 pixels from the header's right end; its save box proposes the
# package's own name, and replacing it is confirmed.
xdotool mousemove 1128 32
input click 1
input key Return
input key alt+y
saved=""
for _ in $(seq 1 40); do
  rm -rf "$work/saved"/*
  if 7z x -y -p"$password" -o"$work/saved" "$work/props.lum" Repository.dat >/dev/null 2>&1 &&
     [ "$(sqlite3 "$work/saved/Repository.dat" "SELECT Cor, Fonte_Tamanho FROM Paineis_Objetos WHERE ID_Painel_Objeto = 2")" = "65280|24" ]; then
    saved=yes
    break
  fi
  sleep 0.5
done
[ -n "$saved" ] || fail "the package file does not hold the new properties"

# Closed and opened again.
stop_program
start_program
[ "$(stored)" = "65280|24" ] || fail "the reopened package holds \"$(stored)\""
text_is_green_and_large || fail "the reopened text does not show green and large"
echo "properties_xvfb: the text's new colour and size showed at once and came back with the package"

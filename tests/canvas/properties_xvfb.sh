#!/usr/bin/env bash
# The properties dialog in the real program on a virtual display: a package holding one dashboard
# with a red shape and a black text opens; the script switches to design mode, opens the text's
# properties from its object menu, picks green in the colour dialog and size 24, saves, and checks
# the text on the screen and in the working repository; then saves the package, ends the program,
# opens the package again and finds the text as it was saved. Everything clicked is found by object
# name through the program's test hook (tests/common/xvfb.sh).
# Usage: properties_xvfb.sh <Lumetra program>
set -euo pipefail

program=$1
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin properties_xvfb sqlite3 7z python3

program_folder "$program"
mkdir -p "$work/saved"

# One dashboard: a red shape (id 1) to find the canvas by, and a black text (id 2) in size 12.
make_package "$work/props.lum" "
  INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras,
                       Cor, Largura, Altura)
    VALUES (1, 'Propriedades', '', 1, 0, 0, 0, '16777215', 15000, 9000);
  INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Cor, Visivel,
                               ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Borda, Nome_Imagem, ID_Painel_Ligacao,
                               Texto, Fonte, Fonte_Tamanho, Alinhamento)
    VALUES (1, 1, 'shpForma', 1500, 1500, 1500, 1500, '255', 1, 1, 1, 0, 0, '', '', '', '', 0, 0),
           (2, 1, 'lblTexto', 4500, 1500, 4500, 1500, '0', 1, 1, 1, 0, 0, '', '', 'MMMM', 'DejaVu Sans', 12, 0);"

start_xvfb 1280x1024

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
  click_on item tvwBarraLateral Propriedades
  where widget frmPainel/lblTexto >/dev/null || exit 1
}
stored() { sqlite3 "$home/Temp/Repository.dat" "SELECT Cor, Fonte_Tamanho FROM Paineis_Objetos WHERE ID_Painel_Objeto = 2"; }
# The text's green on the screen: enough pixels, over more rows than a size 12 text takes; waited
# for while the program draws.
text_is_green_and_large() {
  local n h text
  settle
  for _ in $(seq 1 40); do
    text=$(where widget frmPainel/lblTexto) || exit 1
    # shellcheck disable=SC2086 # x y width height
    read -r n h <<<"$(green $text)"
    [ "$n" -gt 50 ] && [ "$h" -ge 20 ] && return 0
    sleep 0.25
  done
  return 1
}
# Each input goes to a program that has handled the one before.
input() { settle; xdotool "$@"; settle; }

start_program
# Design mode from the canvas menu (a right click on an empty place); a click on the shape then shows
# its handles.
handles=""
for _ in 1 2 3; do
  canvas=$(where widget frmPainel) || exit 1
  read -r cx cy cw ch <<<"$canvas"
  xdotool mousemove $((cx + cw * 3 / 4)) $((cy + ch * 3 / 4))
  input click 3
  shows action mnuModoEdicao || continue
  click_on action mnuModoEdicao
  for _ in 1 2 3 4 5; do
    click_on widget frmPainel/shpForma
    if shows widget frmPainel/picHandle; then handles=yes; break 2; fi
  done
done
[ -n "$handles" ] || fail "design mode did not start"

# The text's object menu: Properties.
dialog=""
for _ in 1 2 3; do
  point_at widget frmPainel/lblTexto
  input click 3
  shows action mnuPropriedades || continue
  click_on action mnuPropriedades
  dialog=$(find_window '^Propriedades do objeto$' 30 --onlyvisible || true)
  [ -n "$dialog" ] && break
done
[ -n "$dialog" ] || fail "the properties dialog did not open"

# The size box and the colour picker of the text page.
click_on widget frmPropriedades/cboTamanhoCaixaTexto
input key ctrl+a
input type --delay 150 24
input key Return
click_on widget frmPropriedades/cboCorCaixaTexto
colour=$(find_window '^Cor:$' 30 --onlyvisible || true)
[ -n "$colour" ] || fail "the colour dialog did not open"
input key alt+h
input key ctrl+a
input type --delay 50 '#00ff00'
input key Return
click_on widget frmPropriedades/cmdSalvar
for _ in $(seq 1 40); do
  [ "$(stored)" = "65280|24" ] && break
  sleep 0.25
done
[ "$(stored)" = "65280|24" ] || fail "the text is stored as \"$(stored)\", expected green in size 24"
text_is_green_and_large || fail "the text does not show green and large at once"

# The package's save button in the header; its save box proposes the package's own name, and
# replacing it is confirmed ("&Sim": the program runs in Portuguese, Qt's own buttons too).
click_on widget picSalvar
input key Return
input key alt+s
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

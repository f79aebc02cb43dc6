#!/usr/bin/env bash
# Design mode in the real program on a virtual display: a package named on the command line opens
# with one dashboard holding a red shape and an empty picture; the script opens the dashboard from
# the tree, switches to design mode from the canvas menu, drags the shape, resizes the picture by
# its top-left handle, and reads the working copy's repository with sqlite3. Everything clicked is
# found by object name through the program's test hook (tests/common/xvfb.sh).
# Usage: design_xvfb.sh <Lumetra program>
# The shape stands at twips (1500, 1500), the picture at (4500, 1500), both 1500 x 1500: 100 x 100
# pixels at 96 dpi, where a pixel is 15 twips; how many twips a pixel is here is read from the shape.
set -euo pipefail

program=$1
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin design_xvfb sqlite3 7z python3

program_folder "$program"

# The package: one dashboard with a red shape (id 1) and an empty picture (id 2).
make_package "$work/design.lum" "
  INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras,
                       Cor, Largura, Altura)
    VALUES (1, 'Desenho', '', 1, 0, 0, 0, '16777215', 15000, 9000);
  INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Cor, Visivel,
                               ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Borda, Nome_Imagem, ID_Painel_Ligacao)
    VALUES (1, 1, 'shpForma', 1500, 1500, 1500, 1500, '255', 1, 1, 1, 0, 0, '', ''),
           (2, 1, 'picImagem', 4500, 1500, 1500, 1500, '0', 1, 1, 1, 0, 0, '', '');"

start_xvfb 1280x1024

LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" "$work/design.lum" >"$work/program.log" 2>&1 &
program_pid=$!
main_window

# The dashboard "Desenho" from the tree; the canvas's corner is the corner of the dashboard window.
click_on item tvwBarraLateral Desenho
where widget frmPainel/shpForma >/dev/null || exit 1
canvas=$(where widget frmPainel) || exit 1
read -r ox oy cw ch <<<"$canvas"
shape=$(where widget frmPainel/shpForma) || exit 1
read -r _ _ shape_width _ <<<"$shape"
twips=$((1500 / shape_width))

# A package opens in view mode. The canvas menu (a right click on an empty place) switches to design
# mode; a click on the shape then shows its handles.
handles=""
for _ in 1 2 3; do
  xdotool mousemove $((ox + cw * 3 / 4)) $((oy + ch * 3 / 4))
  settle
  xdotool click 3
  settle
  shows action mnuModoEdicao || continue
  click_on action mnuModoEdicao
  for _ in 1 2 3 4 5; do
    click_on widget frmPainel/shpForma
    if shows widget frmPainel/picHandle; then handles=yes; break 2; fi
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
  [ $(((ox + x / twips) % 8)) -eq 0 ] && [ $(((oy + y / twips) % 8)) -eq 0 ] \
    || fail "object $id at twips ($x, $y) is not on the screen's 8-pixel grid (canvas corner $ox, $oy)"
}

# Move the shape: grabbed in its middle and moved by (43, 171) pixels, its frame snaps to the screen grid.
read -r sx sy sw sh <<<"$(where widget frmPainel/shpForma)"
drag_screen $((sx + sw / 2)) $((sy + sh / 2)) $((sx + sw / 2 + 43)) $((sy + sh / 2 + 171))
left=$(snap $((sx + 43)))
top=$(snap $((sy + 171)))
wait_for 1 "$(((left - ox) * twips))|$(((top - oy) * twips))|1500|1500"
on_grid 1

# Resize the picture: select it, then drag its top-left handle up and to the left by (45, 27) pixels.
click_on widget frmPainel/picImagem
read -r px py pw ph <<<"$(where widget frmPainel/picImagem)"
drag_screen "$px" "$py" $((px - 45)) $((py - 27))
left=$(snap $((px - 45)))
top=$(snap $((py - 27)))
wait_for 2 "$(((left - ox) * twips))|$(((top - oy) * twips))|$(((px + pw - left) * twips))|$(((py + ph - top) * twips))"
on_grid 2
echo "design_xvfb: the moved shape and the resized picture were stored on the screen grid"

#!/usr/bin/env bash
# The keyboard on the demo package in the real program on a virtual display: Return, the keypad's Enter
# and Space on a dashboard of the tree open it; Tab reaches every view and chart of a dashboard; the
# Menu key and Shift+F10 open the menu of the view or chart that has the focus; F6 leaves a view after
# its print preview; and a window smaller than its dashboard shows scroll bars. Everything is found by
# object name, window title or the widget that has the focus, through the program's test hook
# (tests/common/xvfb.sh).
# Usage: keyboard_xvfb.sh <Lumetra program>
set -euo pipefail

program=$1
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin keyboard_xvfb sqlite3 python3

start_demo "$program"
repository=$home/Temp/Repository.dat

# key KEYS...: keys typed, then the program left to handle them.
key() {
  xdotool key "$@"
  settle
}

# A dashboard of the tree by the keyboard: its area clicked (an area opens nothing), then the keys.
open_by_keys() {
  local area=$1 dashboard=$2
  shift 2
  click_on item tvwBarraLateral "$area"
  shows window "$dashboard" && fail "$dashboard was open before its keys"
  key "$@"
  for _ in $(seq 1 40); do
    shows window "$dashboard" && return 0
    sleep 0.25
  done
  fail "the keys $* on the tree did not open $dashboard"
}
# The areas by name: Catálogo (expanded, its dashboard Catálogo) and Vendas (collapsed).
open_by_keys "Catálogo" "Catálogo" Down Return
open_by_keys "Vendas" "Equipe de vendas" Right Down KP_Enter
open_by_keys "Vendas" "Visão geral de vendas" Right Down Down space

# Tab visits every view and chart shown on "Visão geral de vendas", the active dashboard, wholly or in part
# (with large fonts some reach past the screen); what takes the focus elsewhere (the tree, the quick-filter
# pane) is passed over.
read -r dx dy dw dh <<<"$(where window "Visão geral de vendas")"
inside() {
  local x y w h
  read -r x y w h <<<"$1"
  [ "$x" -lt $((dx + dw)) ] && [ $((x + w)) -gt "$dx" ] && [ "$y" -lt $((dy + dh)) ] && [ $((y + h)) -gt "$dy" ]
}
expected=$(sqlite3 "$repository" "SELECT COUNT(*) FROM Paineis_Objetos o JOIN Paineis p ON p.ID_Painel = o.ID_Painel
                                   WHERE p.Nome = 'Visão geral de vendas' AND o.Nome IN ('cubCubo', 'crtGrafico')
                                     AND o.Visivel <> 0")
[ "$expected" -gt 1 ] || fail "the dashboard holds $expected views and charts"
# The first view that takes the focus gets the Menu key, the first chart Shift+F10: each opens its own
# menu, which Escape closes; Tab then goes on from there.
declare -A seen=()
view_menu="" chart_menu=""
for _ in $(seq 1 60); do
  key Tab
  at=$(probe focus cubCubo)
  name=cubCubo
  if [ "$at" = none ]; then
    at=$(probe focus crtGrafico)
    name=crtGrafico
  fi
  [ "$at" = none ] && continue
  inside "$at" || continue
  seen["$at"]=1
  if [ "$name" = cubCubo ] && [ -z "$view_menu" ]; then
    key Menu
    shows action mnuExportar || fail "the Menu key on a view opened no view menu"
    shows action mnuExportarGrafico && fail "the Menu key on a view opened a chart's menu"
    key Escape
    view_menu=yes
  elif [ "$name" = crtGrafico ] && [ -z "$chart_menu" ]; then
    key shift+F10
    shows action mnuExportarGrafico || fail "Shift+F10 on a chart opened no chart menu"
    key Escape
    chart_menu=yes
  fi
  [ "${#seen[@]}" -ge "$expected" ] && break
done
[ "${#seen[@]}" -eq "$expected" ] || fail "Tab reached ${#seen[@]} of the $expected views and charts"
[ -n "$view_menu" ] && [ -n "$chart_menu" ] || fail "no view or no chart took the focus"

# A print preview of the view that has the focus, closed with Escape, gives the keyboard back to the view, and F6
# then leaves the view for the next pane as it does before any preview.
for _ in $(seq 1 20); do
  [ "$(probe focus cubCubo)" != none ] && break
  key Tab
done
[ "$(probe focus cubCubo)" != none ] || fail "Tab reached no view before the print preview"
key Menu
click_on action mnuImprimir
find_window 'geral de vendas' 60 >/dev/null || fail "the print preview did not open"
settle
key Escape
for _ in $(seq 1 40); do
  xdotool search --name 'geral de vendas' >/dev/null 2>&1 || break
  sleep 0.25
done
xdotool search --name 'geral de vendas' >/dev/null 2>&1 && fail "Escape did not close the print preview"
settle
[ "$(probe focus cubCubo)" != none ] || fail "the view did not get the keyboard back after the print preview"
key F6
[ "$(probe focus)" != none ] || fail "F6 after the print preview left the keyboard nowhere"
[ "$(probe focus cubCubo)" = none ] || fail "F6 after the print preview stayed in the view"

# A main window smaller than the dashboard: both bars show, though the dashboard stores them hidden.
[ "$(sqlite3 "$repository" "SELECT Exibir_Barras FROM Paineis WHERE Nome = 'Visão geral de vendas'")" = 0 ] \
  || fail "the demo's dashboard stores its bars shown"
xdotool search --name '^Lumetra Dorodado Zarodoriruzo$' windowsize 760 520
settle
read -r _ _ cw ch <<<"$(where window "Visão geral de vendas")"
for bar in HScroll1 VScroll1; do
  shows widget frmPainel/$bar || fail "a dashboard larger than its window ($cw x $ch) shows no $bar"
done
echo "keyboard_xvfb: the tree's keys opened three dashboards, Tab reached $expected views and charts, their menus opened from the keyboard, F6 left a view after its print preview, and the bars showed"

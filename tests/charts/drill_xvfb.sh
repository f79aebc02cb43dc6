#!/usr/bin/env bash
# A chart's drill state in the real program on the demo package: on "Equipe de vendas" a left click on
# empty space inside the pie of sales by salesperson must leave chart and base view as they are; a type
# command then refills the pie from its base view, which must still chart the salespeople, so the pie
# looks as it did before the click. Widgets are found by object name; the pie's picture is compared on
# the virtual screen.
# Usage: drill_xvfb.sh <Lumetra program>
set -euo pipefail

program=$1
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin drill_xvfb sqlite3 python3

start_demo "$program"

click_on item tvwBarraLateral "Equipe de vendas"
chart=$(where widget frmPainel/crtGrafico) || exit 1
read -r cx cy cw ch <<<"$chart"
# The pointer away from the chart, so that no slice is drawn highlighted.
rest() { point_at item tvwBarraLateral "Equipe de vendas"; settle; }
rest
before=$(region_digest "$chart")

# Empty space: the chart's top left corner, outside the plot and the legend.
xdotool mousemove $((cx + 4)) $((cy + 4))
settle
xdotool click 1
settle
rest
[ "$(region_digest "$chart")" = "$before" ] || fail "a click on empty space changed the chart"

# The pie again as a pie: the type command refills the chart from its base view. The right click goes to
# the part of the chart in sight, above the dashboard's bar when the dashboard reaches past the window.
bottom=$((cy + ch))
if shows widget frmPainel/HScroll1; then
  read -r _ by _ _ <<<"$(where widget frmPainel/HScroll1)"
  [ "$by" -lt "$bottom" ] && bottom=$by
fi
for _ in 1 2 3; do
  xdotool mousemove $((cx + cw / 3)) $(((cy + bottom) / 2))
  settle
  xdotool click 3
  settle
  shows action mnuTipo && break
done
click_on action mnuTipo
click_on action mnuPizza
rest
[ "$(region_digest "$chart")" = "$before" ] \
  || fail "after the click on empty space a refill charts something else than the salespeople"
echo "drill_xvfb: a click on empty space left the pie and its base view as they were"

#!/usr/bin/env bash
# Cube builds in the real program on a virtual display, cancelled. The designer builds a source whose statement
# computes for minutes before its first row, and one whose rows stream for minutes. In every phase of each build
# the window's event loop turns at least every 200 ms (measured inside the program through the test hook's "gap");
# a Cancel clicked 300 ms into the build, before its first row, stops it, one clicked while rows come too, each
# within two seconds. A cancelled build writes no cube file: the first source, never built, stays without one; the
# second, rebuilt after a complete build, keeps the file and the stamp of that build, and the message says which.
# Everything clicked is found by object name (tests/common/xvfb.sh).
# Usage: build_cancel_xvfb.sh <Lumetra program>
set -euo pipefail

program=$1
source "$(dirname "$0")/../common/xvfb.sh"
source "$(dirname "$0")/designer_steps.sh"
xvfb_begin build_cancel_xvfb sqlite3 python3

program_folder "$program"
sqlite3 -bail "$work/vendas.db" "CREATE TABLE Vendas (Loja TEXT, Valor REAL);
  WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000)
  INSERT INTO Vendas SELECT 'Loja ' || (x % 7), x / 10.0 FROM c;"

start_xvfb 1280x1024
open_designer

ms() { echo $(($(date +%s%N) / 1000000)); }

# Types a statement into the editor of the statement tab, in place of the one there, and goes back to the first tab.
set_statement() {
  xdotool key ctrl+Tab
  settle
  click_on widget frmFonteDados/txtInstrucaoSQL
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  settle
  xdotool key ctrl+shift+Tab
  settle
}

# A new source: its name and connection text, the fields Loja (rows) and Valor (values) dragged from the listing
# of a quick statement, then the statement the build runs typed in its place.
new_source() {
  local name=$1 statement=$2
  click_on widget frmFonteDados/txtNome
  xdotool type --delay 10 "$name"
  click_on widget frmFonteDados/txtTextoConexao
  xdotool type --delay 10 "Provider=QSQLITE;Data Source=$work/vendas.db"
  settle
  set_statement "SELECT Loja, Valor FROM Vendas"
  xdotool key ctrl+Tab ctrl+Tab
  settle
  where item lstDimensoes Loja >/dev/null || exit 1
  drag_item lstDimensoes Loja lstLinhas
  drag_item lstMedidas Valor lstDados
  xdotool key ctrl+shift+Tab ctrl+shift+Tab
  settle
  set_statement "$statement"
}

# Saves the source, clicks Cancel the given milliseconds into the build and waits for the message. Cancel has one
# place beside Save, shown while Save tests the statement and again while the build runs: a click that came while
# the test ran would cancel the test and with it the Save, so the click waits for the build's progress text (a
# loaded machine may take longer than the wait to test the statement). Leaves the longest time the event loop stood
# still while Cancel was shown (the test and the build) in $longest, the message in $message, and the time from the
# click to the message in $stopped_after (milliseconds).
build_and_cancel() {
  local wait_ms=$1 cancel clicked saved progress
  cancel=$(where place frmFonteDados/cmdCancelar) || exit 1
  point_at widget frmFonteDados/cmdSalvar
  settle
  probe gap frmFonteDados/cmdCancelar >/dev/null
  xdotool click 1
  saved=$(ms)
  progress=none
  until [[ "$progress" == "Processando..."* || "$progress" == "Aguardando o primeiro registro"* ]]; do
    [ $(($(ms) - saved)) -lt 20000 ] || fail "the build did not begin after Save: \"$progress\""
    progress=$(probe text frmFonteDados/lblAtualizacao)
  done
  sleep "$(awk "BEGIN { print $wait_ms / 1000 }")"
  # shellcheck disable=SC2046 # two numbers
  xdotool mousemove $(middle "$cancel") click 1
  clicked=$(ms)
  message=none
  while [ "$message" = none ]; do
    message=$(probe text qt_msgbox_label)
    [ $(($(ms) - clicked)) -lt 20000 ] || fail "the build did not stop after Cancel"
  done
  stopped_after=$(($(ms) - clicked))
  longest=$(probe gap frmFonteDados/cmdCancelar)
  xdotool key Return
  settle
}

repository=$home/Temp/Repository.dat
stamp() { sqlite3 "$repository" "SELECT Atualizacao FROM Fonte_Dados WHERE Nome = 'Lenta' AND ID_Fonte_Dados <> 1"; }
lenta() { sqlite3 "$repository" "SELECT ID_Fonte_Dados FROM Fonte_Dados WHERE Nome = 'Lenta' AND ID_Fonte_Dados <> 1"; }

# Before its first row: a count over a billion rows of a cross join.
new_source Lenta "SELECT Loja, Valor FROM Vendas WHERE (SELECT count(*) FROM Vendas a, Vendas b, Vendas c) > 0"
build_and_cancel 300
echo "build_cancel_xvfb: before the first row: Cancel 300 ms into the build, stopped $stopped_after ms later, longest gap $longest ms"
[ "$stopped_after" -le 2000 ] || fail "the build stopped $stopped_after ms after Cancel"
[ "$longest" -le 200 ] || fail "the window's event loop stood still for $longest ms during the build"
[[ "$message" == "O processamento foi cancelado."*"Nenhum cubo foi gravado"* ]] || fail "the message is \"$message\""
[[ "$(stamp)" == 1899* ]] || fail "the cancelled source was stamped: $(stamp)"
[ ! -e "$home/Temp/$(lenta).cub" ] || fail "the cancelled build wrote Temp/$(lenta).cub"

# A complete build of the same source, which stays selected after Save.
[ "$(probe text frmFonteDados/txtNome)" = Lenta ] || fail "the saved source Lenta did not stay selected"
# Out of the list, whose keys the tabs' keys would not reach.
click_on widget frmFonteDados/txtDescricao
set_statement "SELECT Loja, Valor FROM Vendas"
click_on widget frmFonteDados/cmdSalvar
message=none
for _ in $(seq 1 200); do
  message=$(probe text qt_msgbox_label)
  [ "$message" = none ] || break
  sleep 0.1
done
[[ "$message" == "As informações foram salvas"* ]] || fail "the complete build says \"$message\""
xdotool key Return
settle
complete=$(md5sum <"$home/Temp/$(lenta).cub")
built=$(stamp)
[[ "$built" != 1899* ]] || fail "the complete build was not stamped"

# While rows come: a cross join whose every row sums a column of the table, so that rows come steadily for minutes.
click_on widget frmFonteDados/txtDescricao
set_statement "SELECT a.Loja, (SELECT sum(Valor) FROM Vendas WHERE Valor >= b.Valor) AS Valor FROM Vendas a, Vendas b"
build_and_cancel 1500
echo "build_cancel_xvfb: while rows come: Cancel 1500 ms into the build, stopped $stopped_after ms later, longest gap $longest ms"
[ "$stopped_after" -le 2000 ] || fail "the build stopped $stopped_after ms after Cancel"
[ "$longest" -le 200 ] || fail "the window's event loop stood still for $longest ms during the build"
[[ "$message" == "O processamento foi cancelado."*"O cubo anterior da fonte foi mantido"* ]] || fail "the message is \"$message\""
[ "$(stamp)" = "$built" ] || fail "the cancelled rebuild changed the stamp from $built to $(stamp)"
[ "$(md5sum <"$home/Temp/$(lenta).cub")" = "$complete" ] || fail "the cancelled rebuild changed Temp/$(lenta).cub"
echo "build_cancel_xvfb: both builds stopped at Cancel, the window answering throughout; the complete cube and its stamp stayed"

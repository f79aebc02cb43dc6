#!/usr/bin/env bash
# The data-source designer in the real program on a virtual display: the start page's New tile
# creates a package and opens the designer; the script types a name and a SQLite connection
# text, lists the source's tables, double-clicks one for its SELECT, drags a dimension onto the
# rows and a measure onto the values, saves, and reads the working copy's repository with sqlite3
# and looks for the cube file the save built. Everything clicked is found by object name through
# the program's test hook (tests/common/xvfb.sh).
# Usage: designer_xvfb.sh <Lumetra program>
set -euo pipefail

program=$1
source "$(dirname "$0")/../common/xvfb.sh"
source "$(dirname "$0")/designer_steps.sh"
xvfb_begin designer_xvfb sqlite3 python3

program_folder "$program"
sqlite3 -bail "$work/vendas.db" "CREATE TABLE Vendas (Loja TEXT, Valor REAL);
  INSERT INTO Vendas VALUES ('Centro', 10.5), ('Norte', 20);"

start_xvfb 1280x1024
open_designer

# First tab: the name and the connection text.
click_on widget frmFonteDados/txtNome
xdotool type --delay 20 "Vendas"
click_on widget frmFonteDados/txtTextoConexao
xdotool type --delay 20 "Provider=QSQLITE;Data Source=$work/vendas.db"
settle
# Second tab: list the tables and double-click the only one; the third tab then lists the SELECT's
# fields. On a loaded machine the display server can fall so far behind that the two clicks arrive
# further apart than a double-click, so the script goes back and tries again while the fields are
# missing (coming back to the second tab empties its list of tables).
xdotool key ctrl+Tab
settle
fields=""
for _ in 1 2 3 4 5; do
  click_on widget frmFonteDados/lblCarregarLista
  point_at item lstTabelas Vendas
  settle
  xdotool click --repeat 2 --delay 80 1
  settle
  xdotool key ctrl+Tab
  settle
  shows item lstDimensoes Loja && { fields=yes; break; }
  xdotool key ctrl+shift+Tab
  settle
done
[ -n "$fields" ] || fail "the table's double-click never gave a SELECT whose fields the third tab lists"
# Third tab: Loja onto the rows, Valor onto the values.
drag_item lstDimensoes Loja lstLinhas
drag_item lstMedidas Valor lstDados
click_on widget frmFonteDados/cmdSalvar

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

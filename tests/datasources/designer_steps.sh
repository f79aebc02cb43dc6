# Sourced after tests/common/xvfb.sh by the scripts that drive the data-source designer.

# Starts the program on the display, waits for its main window and opens the designer through the start page's
# New tile, which creates the package. Clicked until the designer is there, since the page may still be on its way.
open_designer() {
  LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  main_window
  local _
  for _ in $(seq 1 20); do
    click_on widget shpNovo
    shows widget frmFonteDados && return 0
    sleep 1
  done
  fail "the designer did not open"
}

# Drags an item of one list onto another list: drag_item LIST TEXT ONTO_LIST.
drag_item() {
  local from onto
  from=$(where item "$1" "$2") || exit 1
  onto=$(where widget "$3") || exit 1
  # shellcheck disable=SC2046 # two numbers each
  drag_screen $(middle "$from") $(middle "$onto")
}

# Sourced by the scripts that drive the real program under Xvfb. After sourcing, a script calls
# xvfb_begin with its name and the tools it needs; that makes $work (removed at exit, together
# with the program and the display), and defines fail. program_folder makes $home a copy of the
# program folder that the build installed; start_xvfb starts a display of its own.
#
# Scripts find what they click by object name through the program's test hook (src/app/WidgetProbe.h),
# which the program opens because xvfb_begin exports LUMETRA_TEST_PROBE: `where widget txtNome`,
# `where action mnuModoEdicao`, `where item tvwBarraLateral "Painel"`, `where window "Painel"` (a
# dashboard by its name) and `probe focus cubCubo` (the view that has the keyboard focus) print
# "x y width height" on the screen; click_on and the others act on the middle of what they find.
#
# The scripts run once more with large fonts (QT_FONT_DPI=144 with Qt's own scaling off, as Windows'
# "large fonts" did: texts one and a half times as large, and 10 twips a pixel instead of 15), so that
# nothing they do depends on where a font puts things.

xvfb_begin() {
  xvfb_name=$1
  shift
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "$xvfb_name: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  work=$(mktemp -d "/tmp/lumetra-$xvfb_name.XXXXXX")
  xvfb_pid=""
  program_pid=""
  watchdog_pid=""
  trap xvfb_cleanup EXIT
  export LUMETRA_TEST_PROBE=$work/probe.socket
  # A script still running at its deadline fails with the program's log (ctest's own limit kills it
  # without one): the watchdog signals, and the trap runs once the command in progress returns.
  if [ -n "${LUMETRA_XVFB_DEADLINE:-}" ]; then
    trap 'fail "still running after $LUMETRA_XVFB_DEADLINE s"' USR1
    # Its own output goes nowhere, so a waiting sleep holds no pipe of the test runner open.
    (
      trap 'kill "$nap" 2>/dev/null; exit 0' TERM
      sleep "$LUMETRA_XVFB_DEADLINE" &
      nap=$!
      wait "$nap" && kill -USR1 $$
    ) >/dev/null 2>&1 &
    watchdog_pid=$!
  fi
}

stop_program() {
  if [ -n "$program_pid" ]; then kill -TERM "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  program_pid=""
}

xvfb_cleanup() {
  local status=$?
  if [ -n "$watchdog_pid" ]; then kill "$watchdog_pid" 2>/dev/null || true; fi
  stop_program
  if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  exit "$status"
}

fail() {
  echo "$xvfb_name: $*" >&2
  [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
  exit 1
}

# program_folder PROGRAM: a program folder of its own in $home, copied from the one the build installed
# around PROGRAM (cmake/ProgramFolder.cmake) as the test main copies it: every file and folder with its
# mode but the program's binaries (files with an execute bit), which run from where they are.
program_folder() {
  local installed entry
  installed=$(dirname "$1")
  home=$work/home
  mkdir -p "$home"
  while IFS= read -r -d '' entry; do
    if [ -d "$installed/$entry" ]; then
      install -d -m "$(stat -c %a "$installed/$entry")" "$home/$entry"
    else
      cp -p "$installed/$entry" "$home/$entry"
    fi
  done < <(cd "$installed" && find . -mindepth 1 \( -type d -o -type f ! -perm /111 \) -print0)
}

# make_package FILE SQL: a package at FILE whose repository is $home's template with SQL run on it, zipped
# with the package password of $home's secrets, which it leaves in $password (program_folder first; needs
# sqlite3 and 7z).
make_package() {
  local file=$1 rows=$2 folder
  folder=$(mktemp -d "$work/package.XXXXXX")
  cp "$home/Repository.dat" "$folder/Repository.dat"
  sqlite3 -bail "$folder/Repository.dat" "$rows"
  password=$(sed -n 's/^SenhaPacote=//p' "$home/Lumetra.secrets")
  (cd "$folder" && 7z a -tzip -mem=AES256 -p"$password" "$file" Repository.dat >/dev/null) \
    || fail "the fixture package could not be made"
}

# A display of its own (WIDTHxHEIGHT at 96 dpi); Xvfb writes its number once it accepts clients.
# Its screen is also the file $screen, so the script can see where things are drawn. -noreset: by
# default the server resets when its last client leaves, and a program started again right after
# the first one closed can meet the reset and fail to connect.
start_xvfb() {
  mkdir -p "$work/fb"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -dpi 96 -nolisten tcp -noreset -fbdir "$work/fb" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(head -n 1 "$work/display")
  screen=$work/fb/Xvfb_screen0
}

# find_window prints the id of the first window whose title matches a pattern, waiting at most the
# given seconds; xdotool's own --sync dies on an X error when a window it walks goes away meanwhile
# (a splash or a menu closing), so each search is a fresh try.
find_window() {
  local pattern=$1 seconds=$2 extra=${3:-} id
  for _ in $(seq 1 $((seconds * 4))); do
    # shellcheck disable=SC2086
    id=$(xdotool search $extra --name "$pattern" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then return 1; fi
    sleep 0.25
  done
  return 1
}
main_window() { find_window '^Lumetra Dorodado Zarodoriruzo$' 120 >/dev/null || fail "the main window did not appear"; }

# settle waits (at most 30 s) until the program has used at most one clock tick of processor time
# in 0.3 s and its main thread is not waiting for a processor, so the next input reaches a window
# that has handled the previous one: on a busy machine the sanitizer build lags far behind any
# fixed pause, and a starved program uses little time without being done.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat" 2>/dev/null || echo 0; }
runnable() { [ "$(awk '{ print $3 }' "/proc/$program_pid/stat" 2>/dev/null)" = R ]; }
settle() {
  local before after
  before=$(cpu_ticks)
  for _ in $(seq 1 100); do
    sleep 0.3
    after=$(cpu_ticks)
    [ $((after - before)) -le 1 ] && ! runnable && return 0
    before=$after
  done
}

# probe KIND ARGS...: asks the program's test hook once; prints "x y width height", or "none". Debian's own
# interpreter starts at once, where a version manager's wrapper of python3 may take seconds.
probe_python=$(command -v /usr/bin/python3 || command -v python3)
probe() {
  "$probe_python" - "$LUMETRA_TEST_PROBE" "$@" <<'EOF' 2>/dev/null || echo none
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
s.connect(sys.argv[1])
s.sendall((' '.join(sys.argv[2:]) + '\n').encode('utf-8'))
answer = b''
while not answer.endswith(b'\n'):
    chunk = s.recv(256)
    if not chunk:
        break
    answer += chunk
print(answer.decode('utf-8').strip() or 'none')
EOF
}

# where KIND ARGS...: waits (at most 60 s) until the thing is on the screen and prints "x y width height";
# when it never shows, it says so and fails: call it as at=$(where ...) || exit 1.
where() {
  local found
  for _ in $(seq 1 240); do
    found=$(probe "$@")
    [ "$found" != none ] && { echo "$found"; return 0; }
    if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then break; fi
    sleep 0.25
  done
  fail "not on the screen: $*"
}

# shows KIND ARGS...: true when the thing is on the screen now.
shows() { [ "$(probe "$@")" != none ]; }

# point_at KIND ARGS...: the pointer to the middle of the thing.
point_at() {
  local at x y w h
  at=$(where "$@") || exit 1
  read -r x y w h <<<"$at"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
}

# click_on KIND ARGS...: a left click in the middle of the thing, on a program that has handled what came before.
click_on() {
  point_at "$@"
  settle
  xdotool click 1
  settle
}

# middle "x y width height": prints "x y" of its middle.
middle() {
  local x y w h
  read -r x y w h <<<"$1"
  echo "$((x + w / 2)) $((y + h / 2))"
}

# drag_screen X1 Y1 X2 Y2: drags with the left button in small steps, so that the program sees the
# pointer travel; the program settles after the press and after each step, so that the drag has begun
# before the button is let go.
drag_screen() {
  xdotool mousemove "$1" "$2"
  settle
  xdotool mousedown 1
  settle
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.08
    settle
  done
  xdotool mouseup 1
  settle
}

# start_demo PROGRAM: the program folder with the Chinook file and the demo package as installed, a
# display of 1280 x 800, and the program started on the package, up to its main window.
start_demo() {
  local program=$1
  program_folder "$program"
  start_xvfb 1280x800
  LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" "$home/Repository/Demo.lum" >"$work/program.log" 2>&1 &
  program_pid=$!
  main_window
}

# region_digest "x y width height": a digest of those pixels of the screen as they are now, so that a
# script can tell whether a widget's picture changed.
region_digest() {
  python3 - "$screen" $1 <<'PYEOF'
import hashlib, struct, sys
data = open(sys.argv[1], 'rb').read()
header = struct.unpack('>25I', data[:100])
start = header[0] + header[19] * 12
width, height, line = header[4], header[5], header[12]
x, y, w, h = (int(v) for v in sys.argv[2:6])
digest = hashlib.sha1()
for row in range(max(0, y), min(height, y + h)):
    digest.update(data[start + row * line + 4 * max(0, x):start + row * line + 4 * min(width, x + w)])
print(digest.hexdigest())
PYEOF
}

# Sourced by the scripts that drive the real program under Xvfb. After sourcing, a script calls
# xvfb_begin with its name and the tools it needs; that makes $work (removed at exit, together
# with the program and the display), and defines fail. program_folder lays out $home as
# scripts/build.sh lays out the program folder; start_xvfb starts a display of its own.

xvfb_begin() {
  xvfb_name=$1
  shift
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "$xvfb_name: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  work=$(mktemp -d "/tmp/lumetra-$xvfb_name.XXXXXX")
  xvfb_pid=""
  program_pid=""
  trap xvfb_cleanup EXIT
}

stop_program() {
  if [ -n "$program_pid" ]; then kill -TERM "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  program_pid=""
}

xvfb_cleanup() {
  local status=$?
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

# A program folder of its own in $home: settings, secrets, skins and the repository template.
program_folder() {
  local source_dir=$1
  home=$work/home
  mkdir -p "$home/Skins"
  install -m 0644 "$source_dir/resources/Lumetra.ini" "$home/Lumetra.ini"
  install -m 0600 "$source_dir/resources/Lumetra.secrets" "$home/Lumetra.secrets"
  install -m 0644 "$source_dir"/resources/skins/*.qss "$home/Skins/"
  sqlite3 -bail "$home/Repository.dat" < "$source_dir/resources/repository.sql" >/dev/null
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

# Prints the colour of one screen pixel as rrggbb.
pixel() {
  python3 - "$screen" "$1" "$2" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header = struct.unpack('>25I', data[:100])
at = header[0] + header[19] * 12 + int(sys.argv[3]) * header[12] + 4 * int(sys.argv[2])
print('%02x%02x%02x' % (data[at + 2], data[at + 1], data[at]))
EOF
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
# in 0.3 s, so the next input reaches a window that has handled the previous one: on a busy
# machine the sanitizer build lags far behind any fixed pause.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat" 2>/dev/null || echo 0; }
settle() {
  local before after
  before=$(cpu_ticks)
  for _ in $(seq 1 100); do
    sleep 0.3
    after=$(cpu_ticks)
    [ $((after - before)) -le 1 ] && return 0
    before=$after
  done
}

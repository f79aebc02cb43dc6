# Sourced by the scripts that drive the real program under Xvfb, after they set program_pid.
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

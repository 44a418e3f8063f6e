# Sourced by the desktop sessions: starts openbox on $DISPLAY and returns once it manages
# the screen, so that nothing the session starts next races its first connections. It is
# started again should it not come up (it has failed now and then to open a display that
# answered). Usage: start_window_manager LOG_FILE; sets wm to its process id.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
start_window_manager() {
  local log=$1 attempt
  for attempt in 1 2 3; do
    openbox >>"$log" 2>&1 &
    wm=$!
    for _ in $(seq 300); do
      wm_up && return 0
      kill -0 $wm 2>/dev/null || break
      sleep 0.1
    done
    wm_up && return 0
    echo "note: the window manager did not start (attempt $attempt, display $DISPLAY):" \
      "$(tail -n 1 "$log")"
    xprop -root >/dev/null 2>&1 || echo "note: the display does not answer either"
    kill $wm 2>/dev/null
  done
  echo "FAIL: the window manager did not start"
  return 1
}

#!/usr/bin/env bash
# Runs test_screen_fit on real display servers: natively on Wayland under weston (headless,
# one 1024x600 output, its own runtime folder and socket), where the app itself also shows
# its first frame under the desktop entry's app id, and on twice that output at Qt's scale 2
# (the fit only); then on X11 under Xvfb with a window manager at scale 2 on 1920x1080.
# Exit 77: weston, Qt's Wayland plugin or Xvfb is missing (skipped).
# Usage: screen_session.sh TEST_BINARY APP_BINARY
set -uo pipefail
test=$1
app=$2
here=$(cd "$(dirname "$0")" && pwd)

command -v weston >/dev/null || { echo "SKIP: weston is missing (scripts/setup.sh installs it)"; exit 77; }
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is missing (scripts/setup.sh installs it)"; exit 77; }
command -v openbox >/dev/null || { echo "SKIP: openbox is missing (scripts/setup.sh installs it)"; exit 77; }
plugin=$(ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so 2>/dev/null | head -n 1)
[ -n "$plugin" ] || { echo "SKIP: Qt's Wayland plugin is missing (qt6-wayland)"; exit 77; }

work=$(mktemp -d)
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_LOGGING_RULES QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
status=0

echo "== Wayland: weston, headless, 1024x600"
socket=kvn-screen-fit
weston --backend=headless-backend.so --width=1024 --height=600 --socket="$socket" \
  --idle-time=0 --no-config --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 600); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
  echo "weston did not start"; cat "$work/weston.log"; exit 1
fi
env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$test" || {
  status=1
  echo "-- weston's log"
  tail -20 "$work/weston.log"
}
# The app itself: its window's app id is the desktop entry's name (the protocol log shows
# it), and it draws its first frame natively.
if ! env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 \
    KVN_BENCH_FIRST_PAINT=1 timeout 120 "$app" >"$work/app.out" 2>"$work/app.err"; then
  status=1; echo "FAIL: the app did not show its first frame on Wayland"; tail -5 "$work/app.err"
elif ! grep -q 'set_app_id("app.korvane.Setup")' "$work/app.err"; then
  status=1; echo "FAIL: the app id is not app.korvane.Setup:"; grep set_app_id "$work/app.err"
else
  echo "PASS: the app on Wayland, app id app.korvane.Setup"
fi
kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; weston_pid=

# Large text on Wayland: Qt's own scale 2 on an output of twice 1024x600.
echo "== Wayland: weston, headless, 2048x1200, QT_SCALE_FACTOR=2"
weston --backend=headless-backend.so --width=2048 --height=1200 --socket="$socket-2" \
  --idle-time=0 --no-config --log="$work/weston2.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 600); do [ -S "$XDG_RUNTIME_DIR/$socket-2" ] && break; sleep 0.1; done
if [ ! -S "$XDG_RUNTIME_DIR/$socket-2" ]; then
  echo "weston did not start"; cat "$work/weston2.log"; exit 1
fi
env -u DISPLAY WAYLAND_DISPLAY="$socket-2" QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR=2 "$test" \
    windowFitsTheScreen runningBuildControlsAreInView || {
  status=1
  echo "-- weston's log"
  tail -20 "$work/weston2.log"
}
kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; weston_pid=

echo "== X11: Xvfb 1920x1080 with a window manager, scale 2"
timeout 280 "$here/../../scripts/with-xvfb.sh" -screen 0 1920x1080x24 -- bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager is there once it owns the screen.
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$0"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc' "$test" || status=1
exit $status

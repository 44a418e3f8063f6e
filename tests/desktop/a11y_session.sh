#!/usr/bin/env bash
# Runs the built app as a user meets it: on a private virtual display with a window
# manager, a session bus and the accessibility bus, driven by the keyboard and read through
# its accessibility tree from outside (a11y_probe.py). Exit 77: a tool is missing (skipped).
# Usage: a11y_session.sh APP_BINARY
set -uo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # the system's, with pyatspi

for tool in Xvfb openbox dbus-run-session xdotool xprop /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 KVN_KIT_STAGE_SECONDS=0.1
export KVN_SETUP_DRY_RUN=1 A11Y_HERE="$here" A11Y_APP="$app" A11Y_PROBE="$here/a11y_probe.py" A11Y_PYTHON="$python"
unset QT_LOGGING_RULES

# One session on a display of its own: the window manager, the accessibility bus, then the
# app once per scene.
timeout 170 "$here/../../scripts/with-xvfb.sh" -- dbus-run-session -- bash -c '
  source "$A11Y_HERE/window_manager.sh"
  start_window_manager "$XDG_RUNTIME_DIR/window-manager.out" || exit 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  bus=$!
  status=0
  for scene in welcome:0 options:3; do
    KVN_SETUP_PAGE=${scene#*:} "$A11Y_APP" >"$XDG_RUNTIME_DIR/app.log" 2>&1 &
    pid=$!
    echo "== ${scene%:*}"
    "$A11Y_PYTHON" "$A11Y_PROBE" "${scene%:*}" || { status=1; tail -20 "$XDG_RUNTIME_DIR/app.log"; }
    # Interrupted, the app quits; it is killed only if it has not within 20 s.
    kill -INT $pid 2>/dev/null
    for _ in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null
    [ $status = 0 ] || break
  done
  kill $wm $bus 2>/dev/null
  exit $status' 2> >(grep -v "Failed to set fd limit" >&2)

#!/bin/sh
# One run of the real app on a virtual display, on a private session bus beside stand-in
# desktop services: it checks what the app sent them (the awake hold taken and released,
# the launcher progress, the notification of the end while the window is in the
# background). Skips (77) when a tool it needs is missing.
# Usage: e2e_comforts.sh APP FIXTURES_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session Xvfb xdotool xterm; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "skipped: no python3-dbus/gi"; exit 77; }
exec dbus-run-session -- "$here/run_with_stand_ins.sh" \
  "$here/../../scripts/with-xvfb.sh" -- /usr/bin/python3 "$here/e2e_comforts.py" "$@"

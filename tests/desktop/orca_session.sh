#!/usr/bin/env bash
# Runs the built app with a real screen reader listening: on a private virtual display with
# a window manager, a session bus and the accessibility bus, the screen reader speaks
# through the speech server (its dummy module: no audio), and every utterance is logged
# (speech_log/). orca_walk.py drives the app by keyboard and checks what was said.
# Exit 77: a tool is missing (skipped).
# Usage: orca_session.sh APP_BINARY [SCENE...]   (A11Y_TRANSCRIPTS=DIR keeps the transcripts)
set -uo pipefail
app=$1
shift
# Opt-in for now: the screen reader itself stops speaking now and then on a loaded machine
# (a hung event handler), which would fail the suite for a reason outside the app.
if [ "${KVN_SCREEN_READER_TEST:-0}" != 1 ] && [ $# -eq 0 ]; then
  echo "SKIP: set KVN_SCREEN_READER_TEST=1 to run the screen reader session"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # the system's, with pyatspi and the speech client

for tool in Xvfb openbox dbus-run-session xdotool xprop /usr/libexec/at-spi-bus-launcher \
  orca speech-dispatcher; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
"$python" -c 'import pyatspi, speechd' 2>/dev/null || { echo "SKIP: python3-pyatspi or python3-speechd is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/speech-dispatcher" && chmod 700 "$XDG_RUNTIME_DIR"
# The speech server of this session only: the dummy module through libao, which needs no
# sound device (the default output, a sound server, would fail and leave no speech); it
# leaves shortly after its last client.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "libao"
Timeout 5
CONF
cp -r "$here/stand_in_kit" "$work/kit"
export A11Y_KIT="$work/kit" A11Y_APP="$app" A11Y_WALK="$here/orca_walk.py" A11Y_PYTHON="$python"
export SPEECH_LOG="$work/speech.log" A11Y_SPEECH_LOG_DIR="$here/speech_log"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_LOGGING_RULES KVN_SETUP_DRY_RUN KVN_SETUP_PAGE KVN_SETUP_AUTOSTART

timeout 500 "$here/../../scripts/with-xvfb.sh" -- dbus-run-session -- bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The app starts once the window manager runs (it gives new windows the focus).
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  bus=$!
  # The speech server up and its module loaded before the reader starts: the reader waits
  # for every answer of the server, and a module still loading on a busy machine held it.
  timeout 90 spd-say --wait "ready" >/dev/null 2>&1 || echo "note: the speech server did not answer"
  PYTHONPATH="$A11Y_SPEECH_LOG_DIR" orca --replace ${A11Y_ORCA_DEBUG:+--debug-file=$A11Y_ORCA_DEBUG} >"$HOME/orca.log" 2>&1 &
  reader=$!
  "$A11Y_PYTHON" "$A11Y_WALK" "$@"
  status=$?
  [ $status = 0 ] || { echo "---- screen reader output:"; tail -20 "$HOME/orca.log"; }
  kill $reader 2>/dev/null
  for _ in $(seq 100); do kill -0 $reader 2>/dev/null || break; sleep 0.1; done
  kill -KILL $reader 2>/dev/null; wait $reader 2>/dev/null
  kill $wm $bus 2>/dev/null
  exit $status' orca-session "$@" 2> >(grep -v "Failed to set fd limit\|ca.desrt.dconf" >&2)

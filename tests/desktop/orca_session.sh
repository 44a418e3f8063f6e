#!/usr/bin/env bash
# Runs the built app with a real screen reader listening: on a private virtual display with
# a window manager, a session bus and the accessibility bus, the screen reader speaks
# through a speech server of this session (its dummy module: no audio), and every utterance
# is logged (speech_log/). orca_walk.py starts the reader, drives the app by keyboard and
# checks what was said.
# Exit 77: a tool is missing (skipped).
# Usage: orca_session.sh APP_BINARY [SCENE...]
#   A11Y_TRANSCRIPTS=DIR keeps each scene's transcript; A11Y_LOGS=DIR keeps the logs of a
#   failed run there (the speech, the reader's debug output and stacks, the speech server's
#   and the app's), A11Y_KEEP_ALL=1 those of every run.
set -uo pipefail
app=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # the system's, with pyatspi and the speech client

for tool in Xvfb openbox dbus-run-session xdotool xprop /usr/libexec/at-spi-bus-launcher \
  orca speech-dispatcher spd-say; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
"$python" -c 'import pyatspi, speechd' 2>/dev/null || { echo "SKIP: python3-pyatspi or python3-speechd is missing"; exit 77; }

work=$(mktemp -d)
status=1
finish() {
  if [ -n "${A11Y_LOGS:-}" ] && { [ "$status" != 0 ] || [ "${A11Y_KEEP_ALL:-0}" = 1 ]; }; then
    kept="$A11Y_LOGS/$(date +%Y%m%d-%H%M%S)-$$"
    mkdir -p "$kept" && cp -r "$work"/. "$kept"/ 2>/dev/null
    echo "logs kept in $kept"
  fi
  rm -rf "$work"
}
trap finish EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/speech-dispatcher" && chmod 700 "$XDG_RUNTIME_DIR"
# The speech server of this session only, started below and ended with it: the dummy module
# through libao, which needs no sound device (the default output, a sound server, would
# fail and leave no speech). No client starts one of its own (a second server, racing the
# first for the socket), and it stays while the reader is replaced.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "libao"
DisableAutoSpawn
CONF
cp -r "$here/stand_in_kit" "$work/kit"
export A11Y_KIT="$work/kit" A11Y_APP="$app" A11Y_WALK="$here/orca_walk.py" A11Y_PYTHON="$python"
export A11Y_HERE="$here" A11Y_WORK="$work" SPEECH_LOG="$work/speech.log" A11Y_SPEECH_LOG_DIR="$here/speech_log"
export SPEECH_LOG_STACKS="$work/reader-stacks.txt"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_LOGGING_RULES KVN_SETUP_DRY_RUN KVN_SETUP_PAGE KVN_SETUP_AUTOSTART

timeout 540 "$here/../../scripts/with-xvfb.sh" -- dbus-run-session -- bash -c '
  # The app starts once the window manager runs (it gives new windows the focus).
  source "$A11Y_HERE/window_manager.sh"
  start_window_manager "$A11Y_WORK/window-manager.out" || exit 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  bus=$!
  speech-dispatcher --run-single --timeout 0 --log-level 3 --log-dir "$A11Y_WORK/speech-server" \
    >"$A11Y_WORK/speech-server.out" 2>&1 &
  speech=$!
  # The server up and its module loaded before the reader starts: the reader waits for
  # every answer of the server, and a module still loading on a busy machine held it.
  for _ in $(seq 900); do
    [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && break
    kill -0 $speech 2>/dev/null || break
    sleep 0.1
  done
  timeout 90 spd-say --wait "ready" >/dev/null 2>&1 || echo "note: the speech server did not answer"
  "$A11Y_PYTHON" "$A11Y_WALK" "$@"
  status=$?
  kill $speech $wm $bus 2>/dev/null
  wait $speech 2>/dev/null
  exit $status' orca-session "$@" 2> >(grep -v "Failed to set fd limit\|ca.desrt.dconf" >&2)
status=$?
exit $status

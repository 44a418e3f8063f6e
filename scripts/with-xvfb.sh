#!/bin/sh
# Runs a command on a private virtual display whose number the X server picks itself
# (-displayfd): a number chosen here could be taken meanwhile by another test's server, and
# the command would then talk to a display that goes away under it. The command starts once
# the server accepts connections; the server ends with the command.
# Usage: with-xvfb.sh [-screen 0 WxHxD] -- COMMAND [ARGS...]
set -eu
screen="-screen 0 1280x900x24"
if [ "${1:-}" = -screen ]; then screen="$1 $2 $3"; shift 3; fi
[ "${1:-}" = -- ] && shift
dir=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkfifo "$dir/display"
# shellcheck disable=SC2086  # the screen option is three words
Xvfb -displayfd 3 -nolisten tcp $screen 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
# The number comes once the server is ready; end of file if it gave up. Bounded, for a
# server that hangs.
n=$(timeout 120 head -n 1 "$dir/display" || true)
if [ -z "$n" ]; then
  echo "with-xvfb.sh: the virtual display did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
status=0
DISPLAY=":$n" "$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Sets up, builds and launches Korvane Setup with the reference kit. Builds only the app and
# its kit copy (the tests are built by scripts/test.sh).
# KVN_KIT_STAGE_SECONDS sets how long each of the kit's 13 stages takes (default: a short demo).
set -euo pipefail
cd "$(dirname "$0")/.."

# The window needs a display; say so before a long first build rather than after it.
if [ "$(uname -s)" != Darwin ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
  [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display: Korvane Setup's window needs a graphical session (DISPLAY or WAYLAND_DISPLAY is unset).
  - On a desktop, run this from a terminal inside the session.
  - Without one, run it on a virtual display:  xvfb-run -a scripts/run.sh
  - Or use the command line, which needs no display:
      KVN_BUILD_TARGETS=korvane-setup scripts/setup.sh build && build/bin/korvane-setup --cli --help
MSG
  exit 1
fi

KVN_BUILD_TARGETS="korvane-setup kit" scripts/setup.sh build
export KVN_KIT_STAGE_SECONDS=${KVN_KIT_STAGE_SECONDS:-3}
exec build/bin/korvane-setup "$@"

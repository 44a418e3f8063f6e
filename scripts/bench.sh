#!/usr/bin/env bash
# Builds Korvane Setup optimised (with debug info, for profiling) and runs the benchmarks:
# throughput against a file and xterm, responsiveness, start-up against a minimal Qt window,
# and peak memory after 1 and 10 million lines. Runs under its own virtual display.
# Usage: scripts/bench.sh [korvane-bench options: --reps N --lines N --big-lines N
#                          --startup-reps N --startup-only --startup-baseline BIN
#                          --no-xterm --screen-reader]
# --startup-baseline BIN: an earlier build's korvane-setup, timed alternately with this one.
# --screen-reader adds the app runs with a screen reader's client on the accessibility bus
# (needs at-spi2-core and python3-pyatspi), beside the plain ones.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KVN_BENCH_BUILD_DIR:-build-bench}

need=()
command -v xterm >/dev/null || need+=(xterm)
command -v Xvfb >/dev/null || need+=(xvfb)
if ((${#need[@]})) && command -v apt-get >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

GENERATOR=()
command -v ninja >/dev/null && GENERATOR=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j2 --target korvane-bench

# --screen-reader: a session bus with the accessibility bus on it, for the reader's client.
case " $* " in
  *" --screen-reader "*)
    exec scripts/with-xvfb.sh -screen 0 1280x1024x24 -- dbus-run-session -- sh -c '
      /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
      bus=$!
      "$0" "$@"
      status=$?
      kill $bus 2>/dev/null
      exit $status' "$BUILD_DIR/bin/korvane-bench" "$@" ;;
esac
exec scripts/with-xvfb.sh -screen 0 1280x1024x24 -- "$BUILD_DIR/bin/korvane-bench" "$@"

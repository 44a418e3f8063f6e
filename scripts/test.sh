#!/usr/bin/env bash
# Sets up, builds and runs every test, headless; then the whole suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer.
# KVN_TEST_QUICK=1 skips the two sanitizer stages (for local runs; CI runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export QT_QPA_PLATFORM=offscreen

# A private runtime folder (0700, as mktemp -d makes it) when the caller has none, as SSH
# sessions, containers and CI runners often give none. Without it, and with QT_LOGGING_RULES
# set (ctest sets it for the Qt programs), GCC 12's LeakSanitizer aborts programs of the
# AddressSanitizer stage at exit after every case has passed: its tracer crashes ("Tracer
# caught signal 11") on a bogus thread-local range from GCC 12's runtime.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvane-test-runtime.XXXXXX")
  chmod 0700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

scripts/setup.sh build
# The layout and the house style: includes point down the layers; code as clang-format has it.
scripts/check-includes.sh
scripts/check-format.sh
(cd build && ctest --output-on-failure -j2 --timeout 600)

if [ "${KVN_TEST_QUICK:-0}" = 1 ]; then
  echo "KVN_TEST_QUICK=1: sanitizer stages skipped"
  exit 0
fi

# The kit's own Python tests and the installed-app check run no code of ours under a
# sanitizer; the fuzz corpus replays do, and stay in. The desktop session tests (a real
# display and accessibility bus, timed by an outside driver) and the package check run in
# the normal stage only.
skip='^(kit_tool|installed_app|debian_package|desktop_access|desktop_screen_fit|desktop_screen_reader|outside_files|comforts_desktop_run)$'

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/setup.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKVN_SANITIZE=address,undefined
(
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  cd build-asan && ctest --output-on-failure -j2 --timeout 900 -E "$skip"
)

echo "== ThreadSanitizer"
# The build itself runs the icon renderer, instrumented like everything else; what it
# would report lies in the uninstrumented Qt it calls and is not under test here.
TSAN_OPTIONS=report_bugs=0:exitcode=0 \
  scripts/setup.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DKVN_SANITIZE=thread
(
  # The distribution's Qt is not instrumented: its own memory traffic (thread pool tasks,
  # buffers) would look racy, so only accesses from our instrumented code are checked.
  # die_after_fork=0: Qt's detached start forks from a process with threads, and the
  # sanitizer ended that child now and then before it could exec ("starting new threads
  # after multi-threaded fork is not supported"), failing a test that checks the launch.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=$root/tests/tsan.supp"
  cd build-tsan && ctest --output-on-failure -j2 --timeout 900 -E "$skip"
)

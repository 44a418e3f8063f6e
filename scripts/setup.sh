#!/usr/bin/env bash
# Installs what building and testing Korvane Setup needs, then configures and builds it.
# Safe to run again: it installs only what is missing and rebuilds incrementally.
# Usage: [KVN_BUILD_TARGETS="t1 t2"] scripts/setup.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  # The test command checks the code's format.
  clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  # The X11 window manager's window menu for the frameless window (on Qt's X connection).
  libxcb1-dev
  qt6-qpa-plugins
  # The window's catalogues are made at build time (lupdate, lrelease, their CMake support);
  # Qt's own strings (file chooser, standard buttons) come in the user's language from
  # Qt's translations.
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # A fresh machine may have no fonts at all; without one every label renders empty.
  fonts-dejavu-core fonts-noto-core
  # Screenshots under a virtual display, and the checks of the installed desktop files.
  xvfb xauth desktop-file-utils appstream
  # The packaging test checks the .deb with lintian.
  lintian
  # A real terminal for the test that install windows stay open until closed.
  xterm
  # The desktop session tests: a window manager, the session and accessibility buses, a
  # screen reader's view of the tree, and keys typed on the virtual display.
  openbox dbus dbus-daemon at-spi2-core python3-pyatspi xdotool
  # A real screen reader in the accessibility session test: Orca, speaking through the
  # speech server's dummy module over libao (no sound device), its utterances logged.
  orca speech-dispatcher speech-dispatcher-audio-plugins python3-speechd
  # (xprop: the session waits for the window manager before starting the app.)
  x11-utils
  # The desktop comforts' tests: stand-in notification, portal and logind services in Python.
  python3-dbus python3-gi
  # Qt's native Wayland support (the package depends on it), and a compositor and the X
  # tools for the test that maximises the window on a short Wayland output and at scale 2.
  qt6-wayland weston x11-utils
  # The shells whose completions the package installs, for their test.
  bash-completion zsh fish
)

install_debian() {
  local missing=()
  for p in "${DEBIAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    # sudo resets the environment, so the front end's setting goes on its command line.
    local as_root=(env DEBIAN_FRONTEND=noninteractive)
    if [ "$(id -u)" -ne 0 ]; then
      if ! command -v sudo >/dev/null; then
        echo "Installing packages needs root, and sudo is not installed." >&2
        echo "Run this script as root, or install sudo, or install the packages by hand as root:" >&2
        echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
      fi
      as_root=(sudo "${as_root[@]}")
    fi
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

install_macos() {
  command -v brew >/dev/null || { echo "Homebrew is needed: https://brew.sh" >&2; exit 1; }
  for f in qt cmake ninja python; do brew list --formula "$f" >/dev/null 2>&1 || brew install "$f"; done
  export CMAKE_PREFIX_PATH="$(brew --prefix qt)${CMAKE_PREFIX_PATH:+:$CMAKE_PREFIX_PATH}"
}

case "$(uname -s)" in
  Linux) command -v apt-get >/dev/null && install_debian ;;
  Darwin) install_macos ;;
esac

GENERATOR=()
command -v ninja >/dev/null && GENERATOR=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake -S . -B "$BUILD_DIR" "$@"
fi
# KVN_BUILD_TARGETS: only these targets (the run command builds just the app and its kit).
targets=()
for t in ${KVN_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j"$(nproc 2>/dev/null || echo 2)" ${targets[@]+"${targets[@]}"}

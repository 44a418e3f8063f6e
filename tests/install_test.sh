#!/usr/bin/env bash
# Installs into a temporary prefix, checks the desktop files (German from the catalogue,
# the metainfo's screenshots installed), starts the installed app headless on the Prerequisites
# page with a clean home folder, and waits until the installed kit's check has run.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'kill -TERM "${app:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

test -x "$prefix/bin/korvane-setup"
test -f "$prefix/share/korvane-setup/kit/tools/kvn_setup_cmd.py"
test -f "$prefix/share/applications/app.korvane.Setup.desktop"
test -f "$prefix/share/metainfo/app.korvane.Setup.metainfo.xml"
for size in 16 22 24 256; do
  test -f "$prefix/share/icons/hicolor/${size}x${size}/apps/app.korvane.Setup.png"
done
test -f "$prefix/share/bash-completion/completions/korvane-setup"
test -f "$prefix/share/zsh/vendor-completions/_korvane-setup"
test -f "$prefix/share/fish/vendor_completions.d/korvane-setup.fish"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/app.korvane.Setup.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/app.korvane.Setup.metainfo.xml" >/dev/null
fi

# The entry and the metainfo speak German from the window's catalogue, and each screenshot
# the metainfo names is installed.
entry=$prefix/share/applications/app.korvane.Setup.desktop
metainfo=$prefix/share/metainfo/app.korvane.Setup.metainfo.xml
for key in Name GenericName Comment Keywords; do
  grep -q "^$key\[de\]=." "$entry" || { echo "no German $key in the desktop entry" >&2; exit 1; }
done
grep -q '^Comment\[de\]=Korvane auf diesem Computer' "$entry"
for tag in summary p caption; do
  grep -q "<$tag xml:lang=\"de\">" "$metainfo" || { echo "no German <$tag> in the metainfo" >&2; exit 1; }
done
shots=$(sed -n 's|.*<image[^>]*>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")
test -n "$shots"
for shot in $shots; do
  test -s "$prefix/share/korvane-setup/screenshots/$shot" || { echo "$shot is not installed" >&2; exit 1; }
done

home=$work/home
mkdir -p "$home"
trace=$work/trace
(
  cd "$work"
  unset KVN_SETUP_KIT KVN_SETUP_AUTOSTART
  export HOME=$home XDG_CONFIG_HOME=$home/.config KVN_SETUP_PAGE=1 KVN_KIT_TRACE=$trace
  export QT_QPA_PLATFORM=offscreen
  exec "$prefix/bin/korvane-setup"
) >"$work/app.log" 2>&1 &
app=$!

expected="$prefix/share/korvane-setup/kit/tools/kvn_setup_cmd.py check"
for _ in $(seq 1 200); do
  if [ -f "$trace" ] && grep -qxF "$expected" "$trace"; then
    echo "the installed app ran: $expected"
    kill -TERM "$app"
    wait "$app" || true
    exit 0
  fi
  sleep 0.1
done
echo "the installed kit's check did not run; trace:" >&2
cat "$trace" >&2 2>/dev/null || true
cat "$work/app.log" >&2
exit 1

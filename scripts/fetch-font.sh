#!/bin/sh
# Fetch the display font (Baloo 2 Bold, SIL Open Font License) into the kit.
#
# The font is not committed; this puts it at kit/assets/launcher/Baloo2-Bold.ttf
# with its licence text beside it. The app runs without the font (it falls back
# to the system font), so every failure here is a warning and the exit status
# stays 0. Running it again when the font is present does nothing.
set -u

PKG="@expo-google-fonts/baloo-2@0.4.2"
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/kit/assets/launcher"
ttf="$dest/Baloo2-Bold.ttf"
ofl="$dest/Baloo2-OFL.txt"

if [ -s "$ttf" ]; then
    echo "fetch-font: $ttf is already there"
    exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
    echo "warning: fetch-font: npm not found; the app will use the system font" >&2
    exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kvn-font.XXXXXX") || {
    echo "warning: fetch-font: cannot make a temporary folder" >&2
    exit 0
}
trap 'rm -rf "$tmp"' EXIT INT TERM

if ! (cd "$tmp" && npm pack --silent "$PKG" >npm-pack.log 2>&1); then
    echo "warning: fetch-font: npm pack $PKG failed; the app will use the system font" >&2
    sed 's/^/  /' "$tmp/npm-pack.log" >&2
    exit 0
fi
tarball=$(ls "$tmp"/*.tgz 2>/dev/null | head -n 1)
if [ -z "$tarball" ] || ! tar -xzf "$tarball" -C "$tmp"; then
    echo "warning: fetch-font: could not unpack the font package" >&2
    exit 0
fi

# The package keeps one folder per weight, e.g. 700Bold/Baloo2_700Bold.ttf.
found=$(find "$tmp/package" -type f -name 'Baloo2_700Bold.ttf' | head -n 1)
if [ -z "$found" ]; then
    echo "warning: fetch-font: no Bold TTF in $PKG" >&2
    exit 0
fi

mkdir -p "$dest"
# Copy under a temporary name first so an interrupted copy never looks finished.
cp "$found" "$ttf.part" && mv "$ttf.part" "$ttf" || {
    rm -f "$ttf.part"
    echo "warning: fetch-font: could not write $ttf" >&2
    exit 0
}
# The font's own licence (OFL) is LICENSE_FONT; plain LICENSE covers the package's code.
licence=""
for name in LICENSE_FONT OFL.txt OFL; do
    if [ -f "$tmp/package/$name" ]; then licence="$tmp/package/$name"; break; fi
done
if [ -n "$licence" ]; then
    cp "$licence" "$ofl"
else
    echo "warning: fetch-font: no font licence text in $PKG" >&2
fi
echo "fetch-font: installed $ttf"
exit 0

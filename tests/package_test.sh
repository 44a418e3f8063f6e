#!/usr/bin/env bash
# Makes the Debian package from the built tree with cpack and checks it as a Debian system
# would: the documents every package owes (copyright, changelog, manual page) are in it with
# the right modes, the display font and its licence travel with the kit, the changelog's
# newest entry is this version, the desktop entry's category matches the package's section,
# and lintian finds no error. Without dpkg-deb or lintian it
# skips (exit 77).
set -euo pipefail
build_dir=$(cd "$1" && pwd)
for tool in dpkg-deb lintian cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: no $tool on this machine"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of its own, so that the installed-app test running alongside is not disturbed.
if ! (cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out") \
    >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n 1)
test -n "$deb" || { echo "cpack made no .deb" >&2; cat "$work/cpack.log" >&2; exit 1; }

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

dpkg-deb -c "$deb" >"$work/contents"
# Mode and path of each file that must be there ("dpkg-deb -c" prints the mode first and
# the path last).
while read -r mode path; do
  grep -qE "^$mode .* \\.$path\$" "$work/contents" || fail "no $mode $path in the package"
done <<'EOF'
-rw-r--r-- /usr/share/doc/korvane-setup/copyright
-rw-r--r-- /usr/share/doc/korvane-setup/changelog.gz
-rw-r--r-- /usr/share/man/man1/korvane-setup.1.gz
-rw-r--r-- /usr/share/bash-completion/completions/korvane-setup
-rw-r--r-- /usr/share/zsh/vendor-completions/_korvane-setup
-rw-r--r-- /usr/share/fish/vendor_completions.d/korvane-setup.fish
-rwxr-xr-x /usr/bin/korvane-setup
-rw-r--r-- /usr/share/korvane-setup/kit/assets/launcher/Baloo2-Bold.ttf
-rw-r--r-- /usr/share/korvane-setup/kit/assets/launcher/Baloo2-OFL.txt
-rw-r--r-- /usr/share/applications/app.korvane.Setup.desktop
-rw-r--r-- /usr/share/metainfo/app.korvane.Setup.metainfo.xml
-rw-r--r-- /usr/share/korvane-setup/screenshots/build-running.png
EOF

dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb -f "$deb" Version)
changelog=$work/root/usr/share/doc/korvane-setup/changelog.gz
if [ -f "$changelog" ]; then
  newest=$(gzip -dc "$changelog" | head -n 1)
  case "$newest" in
    "korvane-setup ($version) "*) ;;
    *) fail "the changelog's newest entry is \"$newest\", the package is $version" ;;
  esac
fi

# The desktop entry files the program under the menu category of the package's section.
entry=$work/root/usr/share/applications/app.korvane.Setup.desktop
section=$(dpkg-deb -f "$deb" Section)
case "$section" in
  utils) category=Utility ;;
  games) category=Game ;;
  devel) category=Development ;;
  *) category= ; fail "no menu category is known for the section $section" ;;
esac
categories=$(sed -n 's/^Categories=//p' "$entry" 2>/dev/null)
case ";$categories" in
  *";$category;"*) ;;
  *) fail "section $section, but the entry's categories are \"$categories\"" ;;
esac

# Errors fail the test; warnings and the rest are printed for whoever reads the log.
echo "lintian $(lintian --version | sed 's/^Lintian v//') on $(basename "$deb"):"
if ! lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  fail "lintian found errors (the E: lines above)"
else
  cat "$work/lintian.log"
fi

exit "$failed"

#!/usr/bin/env bash
# Fails when the window has a text that a catalogue lacks: lupdate reads the sources into a
# copy of each translations/*.ts, and any text it adds there is one that would show in
# English among the translated ones. Usage: translations_current.sh LUPDATE SOURCE_DIR
set -euo pipefail
lupdate=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t sources < <(find "$src/src/core" "$src/src/gui" -name '*.cpp' -o -name '*.h' | sort)
status=0
for ts in "$src"/translations/korvane-setup_*.ts; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  "$lupdate" -silent -no-obsolete -locations none -I "$src/src" "${sources[@]}" -ts "$copy"
  missing=$(python3 - "$copy" <<'PY'
import sys, xml.etree.ElementTree as ET
for m in ET.parse(sys.argv[1]).getroot().iter("message"):
    t = m.find("translation")
    if t is None or t.get("type") == "unfinished" or not (t.text or "").strip():
        print("  " + m.find("source").text.replace("\n", "\\n"))
PY
)
  if [ -n "$missing" ]; then
    echo "$(basename "$ts") has no translation for:"
    echo "$missing"
    status=1
  fi
done
if [ $status -ne 0 ]; then
  echo "Run: cmake --build build --target update_translations, then translate them." >&2
fi
exit $status

#!/bin/sh
# Runs a test program on the current (private) session bus beside the stand-in desktop
# services, which record what they receive in $KVN_STAND_IN_RECORD.
set -eu
dir=$(mktemp -d)
export KVN_STAND_IN_RECORD="$dir/record.jsonl"
/usr/bin/python3 "$(dirname "$0")/stand_in_services.py" "$KVN_STAND_IN_RECORD" &
services=$!
trap 'kill $services 2>/dev/null || true; rm -rf "$dir"' EXIT
i=0
until grep -q '"ready"' "$KVN_STAND_IN_RECORD" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 200 ]; then echo "the stand-in services did not start" >&2; exit 1; fi
  sleep 0.05
done
"$@"

#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it with .clang-format.
# scripts/check-format.sh --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.mm' 2>/dev/null ||
                       find src tests bench tools -name '*.cpp' -o -name '*.h' -o -name '*.mm')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Unformatted code above: run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "Format: ${#files[@]} files as .clang-format wants them"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s).
# A failing input is copied into tests/fuzz/corpus/NAME/, where the ordinary test suite
# replays it from then on.  Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
command -v clang++ >/dev/null || { echo "fuzzing needs clang (apt-get install clang)" >&2; exit 1; }
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVN_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  work=build-fuzz/work/$name
  mkdir -p "$work/corpus" "$work/crashes"
  cp -n tests/fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
  echo "== $t for ${seconds}s"
  if ! QT_QPA_PLATFORM=offscreen build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=20 \
        -artifact_prefix="$work/crashes/" "$work/corpus" 2>"$work/log"; then
    status=1
    for c in "$work"/crashes/*; do
      [ -f "$c" ] && cp "$c" "tests/fuzz/corpus/$name/regression-$(basename "$c")"
    done
    tail -30 "$work/log"
  fi
  grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "$work/log" | tail -1 || true
done
exit $status

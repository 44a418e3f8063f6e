#!/usr/bin/env bash
# Fails when an include points up the layers: core never includes gui; inside gui,
# widgets <- pages <- window <- app (a layer includes only itself and the layers left of it).
# Inside core, the runner, the prerequisite check and the platform layer stand on their own:
# only the model wires them together, so none of them includes the model's header.
# The command-line front end (src/cli) stands beside gui on the same core: it includes core
# only, and only the entry point (gui/app/main.cpp, which picks the front end) includes it.
set -euo pipefail
cd "${1:-.}"
rank() { case $1 in cli/*) echo 5;; core/*) echo 0;; gui/widgets/*) echo 1;; gui/pages/*) echo 2;; gui/window/*) echo 3;; gui/app/*) echo 4;; *) echo -1;; esac; }
bad=0
while IFS= read -r -d '' f; do
  rel=${f#src/}
  from=$(rank "$rel")
  [ "$from" -ge 0 ] || continue
  while IFS= read -r inc; do
    case $rel:$inc in
      core/runner/*:core/model/model.h | core/prereqs/*:core/model/model.h | core/platform/*:core/model/model.h)
        echo "$f includes \"$inc\" (the model wires this part, not the other way round)"; bad=1;;
    esac
    [ "$rel" = gui/app/main.cpp ] && [[ $inc == cli/* ]] && continue
    case $rel:$inc in
      cli/*:gui/* | core/*:cli/* | gui/*:cli/*)
        echo "$f includes \"$inc\" (the two front ends share only the core)"; bad=1;;
    esac
    to=$(rank "$inc")
    [ "$to" -ge 0 ] || continue
    if [ "$to" -gt "$from" ]; then echo "$f includes \"$inc\" (a higher layer)"; bad=1; fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done < <(find src/core src/gui $( [ -d src/cli ] && echo src/cli ) \( -name '*.h' -o -name '*.cpp' -o -name '*.mm' \) -print0)
exit $bad

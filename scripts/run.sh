#!/usr/bin/env bash
# Sets up, builds and launches Korvane Setup with the reference kit.
# KVN_KIT_STAGE_SECONDS sets how long each of the kit's 13 stages takes (default: a short demo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
export KVN_KIT_STAGE_SECONDS=${KVN_KIT_STAGE_SECONDS:-3}
exec build/bin/korvane-setup "$@"

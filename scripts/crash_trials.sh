#!/usr/bin/env bash
# scripts/crash_trials.sh [TRIALS] [SEED]: kills a saving child TRIALS times
# (1000 by default), at random instants or inside a write's fill, and checks
# that the slot file and the system file are each the old or the new version,
# whole, and load, and that the game's clean-up at start removes every
# temporary file the kill left and nothing else.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake --build "$build" --target crash_trial >/dev/null
exec "$build/tests/crash_trial" "${1:-1000}" ${2:+"$2"}

#!/usr/bin/env bash
# scripts/crash_trials.sh [TRIALS] [SEED]: kills a saving child TRIALS times
# (1000 by default) at random instants and checks that the slot file and the
# system file are each the old or the new version, whole, and load.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake --build "$build" --target crash_trial >/dev/null
exec "$build/tests/crash_trial" "${1:-1000}" ${2:+"$2"}

#!/usr/bin/env bash
# scripts/run.sh [DATA_DIR] [program options...]: builds, installs the settings
# for the game data (the demo when no folder is given) and starts the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHS_BUILD_TESTS=OFF -DHS_BUILD_BENCH=OFF
data="$here/build/demo-data"
if [ $# -gt 0 ] && [ -d "$1" ]; then data=$(cd "$1" && pwd); shift; fi
"$here/build/hstool" install --data "$data" 2>/dev/null || true
# The game ends at start-up when it can open no sound device; a machine with
# no sound card and no sound server plays silently instead.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -e /dev/snd/controlC0 ] \
   && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] \
   && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  echo "no sound device found: playing without sound" >&2
  export SDL_AUDIODRIVER=dummy
fi
exec "$here/build/hollowsignal" "$@"

#!/usr/bin/env bash
# scripts/fuzz.sh TARGET [SECONDS]: builds the fuzz targets (clang, in
# build-fuzz) and fuzzes TARGET for SECONDS (default 60), keeping what it
# finds in build-fuzz/fuzz-corpus/TARGET; its seeds are read, never changed.
# scripts/fuzz.sh --smoke [SECONDS]: every target for SECONDS (default 4) on
# its seeds alone, failing on the first crash, hang or running out of memory.
# scripts/fuzz.sh --list: the targets.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-fuzz"
"$here/scripts/deps.sh"
# The demo data and the seeds are made by hstool built in this configuration;
# what it leaves allocated at exit is no finding.
export ASAN_OPTIONS=detect_leaks=0
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHS_FUZZ=ON -DHS_BUILD_TESTS=OFF -DHS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${HS_JOBS:-$(nproc)}"
unset ASAN_OPTIONS
targets=$(cd "$build/fuzz" && ls -- *_fuzz | sed 's/_fuzz$//')
export UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$here/fuzz/lsan.supp"
if [ -x /usr/bin/llvm-symbolizer-14 ]; then export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14; fi
run() {  # run NAME SECONDS CORPUS...
  local name=$1 seconds=$2
  shift 2
  "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/${name}-" "$@"
}
mkdir -p "$build/fuzz-artifacts"
case "${1:-}" in
--list) echo "$targets" ;;
--smoke)
  for name in $targets; do
    scratch=$(mktemp -d)
    status=0
    run "$name" "${2:-4}" "$scratch" "$build/fuzz-seeds/$name" >"$scratch.log" 2>&1 || status=$?
    echo "$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch.log" | tail -1)"
    if [ "$status" -ne 0 ]; then
      tail -60 "$scratch.log" >&2
      echo "fuzz target $name failed (exit $status)" >&2
      rm -rf "$scratch" "$scratch.log"
      exit 1
    fi
    rm -rf "$scratch" "$scratch.log"
  done ;;
"") echo "usage: scripts/fuzz.sh TARGET [SECONDS] | --smoke [SECONDS] | --list" >&2; exit 2 ;;
*)
  mkdir -p "$build/fuzz-corpus/$1"
  run "$1" "${2:-60}" "$build/fuzz-corpus/$1" "$build/fuzz-seeds/$1" ;;
esac

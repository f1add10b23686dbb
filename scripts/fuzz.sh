#!/usr/bin/env bash
# scripts/fuzz.sh TARGET [SECONDS]: builds the fuzz targets (clang, in
# build-fuzz) and fuzzes TARGET for SECONDS (default 60), keeping what it
# finds in build-fuzz/fuzz-corpus/TARGET; its seeds are read, never changed.
# scripts/fuzz.sh --smoke [SECONDS]: every target for SECONDS (default 4) on
# its seeds alone, as many at a time as the cores and memory allow, failing
# on any crash, hang or running out of memory.
# scripts/fuzz.sh --build: only builds them.
# scripts/fuzz.sh --list: the targets.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-fuzz"
"$here/scripts/deps.sh"
# The seeds are made by the normal configuration's hstool from its demo data
# in build/ (made here when missing): uninstrumented, far quicker than the
# fuzz build's own. hstool and seed_writer built with AddressSanitizer leave
# memory allocated at exit, which is no finding.
export ASAN_OPTIONS=detect_leaks=0
jobs=${HS_JOBS:-$(nproc)}
if [ ! -f "$here/build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$here/build" -j "$jobs" --target hstool demo_data
# Line tables only: a finding's report names functions and lines.
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DHS_FUZZ=ON -DHS_BUILD_TESTS=OFF -DHS_BUILD_BENCH=OFF -DHS_BUILD_DEMO=OFF -DHS_FUZZ_SEED_BUILD="$here/build" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all
[ "${1:-}" = --build ] && exit 0
unset ASAN_OPTIONS
targets=$(cd "$here/fuzz" && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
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
  # As many targets side by side as there are cores, and as the memory holds
  # at each one's limit of 2 GB.
  seconds=${2:-4}
  side_by_side=$(awk -v jobs="$jobs" '/^MemAvailable:/ { n = int($2 / 2097152); print (n < 1 ? 1 : (n < jobs ? n : jobs)) }' /proc/meminfo)
  logs=$(mktemp -d)
  smoke() {  # smoke NAME: its output in $logs/NAME.log, its exit status in $logs/NAME.status
    local name=$1 scratch status=0
    scratch=$(mktemp -d)
    run "$name" "$seconds" "$scratch" "$build/fuzz-seeds/$name" >"$logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$logs/$name.status"
    rm -rf "$scratch"
  }
  running=0
  for name in $targets; do
    smoke "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$side_by_side" ]; then
      wait -n || true
      running=$((running - 1))
    fi
  done
  wait
  failed=0
  for name in $targets; do
    echo "$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$logs/$name.log" | tail -1)"
    status=$(cat "$logs/$name.status")
    if [ "$status" != 0 ]; then
      tail -60 "$logs/$name.log" >&2
      echo "fuzz target $name failed (exit $status)" >&2
      failed=1
    fi
  done
  rm -rf "$logs"
  exit "$failed" ;;
"") echo "usage: scripts/fuzz.sh TARGET [SECONDS] | --smoke [SECONDS] | --list" >&2; exit 2 ;;
*)
  mkdir -p "$build/fuzz-corpus/$1"
  run "$1" "${2:-60}" "$build/fuzz-corpus/$1" "$build/fuzz-seeds/$1" ;;
esac

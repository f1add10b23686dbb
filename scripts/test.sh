#!/usr/bin/env bash
# Builds and runs every test: once optimised, once with AddressSanitizer +
# UBSan; the threaded parts also under ThreadSanitizer; every benchmark
# program once, briefly; then a short run of every fuzz target. Every test binary also
# runs once more with all its tests in one process in a shuffled order, so
# that state one test leaves behind cannot hide, and a skipped test fails the
# run: everything here
# must run on CI (the demo data, the fonts and an X server are all there).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
failed=0
# What failed, said again at the very end: the log a CI keeps may be cut to
# its last lines, and the sanitizer and fuzz passes print a lot after the
# failing tests.
summary=$(mktemp)
trap 'rm -f "$summary" "$summary.times"' EXIT
stage() {  # stage NAME: a mark in the log, with the time taken so far
  printf '%s\n' "== ${SECONDS}s: $*" >&2
}
timed() {  # timed NAME COMMAND...: runs COMMAND, noting how long NAME took
  local name=$1 start=$SECONDS status=0
  shift
  stage "$name"
  "$@" || status=$?
  printf '%-34s %5ss  (from %ss to %ss)\n' "$name" $((SECONDS - start)) "$start" "$SECONDS" >>"$summary.times"
  return "$status"
}
fail() {  # fail TEXT...
  failed=1
  printf '%s\n' "$@" >>"$summary"
}

# Every X server here runs with -noreset: a server that resets when its last
# client leaves refuses, now and then, a client that connects during the
# reset (a test's dialog then finds no display), and the tests come and go
# one after another.
run_tests() {  # run_tests DIR [CTEST ARGS...]
  local dir=$1 log held=${HS_KERNEL_WIDTH:+ with HS_KERNEL_WIDTH=$HS_KERNEL_WIDTH}
  shift
  log=$(mktemp)
  if ! (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$jobs" --timeout 300 "$@") \
      2>&1 | tee "$log"; then
    fail "ctest in $dir$held failed:" "$(sed -n '/The following tests FAILED/,$p' "$log" | head -40)"
  fi
  if grep -q '(Skipped)' "$log"; then
    echo "these tests were skipped, and must run:" >&2
    grep '(Skipped)' "$log" >&2
    fail "skipped in $dir$held:" "$(grep '(Skipped)' "$log" | head -20)"
  fi
  rm -f "$log"
}

# The test programs named on the standard input (names in DIR/tests), each
# run whole in one process with ARGS, side by side on every core, from
# DIR/tests as ctest runs them, under an X server with SDL's dummy drivers.
# Each one's output goes to NAME.TAG.log beside it; one that fails, or runs
# past SECONDS and is stopped (a hung test must not stall the whole command;
# said at its log's end), leaves NAME.TAG.failed. Fails when any failed.
run_each() {  # run_each DIR TAG SECONDS [ARGS...]
  local dir=$1
  shift
  rm -f "$dir/tests/"*."$1".failed "$dir/tests/"*."$1".log
  (cd "$dir/tests" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" xargs -P "$jobs" -I{} bash -c '
      t=$1 tag=$2 seconds=$3 status=0
      shift 3
      timeout -k 10 "$seconds" "./$t" "$@" >"$t.$tag.log" 2>&1 || status=$?
      [ "$status" = 0 ] && exit 0
      # 124: stopped by the limit; a program that ignores the stop is then
      # killed, which only the time taken tells.
      if [ "$status" = 124 ] || [ "$SECONDS" -ge "$seconds" ]; then echo "$t timed out: stopped after ${seconds}s" >>"$t.$tag.log"; fi
      touch "$t.$tag.failed"
      exit 1' _ {} "$@")
}
# The lines of a failed program's log that say why, for the summary.
why_failed() {  # why_failed LOG
  grep -E '^\[  (FAILED  |SKIPPED )\]|timed out: stopped after' "$1" 2>/dev/null | head -5 || true
}

# Each test binary once more, all its tests in one process in a shuffled
# order. The desktop and crash-trial tests are left out: each of their tests
# runs the program in processes of its own, so the test process keeps
# nothing one could leave to the next. A program is stopped after twenty
# minutes, the longest ctest grants one test here.
run_repeated() {
  local dir=$1 f t
  if ! (cd "$dir/tests" && ls -- *_test) | grep -v -x -e x11_input_test -e crash_trial_test |
      run_each "$dir" repeat 1200 --gtest_shuffle --gtest_brief=1; then
    for f in "$dir/tests/"*.repeat.failed; do
      [ -e "$f" ] || continue
      t=$(basename "$f" .repeat.failed)
      echo "$t failed with its tests shuffled in one process:"
      tail -40 "$dir/tests/$t.repeat.log"
    done
    fail "shuffled in one process in $dir:" "$(for f in "$dir/tests/"*.repeat.failed; do
      [ -e "$f" ] && { basename "$f" .repeat.failed; why_failed "${f%.failed}.log"; }; done)"
  fi
}

# Where HS_KERNEL_WIDTH holds the kernels, a program that names a wider
# width as run has lost the hold: it ran the wider processors' paths in
# place of the narrower ones the hold is there to prove, and its tests would
# pass all the same. The processor may bound the kernels narrower still, so
# only a width above the hold is a fault: these checks stand on any
# processor. The widest width the hold lets run, as the number a benchmark
# case of the kernels carries as its first argument (0 the portable rows, 1
# 256-bit, 2 512-bit); a value naming no width holds nothing (the programs
# say so on their error output, which fails the benchmarks).
held_width() {
  case ${HS_KERNEL_WIDTH:-} in
    portable) echo 0 ;;
    256) echo 1 ;;
    *) echo 2 ;;
  esac
}
# The widths among WIDTH... (as the programs name them: portable, 256-bit,
# 512-bit) wider than the hold, each once, on one line.
wider_than_held() {  # wider_than_held WIDTH...
  local held w wider=()
  held=$(held_width)
  for w in $(printf '%s\n' "$@" | sort -u); do
    if { [ "$w" = 256-bit ] && [ "$held" -lt 1 ]; } || { [ "$w" = 512-bit ] && [ "$held" -lt 2 ]; }; then
      wider+=("$w")
    fi
  done
  echo "${wider[*]}"
}
# What a benchmark program's JSON names as run wider than the hold: in a
# benchmark of the kernels (one with a "kernel_widths" context), the widths
# its context names as run (those before "; not run:") and each case whose
# first argument, its width, is wider.
benchmark_wider_than_held() {  # benchmark_wider_than_held JSON
  local json=$1 ran wider cases
  grep -q '^ *"kernel_widths": ' "$json" || return 0
  ran=$(sed -n 's/^ *"kernel_widths": "\([^;"]*\).*/\1/p' "$json")
  wider=$(wider_than_held ${ran//,/ })
  [ -z "$wider" ] || echo "its context names $wider as run: $ran"
  cases=$(sed -n 's/^ *"run_name": "\([^"]*\)".*/\1/p' "$json" |
    awk -F/ -v held="$(held_width)" '$2 ~ /^[0-9]+$/ && $2 > held' | paste -sd ' ')
  [ -z "$cases" ] || echo "cases of a wider width ran: $cases"
}

# Every benchmark program once, each case for a moment only (the figures
# mean nothing here, so the programs run side by side): one that crashes,
# fails, reports an errored case or says anything on its error output fails
# the run, and so, where HS_KERNEL_WIDTH holds the kernels, does one that
# names a width above the hold as run.
run_benchmarks() {
  local dir=$1 bench name out cases wider held=${HS_KERNEL_WIDTH:+ with HS_KERNEL_WIDTH=$HS_KERNEL_WIDTH}
  out=$(mktemp -d)
  printf '%s\n' "$dir"/bench/*_bench | SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy xargs -P "$jobs" -I{} \
    sh -c 'name=$(basename "$1"); timeout 120 "$1" --benchmark_min_time=0.001 --benchmark_format=json \
      >"$2/$name.json" 2>"$2/$name.err" || touch "$2/$name.failed"' sh {} "$out" || true
  for bench in "$dir"/bench/*_bench; do
    name=$(basename "$bench")
    if [ -e "$out/$name.failed" ] || [ ! -s "$out/$name.json" ]; then
      echo "$name did not finish cleanly:" >&2
      tail -20 "$out/$name.err" >&2 || true
      fail "benchmark $name$held did not finish cleanly"
      continue
    fi
    cases=$(grep -c '"run_name"' "$out/$name.json" || true)
    if [ -s "$out/$name.err" ] || grep -q '"error_occurred": true' "$out/$name.json" || [ "$cases" = 0 ]; then
      echo "$name ran with errors:" >&2
      cat "$out/$name.err" >&2
      grep -A1 '"error_occurred": true' "$out/$name.json" >&2 || true
      fail "benchmark $name$held ran with errors"
      continue
    fi
    if [ -n "${HS_KERNEL_WIDTH:-}" ]; then
      wider=$(benchmark_wider_than_held "$out/$name.json")
      if [ -n "$wider" ]; then
        printf '%s\n' "$name ran wider than HS_KERNEL_WIDTH=$HS_KERNEL_WIDTH holds the kernels:" "$wider" >&2
        fail "benchmark $name$held ran wider than the hold:" "$wider"
        continue
      fi
    fi
    echo "$name: $cases cases ran"
  done
  rm -rf "$out"
}

# The optimised build first, on every core; then, while its tests run, the
# thread-sanitizer and sanitizer builds beside them at a lower priority, so
# the machine stays busy without the tests waiting on them; then the fuzz
# build, beside the sanitizer tests, which start as soon as their build is
# done.
# Line tables only, as in the other builds: a failure's backtrace names
# functions and lines, and full debugging information was a third of each
# engine file's compile.
timed "optimised build" "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

# ThreadSanitizer builds only the tests of the parts that run threads of
# their own (the build names them) and what they link. AddressSanitizer's
# build at -O1, as the sanitizers advise: the frame tests draw whole screens,
# which unoptimised code does several times slower. Both keep line tables
# only, all the sanitizers' reports name, which compile and link in far less
# time than full debugging information. AddressSanitizer's build is clang's,
# as the fuzz build is: it compiles in less time than GCC's, and its tests
# ran in a fifth less work, with the same sanitizers; GCC builds the
# optimised pass, the program as it is played.
sanitizer_builds() {
  cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DHS_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null &&
  cmake --build "$here/build-tsan" -j "$jobs" --target threaded_tests &&
  "$here/scripts/build.sh" "$here/build-asan" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DHS_SANITIZE=ON -DHS_BUILD_BENCH=OFF
}
builds_log=$(mktemp)
start_builds=$SECONDS
# Each build's exit status lands in a file of its own when it ends: the
# sanitizer tests wait for the first only.
(renice -n 15 -p "$BASHPID" >/dev/null
  status=0; sanitizer_builds >"$builds_log" 2>&1 || status=$?
  echo "$status" >"$builds_log.sanitizers"
  status=0; "$here/scripts/fuzz.sh" --build >"$builds_log.fuzz" 2>&1 || status=$?
  echo "$status" >"$builds_log.fuzz.status") &
builds=$!

timed "optimised tests" run_tests "$here/build"
timed "shuffled in one process" run_repeated "$here/build"
timed "benchmarks" run_benchmarks "$here/build"

# The narrower processors' paths on this one: the kernel tests (those that
# compare the pixel kernels' widths, named in kernel_tests.txt of the build
# folder and labelled "kernels") and every benchmark once more with the
# kernels held to the 256-bit lanes, then to the portable rows. Each test
# binary runs whole in one process, the binaries side by side: a process to
# a test, as ctest runs them, took ten times the work. Each stage sets its
# own width, whatever the caller's HS_KERNEL_WIDTH (which holds all the
# other stages); the processor still bounds it, so a stage never runs wider
# than the processor offers. A failed or skipped test fails the run, and so
# does a program still running after five minutes (ctest's limit for one
# test). Each kernel test says the widths it held ("kernel widths held by
# ..."): one that says none proves no width, and one that names a width
# above the stage's hold as held ran the wider paths in place of the
# narrower ones, so either fails the run too.
run_kernel_tests() {  # run_kernel_tests DIR
  local dir=$1 t log widths wider tag=kernels${HS_KERNEL_WIDTH:+-$HS_KERNEL_WIDTH} held=${HS_KERNEL_WIDTH:+ with HS_KERNEL_WIDTH=$HS_KERNEL_WIDTH}
  local -a kernel_tests
  IFS=';' read -r -a kernel_tests <"$dir/kernel_tests.txt"
  if [ "${#kernel_tests[@]}" = 0 ]; then
    fail "no kernel tests named in $dir/kernel_tests.txt"
    return
  fi
  printf '%s\n' "${kernel_tests[@]}" | run_each "$dir" "$tag" 300 --gtest_brief=1 || true
  for t in "${kernel_tests[@]}"; do
    log=$dir/tests/$t.$tag.log
    if [ -e "$dir/tests/$t.$tag.failed" ] || [ ! -e "$log" ] || grep -q '^\[  SKIPPED \]' "$log"; then
      echo "$t failed or skipped tests$held:" >&2
      tail -40 "$log" >&2 || true
      fail "kernel tests$held: $t" "$(why_failed "$log")"
      continue
    fi
    widths=$(sed -n 's/^kernel widths held by [^:]*: //p' "$log" | sort -u | paste -sd '/')
    wider=$(wider_than_held ${widths//\// })
    if [ -z "$widths" ]; then
      echo "$t said no kernel width it held$held" >&2
      fail "kernel tests$held: $t said no kernel width it held"
    elif [ -n "$wider" ]; then
      echo "$t held the kernels wider than HS_KERNEL_WIDTH=$HS_KERNEL_WIDTH:" >&2
      grep -E "^kernel widths held by [^:]*: .*(${wider// /|})" "$log" | head -20 >&2 || true
      fail "kernel tests$held: $t held the kernels at $wider"
    else
      echo "$t passed$held, kernel widths held: $widths"
    fi
  done
}
held_kernels() {  # held_kernels WIDTH
  local -x HS_KERNEL_WIDTH=$1
  run_kernel_tests "$here/build"
  run_benchmarks "$here/build"
}
timed "kernels held to 256-bit" held_kernels 256
timed "kernels held to the portable rows" held_kernels portable

stage "waiting for the sanitizer and thread-sanitizer builds"
while [ ! -s "$builds_log.sanitizers" ] && kill -0 "$builds" 2>/dev/null; do sleep 2; done
printf '%-34s %5ss  (from %ss to %ss)\n' "sanitizer builds, beside the above" $((SECONDS - start_builds)) \
  "$start_builds" "$SECONDS" >>"$summary.times"
sanitizers_built=1
if [ "$(cat "$builds_log.sanitizers" 2>/dev/null)" != 0 ]; then
  tail -60 "$builds_log" >&2
  fail "the sanitizer or thread-sanitizer build failed (see above)"
  sanitizers_built=0
fi
start_fuzz_build=$SECONDS

# The threaded parts (sound workers, the input timer, the movie's decoder)
# once more under ThreadSanitizer.
tsan_tests() {
  local t threaded
  IFS=';' read -r -a threaded <"$here/build-tsan/threaded_tests.txt"
  for t in "${threaded[@]}"; do
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
      "$here/build-tsan/tests/$t" --gtest_brief=1 || fail "under ThreadSanitizer: $t"
  done
}

# Under the sanitizers the tests run a group to a process (the start of a
# sanitized program costs more than most tests), judged by the times the
# optimised pass kept. The desktop and crash-trial tests run each program in
# processes of their own: they go through ctest as before, beside the groups
# and ahead of them in priority, since they judge what they see by the clock.
# The desktop tests that read the demo on for dozens of lines by Return judge
# the screen at known lines; under the sanitizers a press can take longer
# than their patience and the story runs ahead of them. They run in the
# optimised pass; the sanitizers see the same program through the others.
asan_tests() {
  local -x ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$here/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1
  # clang's runtime names functions and lines in its reports only through
  # its own symbolizer.
  if [ -x /usr/bin/llvm-symbolizer-14 ]; then local -x ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14; fi
  local status=0
  run_tests "$here/build-asan" -j 4 -R '^(X11Input|CrashTrial|RandomPlay)\.' \
    -E 'X11Input\.(TheDemoShowsRainInTheWindowThenMistThenTheChapterCaption|AKeywordLinkOnTheNovelPageOpensTheDictionarysEntry)$' &
  local ctest_pid=$!
  # Its own range of display numbers: two xvfb-run -a starting at once can
  # both take the first free one.
  nice -n 5 xvfb-run -a -n 200 -s "-screen 0 1920x1080x24 -noreset" "$here/scripts/grouped_tests.sh" "$here/build-asan" \
    "$here/build/Testing/Temporary/CTestCostData.txt" x11_input_test crash_trial_test || status=$?
  wait "$ctest_pid" || true
  # What the ctest pass found failed is in the summary; its flag stayed in
  # the background's own shell.
  [ -s "$summary" ] && failed=1
  [ "$status" = 0 ] || fail "under the sanitizers, a group of tests failed (see above)"
}
if [ "$sanitizers_built" = 1 ]; then
  timed "ThreadSanitizer tests" tsan_tests
  timed "sanitizer tests" asan_tests
fi

stage "waiting for the fuzz build"
wait "$builds" || true
printf '%-34s %5ss  (from %ss to %ss)\n' "fuzz build, beside the above" $((SECONDS - start_fuzz_build)) \
  "$start_fuzz_build" "$SECONDS" >>"$summary.times"
if [ "$(cat "$builds_log.fuzz.status" 2>/dev/null)" != 0 ]; then
  tail -60 "$builds_log.fuzz" >&2
  fail "the fuzz build failed (see above)"
fi
rm -f "$builds_log" "$builds_log".*

# Every fuzz target a few seconds on its seeds: a crash, a hang or running
# out of memory fails the run (longer runs: scripts/fuzz.sh TARGET SECONDS).
timed "fuzz smoke" "$here/scripts/fuzz.sh" --smoke 4 || fail "fuzz smoke pass (see above)"

echo "how long each stage took:" >&2
cat "$summary.times" >&2
printf '%-34s %5ss\n' "the whole run" "$SECONDS" >&2
if [ "$failed" != 0 ]; then
  echo "what failed:" >&2
  cat "$summary" >&2
  echo "tests failed" >&2
  exit 1
fi
echo "all tests passed"

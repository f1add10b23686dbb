#!/usr/bin/env bash
# scripts/grouped_tests.sh BUILD_DIR COSTS [SKIP_BINARY...]: every test of
# BUILD_DIR's test programs, a group of them to a process, the groups side by
# side on every core; fails when a group fails, crashes, hangs or skips a test.
#
# Each test as a process of its own (as ctest runs them) pays the program's
# start once per test: loading some two hundred shared libraries and, under
# the sanitizers, their instrumented start as well; for most tests that is
# more than the test itself. So the tests of one program are packed into
# groups of about GROUP_SECONDS of work each, judged by COSTS (ctest's record
# of each test's time, CTestCostData.txt of an earlier pass; a test it lacks
# counts as two seconds), the longest groups first so none is left alone at
# the end. The SKIP_BINARY programs (named without the path) are left to the
# caller: their tests each run the program in processes of their own.
set -euo pipefail
dir=$1 costs=$2
shift 2
jobs=${HS_JOBS:-$(nproc)}
group_seconds=${GROUP_SECONDS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# binary <TAB> test, one line per test, from each program's own list.
for bin in "$dir"/tests/*_test; do
  name=$(basename "$bin")
  for skip in "$@"; do [ "$name" = "$skip" ] && continue 2; done
  "$bin" --gtest_list_tests | awk -v bin="$bin" '
    /^[^ ]/ { sub(/ *#.*/, ""); suite = $0; next }
    /^  /   { sub(/^  /, ""); sub(/ *#.*/, ""); print bin "\t" suite $0 }'
done >"$work/tests"

# First fit, longest test first, per program: cost <TAB> binary <TAB> filter.
awk -F '\t' '
  FILENAME == ARGV[1] { n = split($0, f, " "); cost[f[1]] = f[n]; next }
  { c = ($2 in cost) ? cost[$2] + 0 : 2; print c "\t" $1 "\t" $2 }' \
  "$costs" "$work/tests" | sort -t $'\t' -k1,1gr |
awk -F '\t' -v limit="$group_seconds" '
  {
    placed = 0
    for (g = 1; g <= groups; ++g)
      if (bin[g] == $2 && load[g] + $1 <= limit) { placed = g; break }
    if (!placed) { placed = ++groups; bin[placed] = $2; load[placed] = 0; filter[placed] = "" }
    load[placed] += $1
    filter[placed] = filter[placed] (filter[placed] == "" ? "" : ":") $3
  }
  END { for (g = 1; g <= groups; ++g) printf "%s\t%s\t%s\n", load[g], bin[g], filter[g] }' |
  sort -t $'\t' -k1,1gr | awk -F '\t' '{ printf "%d\t%s\t%s\n", NR, $2, $3 }' >"$work/groups"

echo "$(wc -l <"$work/tests") tests in $(wc -l <"$work/groups") groups" >&2

# run_group INDEX BINARY FILTER: its output in $work/INDEX.log; a failed group
# leaves $work/INDEX.failed.
run_group() {
  local index=$1 bin=$2 filter=$3 status=0
  timeout 1500 "$bin" --gtest_filter="$filter" >"$work/$index.log" 2>&1 || status=$?
  if [ "$status" != 0 ] || grep -q '^\[  SKIPPED \]' "$work/$index.log"; then
    echo "$status" >"$work/$index.failed"
  fi
}
export -f run_group
export work

tr '\n' '\0' <"$work/groups" |
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy xargs -0 -P "$jobs" -I{} \
    bash -c 'IFS=$'"'"'\t'"'"' read -r index bin filter <<<"$1"; run_group "$index" "$bin" "$filter"' _ {}

failed=0
for mark in "$work"/*.failed; do
  [ -e "$mark" ] || continue
  failed=1
  index=$(basename "$mark" .failed)
  bin=$(awk -F '\t' -v i="$index" '$1 == i { print $2 }' "$work/groups")
  echo "$(basename "$bin") failed (exit $(cat "$mark")) in a group of its tests:" >&2
  grep -E '^\[  (FAILED|SKIPPED) \]' "$work/$index.log" | sort -u >&2 || true
  tail -60 "$work/$index.log" >&2
done
[ "$failed" = 0 ] && echo "every group passed" >&2
exit "$failed"

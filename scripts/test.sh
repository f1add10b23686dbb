#!/usr/bin/env bash
# Builds and runs every test: once optimised, once with AddressSanitizer + UBSan;
# the threaded parts also under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
run_tests() {
  local dir=$1
  (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" --timeout 300)
}
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests "$here/build"
# The threaded parts (sound workers, the input timer) once more under
# ThreadSanitizer.
threaded=(sound_stream_test sound_manager_test sound_mixer_test input_test movie_test)
cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHS_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$here/build-tsan" -j "$jobs" --target "${threaded[@]}"
for t in "${threaded[@]}"; do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
    "$here/build-tsan/tests/$t" --gtest_brief=1
done
"$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DHS_SANITIZE=ON -DHS_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$here/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 run_tests "$here/build-asan"

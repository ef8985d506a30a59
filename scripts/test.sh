#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero on any failure.
# With --fuzz (or KIVO_FUZZ=1) it builds and runs the fuzz targets instead
# (see run_fuzz below).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIVO_TEST_BUILD_DIR:-$root/build/test}"
jobs="${KIVO_JOBS:-$(nproc)}"

fuzz="${KIVO_FUZZ:-0}"
for arg in "$@"; do
  if [ "$arg" = "--fuzz" ]; then fuzz=1; fi
done

# The fuzz targets (tests/fuzz): a clang build with libFuzzer, ASan and UBSan
# in its own folder, each target run for a bounded time over its seed corpus
# (KIVO_FUZZ_SECONDS each, 20 by default). New inputs go to
# build/fuzz/corpus/<target>, a crashing input to build/fuzz/artifacts/.
run_fuzz() {
  local fuzz_build="${KIVO_FUZZ_BUILD_DIR:-$root/build/fuzz}"
  local seconds="${KIVO_FUZZ_SECONDS:-20}"
  bash "$root/scripts/setup.sh" --fuzz
  local t0 t1 t2
  t0=$(date +%s)
  cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_BENCH=OFF -DKIVO_FUZZ=ON >/dev/null
  # Build tools run during the build are instrumented too: no leak report at their exit.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$fuzz_build" --target kivo_fuzz_targets -j "$jobs"
  t1=$(date +%s)
  local status=0 source name
  mkdir -p "$fuzz_build/artifacts"
  for source in "$root"/tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    mkdir -p "$fuzz_build/corpus/$name"
    echo "fuzz: $name (${seconds} s)"
    if ! QT_QPA_PLATFORM=offscreen "$fuzz_build/bin/$name" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$fuzz_build/artifacts/$name-" \
      "$fuzz_build/corpus/$name" "$root/tests/fuzz/seeds/$name" >"$fuzz_build/$name.log" 2>&1; then
      echo "fuzz: $name FAILED (log: $fuzz_build/$name.log)"
      tail -n 40 "$fuzz_build/$name.log"
      status=1
    fi
  done
  t2=$(date +%s)
  echo "fuzz build: $((t1 - t0)) s, fuzzing: $((t2 - t1)) s"
  return $status
}
if [ "$fuzz" = 1 ]; then
  run_fuzz
  exit 0
fi

bash "$root/scripts/setup.sh"

t0=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVO_BUILD_TESTS=ON -DKIVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
t1=$(date +%s)

status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --output-on-failure --timeout 300) || status=$?
t2=$(date +%s)

echo "build: $((t1 - t0)) s, tests: $((t2 - t1)) s"

# Sanitizer stage: everything again (benchmarks included, not run), built
# with AddressSanitizer and UndefinedBehaviorSanitizer, apart from the unity
# batches and without the shared precompiled header, so that it also proves
# that every source includes what it uses; then every test, leaks checked.
# On by default (CI runs it); KIVO_SKIP_SANITIZERS=1 skips it for a quick
# local run.
if [ "${KIVO_SKIP_SANITIZERS:-0}" != "1" ]; then
  sanitize_build="${KIVO_SANITIZE_BUILD_DIR:-$root/build/asan}"
  s0=$(date +%s)
  sanitize_status=0
  cmake -S "$root" -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVO_BUILD_TESTS=ON -DKIVO_BUILD_BENCH=ON \
    -DKIVO_SANITIZE=ON -DKIVO_UNITY=OFF -DKIVO_PCH=OFF >/dev/null &&
    cmake --build "$sanitize_build" -j "$jobs" || sanitize_status=$?
  s1=$(date +%s)
  if [ $sanitize_status -eq 0 ]; then
    (cd "$sanitize_build" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --output-on-failure --timeout 300) || sanitize_status=$?
  fi
  s2=$(date +%s)
  echo "sanitizers: build: $((s1 - s0)) s, tests: $((s2 - s1)) s"
  if [ $sanitize_status -ne 0 ] && [ $status -eq 0 ]; then status=$sanitize_status; fi
fi
exit $status

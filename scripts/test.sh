#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIVO_TEST_BUILD_DIR:-$root/build/test}"
jobs="${KIVO_JOBS:-$(nproc)}"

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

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
exit $status

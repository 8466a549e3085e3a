#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: the normal build, the sanitizer
# build, the thread tests under ThreadSanitizer, the Windows library under
# Wine and the fuzz targets for a short time.
# JOBS=n limits the parallelism of builds and tests (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run test

jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
run_suite() {  # build dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -DSKARNEL_TESTS=ON "$@"
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 120
}

echo "== build and tests"
run_suite build/test
echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build/sanitize -DSKARNEL_SANITIZE=ON
echo "== ThreadSanitizer on the tests where threads meet"
cmake -S . -B build/tsan -DSKARNEL_TESTS=ON -DSKARNEL_LIBRARY_ONLY=ON -DSKARNEL_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target vardlink_fault_tests vardlink_net_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" \
  --timeout 120 -R 'CrossThread|ServerStopped|NetRfc2217Answers'
for step in scripts/test-*.sh; do
  [[ -x "$step" ]] || continue
  echo "== $step"
  "$step"
done
echo "All tests passed."

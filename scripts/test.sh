#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: the normal build, the sanitizer
# build, the thread tests under ThreadSanitizer, the fuzz targets for a short
# time, the Windows library under Wine and the Debian packages in a fresh
# root. As root (CI) the package test runs beside the rest, since much of it
# waits on the network and on apt; its output follows at the end.
# JOBS=n limits the parallelism of builds and tests (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
# Every group now, so that no later step runs apt while another one does.
scripts/install-deps.sh build run test windows package

jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
# The test trees build at -O1 with line tables only: about 40 % less compile
# time than -O2 -g, and a sanitizer's report still names file and line.
test_flags="-O1 -g1 -DNDEBUG"
test_build=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$test_flags"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$test_flags")
run_suite() {  # build dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -DSKARNEL_TESTS=ON "${test_build[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 120
}

packages_pid=""
packages_log=build/test-packages.log
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p build
  echo "== scripts/test-packages.sh, beside the rest (log in $packages_log)"
  scripts/test-packages.sh >"$packages_log" 2>&1 &
  packages_pid=$!
  trap '[[ -z "$packages_pid" ]] || kill "$packages_pid" 2>/dev/null || true' EXIT
fi

echo "== build and tests"
run_suite build/test
echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build/sanitize -DSKARNEL_SANITIZE=ON
echo "== ThreadSanitizer on the tests where threads meet"
cmake -S . -B build/tsan -DSKARNEL_TESTS=ON "${test_build[@]}" -DSKARNEL_LIBRARY_ONLY=ON \
  -DSKARNEL_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target vardlink_fault_tests vardlink_net_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" \
  --timeout 120 -R 'CrossThread|ServerStopped|NetRfc2217Answers|NetMisbehaving'
for step in scripts/test-*.sh; do
  [[ -x "$step" ]] || continue
  [[ -n "$packages_pid" && "$step" == scripts/test-packages.sh ]] && continue
  echo "== $step"
  "$step"
done
if [[ -n "$packages_pid" ]]; then
  status=0
  wait "$packages_pid" || status=$?
  packages_pid=""
  echo "== scripts/test-packages.sh"
  cat "$packages_log"
  ((status == 0)) || { echo "scripts/test-packages.sh failed (exit $status)" >&2; exit "$status"; }
fi
echo "All tests passed."

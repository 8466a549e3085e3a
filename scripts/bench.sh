#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in a Release tree (build/bench, without the tests; the
# pseudo-terminal peer comes from vardlink_test_support) and runs them: the library and
# Skarnel's command path beside bare system calls on the same pseudo-terminal,
# then Skarnel's start-up beside a bare Qt window, then the virtual display's
# memory under a flood. Extra
# arguments go to skarnel_benchmarks (e.g. --benchmark_filter=SendByte).
# The output is kept in build/bench/results.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
dir=${SKARNEL_BENCH_BUILD_DIR:-build/bench}

mkdir -p "$dir"
echo "Building $dir (log in $dir/build.log)"
if ! { cmake -S . -B "$dir" -DSKARNEL_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release -DSKARNEL_TESTS=OFF &&
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target skarnel_benchmarks trace_benchmarks port_open_benchmarks skarnel_startup_bench vdisplay_flood_bench; } >"$dir/build.log" 2>&1; then
  tail -n 40 "$dir/build.log"
  exit 1
fi

{
  echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(uname -r)"
  "$dir/benchmarks/skarnel_benchmarks" "$@"
  if [[ $# -eq 0 ]]; then
    echo
    echo "== the trace: exported calls beside the functions they wrap, trace off and on"
    "$dir/benchmarks/trace_benchmarks"
    echo
    echo "== opening a port beside a bare open(), with up to 3,000 processes"
    "$dir/benchmarks/port_open_benchmarks"
  fi
  startup=$dir/benchmarks/skarnel_startup_bench
  if [[ -x "$startup" && $# -eq 0 ]]; then
    echo
    echo "== start-up"
    runtime=$(mktemp -d)
    xvfb=""
    trap '[[ -z "$xvfb" ]] || kill "$xvfb" 2>/dev/null; rm -rf "$runtime"' EXIT
    # A window's start-up means most on a real display: without one, a private
    # Xvfb that stays up between the programs (-noreset), as a desktop's server
    # does, so that no run pays the server's own start.
    if [[ -z "${DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
      Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" 2>/dev/null &
      xvfb=$!
      for _ in $(seq 50); do [[ -s "$runtime/display" ]] && break; sleep 0.1; done
      export DISPLAY=":$(cat "$runtime/display")"
    fi
    XDG_RUNTIME_DIR=$runtime "$startup"
  fi
  flood=$dir/virtual_display/bench/vdisplay_flood_bench
  if [[ -x "$flood" && $# -eq 0 ]]; then
    echo
    echo "== virtual display flood"
    "$flood" 2>/dev/null
  fi
} 2>&1 | tee "$dir/results.txt"

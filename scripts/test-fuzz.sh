#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time on a temporary copy of its kept corpus (fuzz/corpus/<target>),
# so the repository does not grow. A crash, a leak, an access out of bounds
# or undefined behaviour fails the step; the failing input is kept in
# build/fuzz/artifacts.
#   FUZZ_SECONDS=n   time per target (default 6, six targets)
#   --grow           merge into fuzz/corpus the inputs that reach code the kept
#                    ones do not (edges only, so the kept corpus stays small)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
dir=${SKARNEL_FUZZ_BUILD_DIR:-build/fuzz}
seconds=${FUZZ_SECONDS:-6}
grow=0
[[ "${1:-}" == "--grow" ]] && grow=1
targets=(fuzz_memo_line fuzz_checksum fuzz_read_stream fuzz_get_flow_bill fuzz_port_map
  fuzz_rfc2217_decoder)

CC=clang CXX=clang++ cmake -S . -B "$dir" -DSKARNEL_FUZZ=ON -DSKARNEL_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target fuzz_targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/artifacts"
# One target's run; its report goes to $work/$target.report.
fuzz_one() {
  local target=$1 kept=fuzz/corpus/$1
  mkdir -p "$work/$target"
  cp "$kept"/* "$work/$target"/
  {
    echo "== $target: ${seconds}s from $(ls "$kept" | wc -l) kept inputs"
    if ! "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
        "$work/$target" >"$work/$target.log" 2>&1; then
      tail -n 60 "$work/$target.log"
      echo "test-fuzz: $target failed; input kept in $dir/artifacts/"
      return 1
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$target.log" | tr '\n' ' '
    echo "corpus $(ls "$work/$target" | wc -l)"
  } >"$work/$target.report" 2>&1
}

# Each target is one process: as many run at once as there are jobs.
jobs=${JOBS:-$(nproc)}
failed=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for target in "${batch[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$work/${batch[$i]}.report"
  done
done
((failed == 0)) || exit 1
if ((grow)); then
  for target in "${targets[@]}"; do
    kept=fuzz/corpus/$target
    "$dir/fuzz/$target" -merge=1 -use_counters=0 "$kept" "$work/$target" >"$work/$target-merge.log" 2>&1
    echo "== $target: kept corpus now $(ls "$kept" | wc -l) inputs"
  done
fi
echo "Fuzzing passed."

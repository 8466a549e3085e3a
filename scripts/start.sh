#!/usr/bin/env bash
# Builds Skarnel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run
cmake -S . -B build/release -DSKARNEL_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/display_setup/main_window/skarnel "$@"

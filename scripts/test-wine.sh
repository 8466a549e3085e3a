#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds vardlink.dll with mingw-w64 (build/mingw) and runs its tests
# under Wine: every test runs in a private Wine prefix in a temporary folder,
# against a Linux peer on a pseudo-terminal mapped to the COM ports.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VARDLINK_MINGW_BUILD_DIR:-build/mingw}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
  -DSKARNEL_LIBRARY_ONLY=ON -DSKARNEL_TESTS=ON
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300

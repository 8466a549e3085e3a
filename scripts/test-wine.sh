#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds vardlink.dll for 64-bit and 32-bit Windows
# (scripts/build-windows.sh) and runs the same tests on each: the 64-bit DLL
# under 64-bit Wine, the 32-bit one in a 32-bit Wine prefix (WINEARCH=win32,
# Debian's wine32 from the i386 architecture). Every test runs in a private
# Wine prefix in a temporary folder, against a Linux peer on a
# pseudo-terminal mapped to the COM ports.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
jobs=${JOBS:-$(nproc)}
SKARNEL_TESTS=ON JOBS=$jobs scripts/build-windows.sh
for dir in build/mingw64 build/mingw32; do
  echo "== Wine tests in $dir"
  # Most of a Wine test is waiting (the Wine server, time-outs): twice the jobs.
  ctest --test-dir "$dir" --output-on-failure -j "$((jobs * 2))" --timeout 300
done

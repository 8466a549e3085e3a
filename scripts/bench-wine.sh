#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Skarnel for Windows under Wine: the start-up of skarnel.exe to its first
# drawn frame beside a bare Win32 window of the same size, for 64-bit and
# 32-bit Wine, and the sizes on disk beside the Linux build with Qt
# (build/test, when it is there). ROUNDS=n rounds (default 10). The output is
# kept in build/bench-wine.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
SKARNEL_TESTS=ON JOBS=${JOBS:-$(nproc)} scripts/build-windows.sh >/dev/null
linux=()
[[ -x build/test/display_setup/main_window/skarnel ]] && linux=(--linux-skarnel build/test/display_setup/main_window/skarnel)
{
  echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs"
  python3 benchmarks/wine_startup_bench.py --arch win64 --rounds "${ROUNDS:-10}" "${linux[@]}" build/mingw64
  python3 benchmarks/wine_startup_bench.py --arch win32 --rounds "${ROUNDS:-10}" build/mingw32
} 2>&1 | tee build/bench-wine.txt

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the picture of Skarnel's Win32 window under 64-bit Wine on a private
# Xvfb display, as docs/images/skarnel-window-windows.png: the client area in
# its start state (with no window manager there is no frame). Needs the cross
# build (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/mingw64
tests=$dir/display_setup/win32_window/tests
[[ -f $tests/skarnel_wine_tests.exe ]] || { echo "screenshot-windows: run scripts/build-windows.sh first" >&2; exit 1; }
bmp=$(mktemp --suffix=.bmp)
trap 'rm -f "$bmp"' EXIT
SKARNEL_SCREENSHOT="Z:${bmp//\//\\}" python3 serial_link/tests/wine/wine_run.py --display --peer tap -- \
  "$tests/skarnel_wine_tests.exe" "$dir/display_setup/win32_window/skarnel.exe" \
  --gtest_also_run_disabled_tests --gtest_filter='*Screenshot'
python3 scripts/bmp_to_png.py "$bmp" docs/images/skarnel-window-windows.png
echo docs/images/skarnel-window-windows.png

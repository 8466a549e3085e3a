#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds vardlink.dll and skarnel.exe for 64-bit and 32-bit Windows
# with mingw-w64 (Release: optimised and stripped), each with its import
# libraries:
#   build/mingw64/serial_link/   x86-64
#   build/mingw32/serial_link/   x86 (32-bit, __stdcall exports)
# holding vardlink.dll, vardlink.dll.a (MinGW), vardlink.lib (MSVC) and
# vardlink.def, and skarnel.exe in build/mingw*/display_setup/win32_window/.
# The Wine test programs are built too; SKARNEL_TESTS=OFF leaves them out.
# JOBS=n limits the parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
tests=${SKARNEL_TESTS:-ON}

for arch in x86_64 i686; do
  case $arch in
    x86_64) dir=build/mingw64 ;;
    i686) dir=build/mingw32 ;;
  esac
  echo "== vardlink.dll and skarnel.exe for $arch in $dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
    -DVARDLINK_MINGW_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release \
    -DSKARNEL_LIBRARY_ONLY=OFF -DSKARNEL_TESTS="$tests"
  cmake --build "$dir" -j "$jobs"
done

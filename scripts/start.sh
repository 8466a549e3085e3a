#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Skarnel and starts it. Without VARDLINK_COM1 in the environment,
# COM1 is the virtual customer display, which starts beside it; with it,
# Skarnel uses that device (VARDLINK_COM1=/dev/ttyUSB0 scripts/start.sh).
# JOBS=n limits the build's parallelism (default: all cores).
# A second start checks nothing that has not changed: the packages again only
# when dpkg's database or the package list has changed since the last check,
# CMake's configuration only when the build finds its inputs changed.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build/release
stamp=$tree/.packages-checked
if ! [[ -e $stamp && $stamp -nt scripts/install-deps.sh && $stamp -nt /var/lib/dpkg/status ]]; then
  scripts/install-deps.sh build run
  mkdir -p "$tree"
  touch "$stamp"
fi
# A tree that an older start made for make is configured again for Ninja,
# whose check of an unchanged tree takes milliseconds, not half a second.
if [[ -e $tree/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$tree/CMakeCache.txt"; then
  rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
fi
if [[ ! -e $tree/build.ninja ]]; then
  cmake -G Ninja -S . -B "$tree" -DSKARNEL_TESTS=OFF >/dev/null
fi
cmake --build "$tree" -j "${JOBS:-$(nproc)}" --target skarnel virtual_display
skarnel=$tree/display_setup/main_window/skarnel
if [[ -n "${VARDLINK_COM1:-}" ]]; then
  exec "$skarnel" "$@"
fi
exec virtual_display/run-with-skarnel.sh "$skarnel" "$@"

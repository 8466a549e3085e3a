#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Skarnel and starts it. Without VARDLINK_COM1 in the environment,
# COM1 is the virtual customer display, which starts beside it; with it,
# Skarnel uses that device (VARDLINK_COM1=/dev/ttyUSB0 scripts/start.sh).
# JOBS=n limits the build's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run
cmake -S . -B build/release -DSKARNEL_TESTS=OFF >/dev/null
cmake --build build/release -j "${JOBS:-$(nproc)}"
skarnel=build/release/display_setup/main_window/skarnel
if [[ -n "${VARDLINK_COM1:-}" ]]; then
  exec "$skarnel" "$@"
fi
exec virtual_display/run-with-skarnel.sh "$skarnel" "$@"

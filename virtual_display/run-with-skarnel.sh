#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the virtual display, then Skarnel with COM1 on the display's
# terminal, and stops the display when Skarnel ends.
#
#   run-with-skarnel.sh [SKARNEL [ARGS...]]
#
# SKARNEL defaults to build/release/display_setup/main_window/skarnel when run
# from the source tree, else to skarnel on PATH. The display program is taken
# from $VIRTUAL_DISPLAY, else from the same build tree as SKARNEL, else from
# beside this script (as installed), else from PATH.
set -euo pipefail
me=$(basename "$0" .sh)  # installed as skarnel-with-virtual-display

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
skarnel="${1:-}"
if [ $# -gt 0 ]; then shift; fi
if [ -z "$skarnel" ]; then
  skarnel="$root/build/release/display_setup/main_window/skarnel"
  [ -x "$skarnel" ] || skarnel="$(command -v skarnel || true)"
fi

build_dir="$(cd "$(dirname "$skarnel")/../.." 2>/dev/null && pwd || true)"
display="${VIRTUAL_DISPLAY:-}"
for candidate in "$build_dir/virtual_display/app/skarnel-virtual-display" \
  "$here/skarnel-virtual-display"; do
  if [ -z "$display" ] && [ -x "$candidate" ]; then display="$candidate"; fi
done
if [ -z "$display" ]; then
  display="$(command -v skarnel-virtual-display || true)"
fi
if [ -z "$display" ] || [ ! -x "$display" ]; then
  echo "$me: skarnel-virtual-display not found; build it or set VIRTUAL_DISPLAY" >&2
  exit 1
fi
if [ -z "$skarnel" ] || [ ! -x "$skarnel" ]; then
  echo "$me: Skarnel not found at ${skarnel:-build/release or PATH}" >&2
  exit 1
fi

# A directory of our own for the link, so that nobody else's file is in the way.
link_dir="$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/virtual-display.XXXXXX")"
link="$link_dir/com1"
display_pid=""
skarnel_pid=""

stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$skarnel_pid"
  stop "$display_pid"
  rm -rf "$link_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$display" --link "$link" &
display_pid=$!

# Wait up to ten seconds for the display to put its link in place.
for _ in $(seq 100); do
  [ -L "$link" ] && break
  if ! kill -0 "$display_pid" 2>/dev/null; then
    echo "$me: the virtual display did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -L "$link" ]; then
  echo "$me: the virtual display did not make its link $link" >&2
  exit 1
fi

echo "Skarnel's COM1 is the virtual display ($link)."
# Skarnel runs in the background so that a signal to this script is acted on
# at once (and passed on by cleanup), not only after Skarnel has ended.
VARDLINK_COM1="$link" "$skarnel" "$@" <&0 &
skarnel_pid=$!
status=0
wait "$skarnel_pid" || status=$?
skarnel_pid=""
exit "$status"

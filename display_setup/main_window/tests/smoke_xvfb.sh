#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Smoke test of the real window: starts it under Xvfb with COM1 on a
# pseudo-terminal, clicks "Self Test", expects 1F 40 on the line, closes the
# window as a window manager would, and expects exit code 0.
# Usage: smoke_xvfb.sh PATH/TO/skarnel [SCREENSHOT.png]
# With a second argument, the window is saved there before the click (needs
# ImageMagick's import).
set -euo pipefail
skarnel=$(realpath "$1")
screenshot=${2:+$(realpath -m "$2")}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "smoke: $*" >&2; exit 1; }
wait_for_file() {  # file, tenths of a second
  for ((i = 0; i < $2; i++)); do [[ -s $1 ]] && return 0; sleep 0.1; done
  return 1
}

# A virtual X server on a free display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_file "$work/display" 100 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# The display's end of the line: records what arrives until told to stop.
python3 "$here/smoke_line_peer.py" "$work" 25 &
pids+=($!)
wait_for_file "$work/tty" 50 || fail "no pseudo-terminal"

# (The suppressions matter only for a build with the leak checker.)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan_suppressions.txt"
VARDLINK_COM1=$(cat "$work/tty") QT_QPA_PLATFORM=xcb timeout 25 "$skarnel" \
  >"$work/skarnel.out" 2>&1 &
skarnel_pid=$!
pids+=("$skarnel_pid")

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^QuenvaleZelm_3\.75b$' | head -n1) ||
  fail "window did not appear: $(cat "$work/skarnel.out")"
sleep 0.5  # let the first paint finish
[[ -z $screenshot ]] || import -window "$window" "$screenshot"

# "Self Test": group box at 360,136, button at 18,53 in it, 90 x 22.
xdotool mousemove --window "$window" 423 200 click 1
wait_for_file "$work/seen" 50 || fail "no 1F 40 on the line, got: $(cat "$work/received" 2>/dev/null)"

python3 "$here/smoke_close_window.py" "$window"
status=0
wait "$skarnel_pid" || status=$?
touch "$work/stop"
[[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/skarnel.out")"
echo "smoke: Self Test wrote 1F 40, window closed, exit code 0"

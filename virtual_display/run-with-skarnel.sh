#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the virtual display, then Skarnel with COM1 on the display's
# terminal, and stops the display when Skarnel ends.
#
#   run-with-skarnel.sh [--] [SKARNEL] [SKARNEL-ARGUMENT...]
#   run-with-skarnel.sh --help | --version
#
# SKARNEL defaults to build/release/display_setup/main_window/skarnel when run
# from the source tree, else to skarnel on PATH. The display program is taken
# from $VIRTUAL_DISPLAY, else from the same build tree as SKARNEL, else from
# beside this script (as installed), else from PATH. Skarnel's arguments are
# checked by Skarnel itself, before the display starts.
set -euo pipefail
me=$(basename "$0" .sh)  # installed as skarnel-with-virtual-display

usage() {
  cat <<END
Usage: $me [--] [SKARNEL] [SKARNEL-ARGUMENT...]
       $me --help | --version
Starts the virtual customer display and Skarnel beside it, with Skarnel's COM1
on the display's terminal; stops the display when Skarnel ends.

  -h, --help     show this text and exit
  -V, --version  show the version and exit

SKARNEL is the program to start (default: skarnel on PATH). The arguments after
it, Qt's options among them (-platform NAME, -style NAME, ...), go to Skarnel.

Environment:
  VIRTUAL_DISPLAY  the display program to start
  XDG_RUNTIME_DIR  where the link's directory is made (default /tmp)
See skarnel-with-virtual-display(1).
END
}

# refuse MESSAGE: a wrong command line.
refuse() {
  printf "%s: %s\nTry '%s --help'.\n" "$me" "$1" "$me" >&2
  exit 2
}

show_version=""
case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  -V | --version)
    show_version=1
    shift
    [[ $# -eq 0 ]] || refuse "unexpected argument '$1'"
    ;;
  --) shift ;;
esac

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
skarnel=""
if [[ $# -gt 0 && $1 != -* ]]; then
  skarnel=$1
  shift
fi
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
if [[ -n $show_version ]]; then
  # The display is of the same build, and says its version without a window.
  version=$("$display" --version) || exit 1
  echo "$me ${version##* }"
  exit 0
fi
if [ -z "$skarnel" ] || [ ! -x "$skarnel" ]; then
  echo "$me: Skarnel not found at ${skarnel:-build/release or PATH}" >&2
  exit 1
fi
# A wrong argument for Skarnel is reported before any window opens: Skarnel
# reads its whole command line before it answers --version.
if [[ $# -gt 0 ]]; then
  refusal=0
  error=$("$skarnel" --version "$@" 2>&1 >/dev/null) || refusal=$?
  if [[ $refusal -eq 2 ]]; then
    error=${error%%$'\n'*}
    refuse "${error#skarnel: }"
  fi
fi

# A directory of our own for the link, so that nobody else's file is in the way.
link_dir="$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/virtual-display.XXXXXX")"
link="$link_dir/com1"
pid_file="$link_dir/display.pid"
display_pid=""
skarnel_pid=""

stop_skarnel() {
  if [ -n "$skarnel_pid" ] && kill -0 "$skarnel_pid" 2>/dev/null; then
    kill -TERM "$skarnel_pid" 2>/dev/null || true
    wait "$skarnel_pid" 2>/dev/null || true
  fi
}
# The display runs apart (--background): it is told to end, and has ended once
# it has removed its pid file, the last thing it does.
stop_display() {
  [ -n "$display_pid" ] || return 0
  kill -TERM "$display_pid" 2>/dev/null || true
  for _ in $(seq 100); do
    [ -e "$pid_file" ] || return 0
    kill -0 "$display_pid" 2>/dev/null || return 0
    sleep 0.1
  done
}
cleanup() {
  stop_skarnel
  stop_display
  rm -rf "$link_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The display at the screen's top left and Skarnel at its bottom right: side
# by side on a wide screen; on a narrower one Skarnel covers the display's
# line monitor, below the face, rather than the face. A -qwindowgeometry or
# -geometry of the caller's comes later on Skarnel's command line and wins.
# --background returns once the link is in place.
"$display" -qwindowgeometry +0+0 --background --pid-file "$pid_file" --link "$link" >/dev/null ||
  { echo "$me: the virtual display did not start" >&2; exit 1; }
display_pid=$(cat "$pid_file")

echo "Skarnel's COM1 is the virtual display ($link)."
# Skarnel runs in the background so that a signal to this script is acted on
# at once (and passed on by cleanup), not only after Skarnel has ended.
VARDLINK_COM1="$link" "$skarnel" -qwindowgeometry -0-0 "$@" <&0 &
skarnel_pid=$!
status=0
wait "$skarnel_pid" || status=$?
skarnel_pid=""
exit "$status"

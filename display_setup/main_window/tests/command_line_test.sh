#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program with each case's arguments, off screen, and checks its exit
# code and what it printed. A case that starts the window ends at its first
# paint (SKARNEL_QUIT_WHEN_SHOWN).
# Usage: command_line_test.sh PATH/TO/skarnel VERSION
set -euo pipefail
skarnel=$1
version=$2
export QT_QPA_PLATFORM=offscreen SKARNEL_QUIT_WHEN_SHOWN=1
unset DISPLAY WAYLAND_DISPLAY

try="Try 'skarnel --help'\\."
advice="; set DISPLAY, or start with -platform offscreen"
# arguments | output (stdout, or stderr with stdout to that file) | exit code |
# pattern that the whole output must match
cases=(
  "--version|stdout|0|skarnel ${version//./\\.}"
  "-V|stdout|0|skarnel ${version//./\\.}"
  "--help|stdout|0|Usage: skarnel .*--version.*VARDLINK_COMn.*"
  "-h|stdout|0|Usage: skarnel .*"
  "-platform offscreen --version|stdout|0|skarnel ${version//./\\.}"
  "--style=Fusion --help|stdout|0|Usage: skarnel .*"
  "-style --help|stdout|0|shown [0-9.]+"
  "-qwindowgeometry +0-0 -reverse|stdout|0|shown [0-9.]+"
  "|stdout|0|shown [0-9.]+"
  "--version|/dev/full|1|skarnel: could not write to standard output"
  "--frobnicate COM9|/dev/null|2|skarnel: unknown option '--frobnicate' $try"
  "-x=1|/dev/null|2|skarnel: unknown option '-x' $try"
  "COM9|/dev/null|2|skarnel: unexpected argument 'COM9' $try"
  "-- --help|/dev/null|2|skarnel: unexpected argument '--help' $try"
  "-platform|/dev/null|2|skarnel: Missing value after '-platform'\\. $try"
  "-platform xcb|/dev/null|1|skarnel: no display: DISPLAY is not set$advice"
  "-platform xcb -display :987654|/dev/null|1|skarnel: no display: no X server answers at :987654$advice"
)

failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r args output want_code pattern <<<"$case"
  read -r -a argv <<<"$args"
  code=0
  if [[ $output == stdout ]]; then
    got=$(timeout 30 "$skarnel" "${argv[@]}" 2>/dev/null) || code=$?
  else
    got=$(timeout 30 "$skarnel" "${argv[@]}" 2>&1 >"$output") || code=$?
  fi
  got=${got//$'\n'/ }
  if [[ $code != "$want_code" ]] || ! [[ $got =~ ^${pattern}\ ?$ ]]; then
    echo "FAIL skarnel $args: exit $code (want $want_code), printed: $got" >&2
    failed=1
  else
    echo "ok   skarnel $args"
  fi
done
exit "$failed"

#!/bin/bash
# SPDX-License-Identifier: MIT
# The integrator's loop of serial_link/README.md: a virtual cash register on a
# link, a program that fetches the journal through COM1, the records back.
#
#   integrator_loop.sh REGISTER JOURNAL PROGRAM [ARG]...
set -euo pipefail

register=$1
journal=$2
shift 2

work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$register" --background --pid-file "$work/pid" --link "$work/ecr" --journal "$journal" \
  --log "$work/log" >/dev/null
pid=$(cat "$work/pid")

VARDLINK_COM1=$work/ecr "$@" >"$work/records"

# The journal's records, as the program prints them.
grep -v '^[[:space:]]*#' "$journal" | sed 's/#.*//; s/[[:space:]]*$//' | grep -v '^$' >"$work/want"
if ! diff "$work/want" "$work/records"; then
  echo "the records differ from $journal; the register's log:" >&2
  cat "$work/log" >&2
  exit 1
fi
echo "$(wc -l <"$work/records") records came back"

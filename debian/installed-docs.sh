#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the installed copies of the project's pages read right outside the
# source tree: what only the source tree has (its paths, its build and test
# commands) stands between "<!-- source tree -->" and "<!-- /source tree -->"
# lines and is left out, and links to a page of docs/ point to the copy
# installed beside.
# Usage: debian/installed-docs.sh FILE.md...
set -eu
for page in "$@"; do
  sed -i -e '/^<!-- source tree -->$/,/^<!-- \/source tree -->$/d' \
    -e 's|\[docs/\([a-z-]*\.md\)\]|[\1]|g' -e 's|](\.\./docs/\([a-z-]*\.md\)\(#[a-z-]*\)\{0,1\})|](\1\2)|g' \
    "$page"
done

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from this tree (the package build skips the
# tests, which scripts/test.sh runs) and checks them with lintian.
# The build runs in a copy under build/packages/, which then holds the .deb
# files (the -dbgsym ones with the debug symbols among them), the .buildinfo
# and the .changes that lists them all. JOBS=n limits the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build package

out=$PWD/build/packages
version=$(dpkg-parsechangelog -S Version)
source=$(dpkg-parsechangelog -S Source)
tree=$out/src/$source-${version%%-*}

# The tree as git sees it (tracked and new files, nothing ignored), else as
# it stands without the build folders.
rm -rf "$out"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c '[ -e "{}" ] && printf "%s\0" "{}"' | tar -c --null -T - | tar -x -C "$tree"
else
  tar -c --exclude='./build*' --exclude=./.git . | tar -x -C "$tree"
fi

echo "== dpkg-buildpackage ($source $version)"
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=${JOBS:-$(nproc)}" dpkg-buildpackage -b -us -uc)
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes "$out"/
rm -rf "$out/src"

# Every file that the .changes lists is beside it, as lintian, dcmd and
# debsign expect.
changes=$(ls "$out"/*.changes)
awk '/^Files:/ { files = 1; next } /^[^ ]/ { files = 0 } files && NF == 5 { print $5 }' "$changes" |
  while read -r file; do
    [[ -f "$out/$file" ]] || { echo "package: $changes lists $file, which is not beside it" >&2; exit 1; }
  done

echo "== lintian"
lintian --fail-on error --info "$changes"
ls -1 "$out"/*.deb

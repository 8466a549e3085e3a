#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists every source file in a tests folder, in fuzz/ or in benchmarks/ that
# no build file or script names, and exits 1 if there is one: a test that is
# never built never fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# A file counts as built when its name, or its name without the extension (a
# target named after its source), appears in a CMakeLists.txt or .cmake file
# of its own folder or of a folder above it; a helper run by a script counts
# when a script of its own folder or scripts/ names it.
named_above() {
  local file=$1 name stem dir
  name=$(basename "$file")
  stem=${name%.*}
  dir=$(dirname "$file")
  local users
  users=$(grep -lsF -- "$name" "$dir"/*.sh "$dir"/*.py scripts/*.sh || true)
  if grep -qvxF -- "$file" <<<"$users"; then return 0; fi
  while :; do
    if grep -qsE -- "(^|[^A-Za-z0-9_])($name|$stem)([^A-Za-z0-9_.]|$)" \
        "$dir"/CMakeLists.txt "$dir"/*.cmake; then
      return 0
    fi
    [[ "$dir" == . ]] && break
    dir=$(dirname "$dir")
  done
  return 1
}

missing=0
while IFS= read -r file; do
  file=${file#./}
  if ! named_above "$file"; then
    echo "not built: $file"
    missing=1
  fi
done < <(git ls-files -- '*/tests/*' 'fuzz/*' 'benchmarks/*' \
  | grep -E '\.(c|cpp|sh|py)$')
exit "$missing"

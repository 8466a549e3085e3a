#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists every source file and script that lacks its licence line at the top
# and exits 1 if there is one. With --fix, adds the line to each of them in
# the comment syntax of its language instead.
# Usage: scripts/check-spdx.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

line="SPDX-License-Identifier: MIT"

# The files that carry no licence line: formats without comments, data read
# byte for byte, images, and the documents. Shell patterns on the path.
exempt=(
  '*.png' '*.jpg' '*.ico'
  'fuzz/corpus/*'
  '*.json' '*.def'
  '*.md' 'LICENSE' 'debian/README.source' 'docs/windows-readme.txt'
  'debian/changelog' 'debian/copyright' 'debian/source/format'
  'serial_link/tests/exports.txt'
)

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . \( -name .git -o -path './build*' -o -path './obj-*' -o -path './debian/.debhelper' \) -prune \
      -o -type f -print | sed 's|^\./||'
  fi
}

is_exempt() {
  local pattern
  for pattern in "${exempt[@]}"; do
    # shellcheck disable=SC2053
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

# The comment that carries the line in FILE, or nothing when the file's
# language is not known.
comment_for() {
  local file=$1 name=${1##*/}
  name=${name%.in}
  case "$name" in
    *.c | *.cc | *.cpp | *.h | *.hpp) echo "// $line" ;;
    *.map) echo "/* $line */" ;;
    *.xml | *.svg | *.ui | *.qrc) echo "<!-- $line -->" ;;
    *.[1-8]) echo ".\\\" $line" ;;
    CMakeLists.txt | *.cmake | *.sh | *.py | *.desktop | *.pc | *.install | *.symbols | *.txt \
      | *.yaml | *.yml | *.journal | .gitignore | .clang-format | control | rules) echo "# $line" ;;
    *)
      if head -c 2 "$file" | grep -q '^#!'; then echo "# $line"; fi ;;
  esac
}

# Whether FILE's first lines hold the licence line (after a "#!" or an
# XML declaration).
has_line() {
  head -n 3 "$1" | grep -qF "$line"
}

add_line() {
  local file=$1 comment=$2 first
  first=$(head -n 1 "$file")
  if [[ $first == '#!'* || $first == '<?xml'* ]]; then
    { printf '%s\n%s\n' "$first" "$comment"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { printf '%s\n' "$comment"; cat "$file"; } >"$file.spdx"
  fi
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
}

missing=0
while IFS= read -r file; do
  [[ -f $file ]] || continue
  is_exempt "$file" && continue
  has_line "$file" && continue
  comment=$(comment_for "$file")
  if ((fix)) && [[ -n $comment ]]; then
    add_line "$file" "$comment"
    echo "added: $file"
  elif [[ -z $comment ]]; then
    echo "$file: no licence line, and no known comment syntax (add it by hand or list it as exempt in $0)"
    missing=1
  else
    echo "$file"
    missing=1
  fi
done < <(list_files)

if ((missing)); then
  ((fix)) || echo "check-spdx: the files above lack \"$line\" at the top; scripts/check-spdx.sh --fix adds it" >&2
  exit 1
fi

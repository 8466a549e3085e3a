#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds vardlink.dll for 64-bit and 32-bit Windows (scripts/build-windows.sh)
# and zips what a Windows user or integrator needs into
# build/vardlink-windows-VERSION.zip:
#   README.txt      for Windows users: which file, where, COM numbers, Skarnel
#   x64/ and x86/   the files of PER_ARCH_FILES, from build/mingw64 and
#                   build/mingw32: vardlink.dll, vardlink.dll.a, vardlink.lib,
#                   vardlink.def and skarnel.exe beside the DLL
#   include/        vardlink.h
#   windows.md      declarations for C, C#, VB.NET/VBA and Delphi
#   LICENSE.txt     the licence, which must go with every copy
# Text files get CRLF line endings.
set -euo pipefail
cd "$(dirname "$0")/.."
# Per architecture, relative to the build folder. A Windows program of the
# project is added here (its path in the build) and in the build script.
PER_ARCH_FILES=(
  serial_link/vardlink.dll
  serial_link/vardlink.dll.a
  serial_link/vardlink.lib
  serial_link/vardlink.def
  display_setup/win32_window/skarnel.exe
)
TEXT_SUFFIXES='\.(txt|md|h|def)$'

scripts/build-windows.sh
version=$(sed -n 's/^project(Skarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }
command -v zip >/dev/null || { echo "package-windows: zip is missing (Debian package zip)" >&2; exit 1; }

name=vardlink-windows-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root/include"
for pair in x64:build/mingw64 x86:build/mingw32; do
  folder=${pair%%:*}
  built=${pair#*:}
  mkdir -p "$root/$folder"
  for file in "${PER_ARCH_FILES[@]}"; do
    [[ -f "$built/$file" ]] || { echo "package-windows: $built/$file was not built" >&2; exit 1; }
    cp "$built/$file" "$root/$folder/"
  done
done
cp serial_link/include/vardlink.h "$root/include/"
cp docs/windows.md "$root/windows.md"
cp LICENSE "$root/LICENSE.txt"
sed "s/@VERSION@/$version/" docs/windows-readme.txt >"$root/README.txt"
while IFS= read -r -d '' file; do
  if [[ $file =~ $TEXT_SUFFIXES ]]; then
    sed -i 's/\r$//; s/$/\r/' "$file"
  fi
done < <(find "$root" -type f -print0)
out=$PWD/build/$name.zip
rm -f "$out"
(cd "$stage" && zip -qr -X "$out" "$name")
echo "$out"

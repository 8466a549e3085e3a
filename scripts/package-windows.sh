#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds vardlink.dll for 64-bit and 32-bit Windows (scripts/build-windows.sh)
# and zips what an integrator needs into build/vardlink-windows-VERSION.zip:
#   x64/ and x86/   vardlink.dll, vardlink.dll.a, vardlink.lib, vardlink.def,
#                   and skarnel.exe beside the DLL
#   include/        vardlink.h
#   windows.md      declarations for C, C#, VB.NET/VBA and Delphi
#   LICENSE         the licence, which must go with every copy
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
version=$(sed -n 's/^project(Skarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }
command -v zip >/dev/null || { echo "package-windows: zip is missing (Debian package zip)" >&2; exit 1; }

name=vardlink-windows-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/include"
for pair in x64:build/mingw64 x86:build/mingw32; do
  folder=${pair%%:*}
  built=${pair#*:}/serial_link
  mkdir -p "$stage/$name/$folder"
  for file in vardlink.dll vardlink.dll.a vardlink.lib vardlink.def; do
    [[ -f "$built/$file" ]] || { echo "package-windows: $built/$file was not built" >&2; exit 1; }
    cp "$built/$file" "$stage/$name/$folder/"
  done
  program=${pair#*:}/display_setup/win32_window/skarnel.exe
  [[ -f "$program" ]] || { echo "package-windows: $program was not built" >&2; exit 1; }
  cp "$program" "$stage/$name/$folder/"
done
cp serial_link/include/vardlink.h "$stage/$name/include/"
cp docs/windows.md "$stage/$name/windows.md"
cp LICENSE "$stage/$name/LICENSE"
out=$PWD/build/$name.zip
rm -f "$out"
(cd "$stage" && zip -qr -X "$out" "$name")
echo "$out"

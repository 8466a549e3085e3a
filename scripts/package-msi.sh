#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Skarnel for 64-bit and 32-bit Windows (scripts/build-windows.sh) and
# copies its Windows Installer packages to build/:
#   skarnel-VERSION-x64.msi   skarnel.exe and vardlink.dll, 64-bit
#   skarnel-VERSION-x86.msi   the same, 32-bit
# Each installs for all users under Program Files\Skarnel with a Start-menu
# entry, replaces an older version of its architecture and uninstalls
# cleanly; msiexec /i PACKAGE /qn installs it silently (Group Policy and
# software distribution do the same). The packages are made with wixl
# (Debian's package wixl).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v wixl >/dev/null || { echo "package-msi: wixl is missing (Debian package wixl)" >&2; exit 1; }
scripts/build-windows.sh
for dir in build/mingw64 build/mingw32; do
  cmake --build "$dir" --target skarnel_msi
  found=("$dir"/display_setup/win32_window/skarnel-*.msi)
  [[ ${#found[@]} -eq 1 && -f "${found[0]}" ]] || { echo "package-msi: no package in $dir" >&2; exit 1; }
  cp "${found[0]}" build/
  echo "$PWD/build/$(basename "${found[0]}")"
done

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds vardlink.dll for 64-bit and 32-bit Windows
# (scripts/build-windows.sh) and runs the same tests on each: the 64-bit DLL
# under 64-bit Wine, the 32-bit one in a 32-bit Wine prefix (WINEARCH=win32,
# Debian's wine32 from the i386 architecture). Every test runs in a private
# Wine prefix in a temporary folder, against a Linux peer on a
# pseudo-terminal mapped to the COM ports, and skarnel.exe with a test program
# of ours clicking it. Then builds the integrators' zip
# (scripts/package-windows.sh) and checks what it holds, and Skarnel's
# Windows Installer packages (scripts/package-msi.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
jobs=${JOBS:-$(nproc)}
SKARNEL_TESTS=ON JOBS=$jobs scripts/build-windows.sh
for dir in build/mingw64 build/mingw32; do
  echo "== Wine tests in $dir"
  # Most of a Wine test is waiting (the Wine server, time-outs): twice the jobs.
  ctest --test-dir "$dir" --output-on-failure -j "$((jobs * 2))" --timeout 300
done
echo "== the integrators' zip"
zip=$(scripts/package-windows.sh | tail -n 1)
listed=$(unzip -Z1 "$zip")
top=$(basename "$zip" .zip)
for file in README.txt LICENSE.txt windows.md include/vardlink.h \
  x64/vardlink.dll x64/vardlink.lib x64/vardlink.dll.a x64/vardlink.def x64/skarnel.exe \
  x86/vardlink.dll x86/vardlink.lib x86/vardlink.dll.a x86/vardlink.def x86/skarnel.exe; do
  grep -qx "$top/$file" <<<"$listed" || { echo "test-wine: $zip lacks $file" >&2; exit 1; }
done
# Every text file has CRLF line endings, on every line.
python3 - "$zip" "$top" README.txt LICENSE.txt windows.md include/vardlink.h \
  x64/vardlink.def x86/vardlink.def <<'CHECK'
import sys, zipfile
archive, top = zipfile.ZipFile(sys.argv[1]), sys.argv[2]
for name in sys.argv[3:]:
    data = archive.read(top + "/" + name)
    if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
        sys.exit("test-wine: %s/%s has lines without CRLF" % (top, name))
CHECK
unzip -p "$zip" "$top/README.txt" | grep -q "version [0-9]" ||
  { echo "test-wine: README.txt in $zip names no version" >&2; exit 1; }
echo "== Skarnel's Windows Installer packages"
# Installed, upgraded and removed under Wine by the CTest test
# wine.skarnel.msi_install_upgrade_uninstall above.
for msi in $(scripts/package-msi.sh | grep '\.msi$'); do
  msiinfo export "$msi" Property | grep -q "^ProductVersion" || { echo "test-wine: $msi has no version" >&2; exit 1; }
done

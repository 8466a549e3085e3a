#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library on real kernel drivers: boots Debian's own kernel under QEMU
# with the library and its guest program in an initramfs, and checks what
# the guest's 16550 (the 8250 driver) and an FTDI USB serial adapter
# (ftdi_sio) were programmed with (serial_link/tests/qemu/qemu_tier.py).
# The kernel and udev packages are fetched with apt-get download and
# unpacked under build/qemu, not installed; the uncompressed vmlinux is kept
# there, so a second run fetches nothing. Where QEMU cannot run, it says why
# and skips.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
jobs=${JOBS:-$(nproc)}
cache=build/qemu

skip() {
  echo "test-qemu: SKIPPED: $*"
  exit 0
}
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
[[ $(uname -m) == x86_64 ]] || skip "the guest is x86_64 and this machine is $(uname -m)"

# Debian's kernel (the metapackage names the real package) into $version.
fetch_kernel() {
  local package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)
  [[ -n "$package" ]] || skip "apt knows no linux-image-amd64 (no Debian archive configured)"
  version=${package#linux-image-}
  [[ -f "$cache/$version/vmlinux" && -f "$cache/$version/udev/bin/udevadm" ]] && return
  rm -rf "$cache"/[0-9]*-amd64 && mkdir -p "$cache/$version/debs"
  (cd "$cache/$version/debs" && apt-get download -q "$package" udev) ||
    skip "apt-get download $package udev failed (no network to the Debian archive?)"
  dpkg-deb -x "$cache/$version/debs/$package"_*.deb "$cache/$version/kernel"
  dpkg-deb -x "$cache/$version"/debs/udev_*.deb "$cache/$version/udev"
  mkdir -p "$cache/$version/modules"
  for module in $(python3 serial_link/tests/qemu/qemu_tier.py --list-modules); do
    find "$cache/$version/kernel/lib/modules" -name "$module.ko" -exec cp {} "$cache/$version/modules/" \;
    [[ -f "$cache/$version/modules/$module.ko" ]] || { echo "test-qemu: $package lacks $module.ko" >&2; exit 1; }
  done
  python3 serial_link/tests/qemu/extract_vmlinux.py \
    "$cache/$version/kernel/boot/vmlinuz-$version" "$cache/$version/vmlinux"
  rm -rf "$cache/$version/debs" "$cache/$version/kernel"
}
fetch_kernel

# The shared library as integrators load it, vardlink-ports and the guest:
# from the test tree that scripts/test.sh has built, else from a tree of
# their own.
tree=build/test
if [[ ! -f "$tree/CMakeCache.txt" ]]; then
  tree=$cache/build
  cmake -S . -B "$tree" -DSKARNEL_TESTS=ON -DSKARNEL_LIBRARY_ONLY=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$tree" -j "$jobs" --target vardlink vardlink-ports vardlink_qemu_guest >/dev/null
python3 serial_link/tests/qemu/qemu_tier.py --kernel "$cache/$version/vmlinux" \
  --modules "$cache/$version/modules" --udev "$cache/$version/udev" \
  --guest "$tree/serial_link/tests/qemu/vardlink_qemu_guest" \
  --ports "$tree/serial_link/tools/vardlink-ports" --work "$cache/work"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that a build needs, when they are missing.
# Usage: scripts/install-deps.sh GROUP...   (groups: build run test windows package)
# The windows group (cross build and Wine tests) includes wine32 from the
# i386 architecture, which is added to dpkg when it is missing.
# Safe to run again; uses sudo when not root.
set -euo pipefail

declare -A GROUP
GROUP[build]="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev qt6-base-dev libgl-dev libzint-dev libfontconfig-dev"
GROUP[run]="fonts-wqy-microhei fonts-liberation xfonts-base"
GROUP[test]="python3 qemu-system-x86 busybox-static cpio ser2net xvfb xdotool x11-utils libzxing-dev libbenchmark-dev clang libclang-rt-14-dev"
GROUP[windows]="g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 llvm clang lld mono-mcs python3 zip unzip wixl msitools"
GROUP[package]="debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils man-db debootstrap"

wanted=()
for group in "$@"; do
  [[ -n "${GROUP[$group]:-}" ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
  for pkg in ${GROUP[$group]}; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || wanted+=("$pkg")
  done
done
((${#wanted[@]})) || exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${wanted[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing: ${wanted[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ " ${wanted[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture for wine32"
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${wanted[@]}"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages (scripts/package.sh, with lintian), installs them
# with apt into a fresh Debian 12 root, and checks them there: the programs
# start, a C program builds against the library through pkg-config, the
# manual is found; then removes them and checks that nothing of theirs is
# left. Needs root (or sudo) and the Debian mirror of /etc/apt/sources.list*.
# The root's tarball and apt's downloads are kept in build/package-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "test-packages: needs root or sudo (chroot)" >&2; exit 1; }
  exec sudo --preserve-env=JOBS "$0" "$@"
fi
started=$SECONDS
scripts/package.sh
packages=(libvardlink1 libvardlink-dev vardlink-tools skarnel skarnel-virtual-display)
version=$(dpkg-parsechangelog -S Version)

work=$PWD/build/package-test
root=$work/root
seed=$work/bookworm-minbase.tar
mkdir -p "$work/apt-archives/partial"

fail() { echo "test-packages: $*" >&2; exit 1; }
step() { echo "== $* (at $((SECONDS - started)) s)"; }
unmount_all() {
  local mount
  for mount in "$root/var/cache/apt/archives" "$root/proc"; do
    if mountpoint -q "$mount" 2>/dev/null; then umount -l "$mount"; fi
  done
}
trap unmount_all EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 HOME=/root "$@"; }

# The Debian mirror that this machine uses for bookworm.
mirror() {
  {
    grep -hsE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      sed -E 's/\[[^]]*\]//' | awk '$3 == "bookworm" { print $2 }'
    awk 'BEGIN { RS = ""; FS = "\n" }
         /(^|\n)Suites:[^\n]*bookworm([ \n]|$)/ && /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
           for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, u, " "); print u[2] } }' \
      /etc/apt/sources.list.d/*.sources 2>/dev/null
  } | head -n 1
}

# A fresh minimal root, from the cached tarball once debootstrap has made it.
unmount_all
rm -rf --one-file-system "$root"
if [[ ! -s $seed ]]; then
  url=$(mirror)
  [[ -n $url ]] || fail "no bookworm mirror found in /etc/apt/sources.list*"
  step "debootstrap bookworm from $url"
  rm -rf "$work/seed"
  debootstrap --variant=minbase bookworm "$work/seed" "$url" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: $(tail -n 5 "$work/debootstrap.log")"
  tar -C "$work/seed" -cf "$seed.part" . && mv "$seed.part" "$seed"
  rm -rf "$work/seed"
fi
mkdir -p "$root"
tar -C "$root" -xf "$seed"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind "$work/apt-archives" "$root/var/cache/apt/archives"
mkdir -p "$root/tmp/debs"
for package in "${packages[@]}"; do
  cp "build/packages/${package}_${version}_"*.deb "$root/tmp/debs/"
done

step "apt install ./*.deb"
export DEBIAN_FRONTEND=noninteractive
in_root apt-get update -q >/dev/null
in_root sh -c 'cd /tmp/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./*.deb gcc libc6-dev pkgconf cmake make man-db' \
  >"$work/apt-install.log" 2>&1 || fail "apt install failed: $(tail -n 20 "$work/apt-install.log")"

step "--version of every program"
got=$(in_root skarnel --version)
[[ $got == "skarnel ${version%%-*}" ]] || fail "skarnel --version printed '$got'"
for program in skarnel-virtual-display vardlink-ports vardlink-register; do
  got=$(in_root "$program" --version 2>&1) || fail "$program --version failed: $got"
  [[ $got == *"${version%%-*}"* ]] || fail "$program --version printed '$got'"
done

step "skarnel off screen"
code=0
in_root env QT_QPA_PLATFORM=offscreen timeout 2 skarnel >"$work/skarnel.log" 2>&1 || code=$?
[[ $code == 124 ]] || fail "skarnel ended by itself (exit $code) before 2 s: $(cat "$work/skarnel.log")"

step "a C program against the installed library"
cat >"$root/tmp/checksum.c" <<'PROGRAM'
#include <stdio.h>
#include <vardlink.h>

int main(void) {
  const uint8_t frame[] = {0x02, 0x41, 0x42, 0x03};
  printf("checksum %02X\n", CalcChecksum(frame, (int32_t)sizeof frame));
  return 0;
}
PROGRAM
in_root sh -c 'gcc -Wall -Werror -o /tmp/checksum /tmp/checksum.c $(pkg-config --cflags --libs vardlink)' ||
  fail "the C program did not build"
flags=$(in_root pkg-config --cflags --libs vardlink | xargs)  # xargs drops the trailing space
[[ $flags == "-lvardlink" ]] || fail "pkg-config gives '$flags', not just -lvardlink"
got=$(in_root /tmp/checksum)
[[ $got == "checksum "?? ]] || fail "the C program printed '$got'"

step "a CMake project with find_package(vardlink 1 REQUIRED)"
rm -rf "$root/tmp/consumer"
cp -r serial_link/tests/install_consumer "$root/tmp/consumer"
in_root sh -c 'cmake -S /tmp/consumer -B /tmp/consumer/build && cmake --build /tmp/consumer/build' \
  >"$work/consumer.log" 2>&1 || fail "the CMake project did not build: $(tail -n 20 "$work/consumer.log")"
got=$(in_root /tmp/consumer/build/checksum)
[[ $got == 0x53 ]] || fail "the CMake-built program printed '$got'"

step "the examples of libvardlink-dev"
examples=/usr/share/doc/libvardlink-dev/examples
for example in loopback.c loopback.py flow_bill.c flow_bill.py pty_loopback.py; do
  [[ -f $root$examples/$example || -f $root$examples/$example.gz ]] || fail "$examples/$example is not installed"
done
in_root sh -c "cd /tmp && gcc -Wall -Werror -o loopback $examples/loopback.c \$(pkg-config --cflags --libs vardlink)" ||
  fail "$examples/loopback.c did not build"

step "installed pages name no source-tree paths"
source_paths='(^|[[:space:]`("])(build/|scripts/|serial_link/|display_setup/|virtual_display/|virtual_register/|docs/|common/)'
for package in "${packages[@]}"; do
  for page in $(in_root dpkg -L "$package" | grep -E '^/usr/share/(doc/[^/]+/[^/]+\.md(\.gz)?|man/man[0-9]/.*\.gz)$'); do
    if found=$(zcat -f "$root$page" | grep -nE "$source_paths"); then
      fail "$page names source-tree paths: $found"
    fi
  done
done

step "menu entries"
for entry in skarnel skarnel-virtual-display; do
  file=/usr/share/applications/$entry.desktop
  [[ -f $root$file ]] || fail "$file is not installed"
  exec_line=$(sed -n 's/^Exec=//p' "$root$file")
  in_root sh -c "command -v ${exec_line%% *}" >/dev/null || fail "$file starts '${exec_line%% *}', which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$root$file")
  [[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$file's icon $icon is not installed"
done

step "man -w skarnel"
in_root man -w skarnel >/dev/null || fail "man -w skarnel found no manual page"

step "apt purge"
files=$(in_root dpkg -L "${packages[@]}" | sort -u)
in_root apt-get purge -y -q "${packages[@]}" >"$work/apt-purge.log" 2>&1 ||
  fail "apt purge failed: $(tail -n 20 "$work/apt-purge.log")"
for package in "${packages[@]}"; do
  ! in_root dpkg -L "$package" >/dev/null 2>&1 || fail "$package is still known to dpkg"
done
left=$(while IFS= read -r file; do
  [[ -e $root$file && ! -d $root$file ]] && echo "$file"
done <<<"$files"
  find "$root/usr" "$root/etc" \( -name '*vardlink*' -o -name '*skarnel*' \) -print | sed "s|^$root||")
[[ -z $left ]] || fail "left behind after purge: $left"

unmount_all
rm -rf --one-file-system "$root"
echo "test-packages: all checks passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build tree under a prefix of its own (cmake --install --prefix)
# and builds a program against it twice, as the library's README says: with
# find_package(vardlink 1 REQUIRED) and with pkg-config. Both must find the
# installed header and library under that prefix and run.
# Usage: install_prefix_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
consumer=$2/serial_link/tests/install_consumer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_prefix_test: $*" >&2; exit 1; }

prefix=$work/opt/vardlink
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name vardlink.pc)
[[ -n "$pc" ]] || fail "no vardlink.pc under $prefix"
libdir=$(dirname "$(find "$prefix" -name 'libvardlink.so.1')")

echo "== find_package(vardlink 1 REQUIRED)"
cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "find_package(vardlink 1 REQUIRED) refused the install"; }
cmake --build "$work/cmake-build" >"$work/log" 2>&1 || { cat "$work/log"; fail "cmake build failed"; }
out=$(LD_LIBRARY_PATH=$libdir "$work/cmake-build/checksum")
[[ $out == 0x53 ]] || fail "the CMake-built program printed '$out', not 0x53"

echo "== pkg-config"
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs vardlink)
[[ $flags == *"-I$prefix/include"* ]] || fail "pkg-config gives '$flags', not -I$prefix/include"
[[ $flags == *"-L$libdir"* ]] || fail "pkg-config gives '$flags', not -L$libdir"
# shellcheck disable=SC2086
cc "$consumer/checksum.c" $flags -o "$work/checksum" || fail "cc with '$flags' failed"
out=$(LD_LIBRARY_PATH=$libdir "$work/checksum")
[[ $out == 0x53 ]] || fail "the pkg-config-built program printed '$out', not 0x53"
echo "install_prefix_test: both builds found $prefix"

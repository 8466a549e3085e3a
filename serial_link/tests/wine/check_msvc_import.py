#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Links a program the way an MSVC-style toolchain does (clang for the
*-pc-windows-msvc target, lld-link, no MinGW runtime) against vardlink.lib,
and checks with llvm-readobj that it imports exactly the names in EXPECTED
from vardlink.dll, undecorated.

  check_msvc_import.py CLANG LLD_LINK LLVM_READOBJ ARCH LIB INCLUDE_DIR SOURCE EXPECTED
"""

import re
import subprocess
import sys
import tempfile

TARGETS = {"x86_64": ("x86_64-pc-windows-msvc", "x64"), "i686": ("i686-pc-windows-msvc", "x86")}


def main():
    clang, lld_link, readobj, arch, lib, include, source, expected = sys.argv[1:9]
    target, machine = TARGETS[arch]
    with open(expected, encoding="utf-8") as f:
        names = set(line.strip() for line in f if line.strip())
    with tempfile.TemporaryDirectory() as work:
        obj, exe = work + "/user.obj", work + "/user.exe"
        subprocess.run([clang, "--target=" + target, "-ffreestanding", "-I", include, "-c",
                        source, "-o", obj], check=True)
        subprocess.run([lld_link, "/nologo", "/nodefaultlib", "/entry:Entry",
                        "/subsystem:console", "/machine:" + machine, obj, lib, "/out:" + exe],
                       check=True)
        dump = subprocess.run([readobj, "--coff-imports", exe], capture_output=True, text=True,
                              check=True).stdout
    imported = set()
    for block in dump.split("Import {")[1:]:
        if re.search(r"Name:\s*vardlink\.dll", block):
            imported |= set(re.findall(r"Symbol:\s*(\S+)", block))
    problems = []
    if names - imported:
        problems.append("not imported by name: %s" % sorted(names - imported))
    if imported - names:
        problems.append("unexpected imports: %s" % sorted(imported - names))
    for problem in problems:
        print("check_msvc_import: " + problem, file=sys.stderr)
    if not problems:
        print("%d exports imported from vardlink.dll by their plain names" % len(imported))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

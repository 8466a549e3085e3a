#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes an import library from the shipped vardlink.def each way an
integrator may: binutils' dlltool and llvm-dlltool, each with and without -k.
Links a program that calls every export against each, and checks with
objdump -p that every name it imports from vardlink.dll is one the DLL
exports (else Windows stops the program at load with an unimplemented
function).

  check_def_import.py DLLTOOL LLVM_DLLTOOL|- CC OBJDUMP ARCH DEF DLL INCLUDE_DIR SOURCE
"""

import re
import subprocess
import sys
import tempfile

MACHINES = {"x86_64": "i386:x86-64", "i686": "i386"}


def imported_from_vardlink(objdump, image):
    dump = subprocess.run([objdump, "-p", image], capture_output=True, text=True,
                          check=True).stdout
    names = set()
    for block in re.split(r"\n\s*DLL Name:\s*", dump)[1:]:
        if block.split(None, 1)[0].lower() == "vardlink.dll":
            section = block.split("\n\n", 1)[0]
            names |= set(re.findall(r"^\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", section, re.M))
    return names


def exported(objdump, dll):
    dump = subprocess.run([objdump, "-p", dll], capture_output=True, text=True,
                          check=True).stdout
    table = dump.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)\s*$", table, re.M))


def main():
    dlltool, llvm_dlltool, cc, objdump, arch, def_file, dll, include, source = sys.argv[1:10]
    exports = exported(objdump, dll)
    ways = [("dlltool", [dlltool]), ("dlltool -k", [dlltool, "-k"])]
    if llvm_dlltool != "-":
        ways += [("llvm-dlltool", [llvm_dlltool, "-m", MACHINES[arch]]),
                 ("llvm-dlltool -k", [llvm_dlltool, "-m", MACHINES[arch], "-k"])]
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for way, command in ways:
            lib, image = work + "/vardlink.a", work + "/user.dll"
            subprocess.run(command + ["-D", "vardlink.dll", "-d", def_file, "-l", lib], check=True)
            linked = subprocess.run([cc, "-shared", "-nostdlib", "-I", include, source, lib,
                                     "-o", image], capture_output=True, text=True)
            if linked.returncode != 0:
                problems.append("%s: the program does not link: %s" % (way, linked.stderr.strip()))
                continue
            imported = imported_from_vardlink(objdump, image)
            if not imported:
                problems.append("%s: nothing imported from vardlink.dll" % way)
            elif imported - exports:
                problems.append("%s: imports names the DLL does not export: %s" %
                                (way, sorted(imported - exports)))
            else:
                print("%s: %d names imported, all exported" % (way, len(imported)))
    for problem in problems:
        print("check_def_import: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

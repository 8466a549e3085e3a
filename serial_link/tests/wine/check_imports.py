#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks with objdump -p that a Windows image (vardlink.dll, skarnel.exe)
loads on the oldest Windows the project supports: every function it imports
is listed for its DLL in LIST, and its subsystem version is no higher than
LIST allows for ARCH (x86 or x64).

  check_imports.py OBJDUMP LIST ARCH IMAGE...
"""

import re
import subprocess
import sys


# The project's own DLLs, which go with its programs.
OWN_DLLS = {"vardlink.dll"}


def read_list(path):
    allowed, max_version, dll = {}, {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            section = re.fullmatch(r"\[(\S+)\]", line)
            if section:
                dll = section.group(1).lower()
                allowed[dll] = set()
            elif line.startswith("max-subsystem-version "):
                _, arch, version = line.split()
                max_version[arch] = tuple(int(part) for part in version.split("."))
            elif dll:
                allowed[dll].add(line)
    return allowed, max_version


def imports_and_version(objdump, image):
    dump = subprocess.run([objdump, "-p", image], capture_output=True, text=True,
                          check=True).stdout
    imports = {}
    for block in re.split(r"\n\s*DLL Name:\s*", dump)[1:]:
        dll = block.split(None, 1)[0].lower()
        section = block.split("\n\n", 1)[0]
        imports.setdefault(dll, set()).update(
            re.findall(r"^\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", section, re.M))
    major = int(re.search(r"MajorSubsystemVersion\s+(\d+)", dump).group(1))
    minor = int(re.search(r"MinorSubsystemVersion\s+(\d+)", dump).group(1))
    return imports, (major, minor)


def main():
    objdump, list_path, arch = sys.argv[1:4]
    allowed, max_version = read_list(list_path)
    problems = []
    for image in sys.argv[4:]:
        imports, version = imports_and_version(objdump, image)
        for dll in sorted(imports):
            if dll in OWN_DLLS:
                continue
            if dll not in allowed:
                problems.append("%s imports from %s, which is not listed" % (image, dll))
                continue
            beyond = imports[dll] - allowed[dll]
            if beyond:
                problems.append("%s imports from %s what is not listed: %s" %
                                (image, dll, ", ".join(sorted(beyond))))
        if version > max_version[arch]:
            problems.append("%s needs subsystem version %d.%d, more than %d.%d" %
                            ((image,) + version + max_version[arch]))
        if not problems:
            print("%s: %d imports from %s, subsystem %d.%d" %
                  ((image, sum(len(names) for names in imports.values()),
                    ", ".join(sorted(imports))) + version))
    for problem in problems:
        print("check_imports: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks vardlink.dll with objdump -p: it exports exactly the names listed in
EXPECTED (one a line, the list the Linux build checks too), undecorated, and
imports only system DLLs (the C++ runtime is linked in), and carries a version
resource with the product name, VERSION, the company and the copyright.
With --stdcall-aliases (the 32-bit DLL) each name is also exported decorated
(Name@N), the name that an import library made from vardlink.def without -k
refers to.

  check_exports.py OBJDUMP DLL EXPECTED VERSION [--stdcall-aliases]
"""

import re
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll"}


def expected_names(path):
    with open(path, encoding="utf-8") as f:
        return set(line.strip() for line in f if line.strip())


def exported_and_imported(objdump, dll):
    dump = subprocess.run([objdump, "-p", dll], capture_output=True, text=True,
                          check=True).stdout
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    exports = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)\s*$", table[1].split("\n\n", 1)[0],
                             re.M)) if len(table) == 2 else set()
    imports = set(name.lower() for name in re.findall(r"DLL Name:\s*(\S+)", dump))
    return exports, imports


def main():
    objdump, dll, expected, version = sys.argv[1:5]
    aliases = sys.argv[5:6] == ["--stdcall-aliases"]
    names = expected_names(expected)
    exports, imports = exported_and_imported(objdump, dll)
    decorated = set(name for name in exports if re.fullmatch(r"\w+@\d+", name))
    exports -= decorated
    problems = []
    undecorated = set(name.split("@")[0] for name in decorated)
    if aliases and (undecorated != names or len(decorated) != len(names)):
        problems.append("decorated aliases %s, not one for each of %s" %
                        (sorted(decorated), sorted(names)))
    if not aliases and decorated:
        problems.append("unexpected decorated exports: %s" % sorted(decorated))
    if not names:
        problems.append("no names in " + expected)
    if names - exports:
        problems.append("missing exports: %s" % sorted(names - exports))
    if exports - names:
        problems.append("unexpected exports: %s" % sorted(exports - names))
    if not imports <= SYSTEM_DLLS:
        problems.append("imports beyond the system DLLs: %s" % sorted(imports - SYSTEM_DLLS))
    with open(dll, "rb") as f:
        image = f.read()
    # A VERSIONINFO string: key, NUL, padding to 4 bytes, value (UTF-16);
    # the company and the copyright are those of LICENSE, any text here.
    any_text = b"(?:[\x20-\x7e]\x00)+"
    for key, value in (("ProductName", re.escape("Vardlink".encode("utf-16-le"))),
                       ("ProductVersion", re.escape(version.encode("utf-16-le"))),
                       ("CompanyName", any_text),
                       ("LegalCopyright", re.escape("Copyright".encode("utf-16-le")) + any_text)):
        if not re.search(re.escape(key.encode("utf-16-le")) + b"(\x00\x00)+" + value +
                         b"\x00\x00", image):
            problems.append("no version resource %s" % key)
    for problem in problems:
        print("check_exports: " + problem, file=sys.stderr)
    if not problems:
        print("%d exports (%d decorated), imports %s" % (len(exports), len(decorated),
                                                         ", ".join(sorted(imports))))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

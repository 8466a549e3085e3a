#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compiles the declarations that docs/windows.md gives integrators, as
given: every ```c block with the C compiler (a file of its own, warnings as
errors, against vardlink.h), and every ```csharp block with the C# compiler
when one is named (mcs, as a library).

  check_doc_declarations.py DOC CC INCLUDE_DIR [MCS]
"""

import os
import re
import subprocess
import sys
import tempfile


def blocks(doc, language):
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"^```%s\n(.*?)^```" % re.escape(language), text, re.M | re.S)


def compile_all(doc, language, command, suffix, work):
    problems = []
    found = blocks(doc, language)
    if not found:
        problems.append("no ```%s block in %s" % (language, doc))
    for number, code in enumerate(found, 1):
        source = os.path.join(work, "block%d%s" % (number, suffix))
        with open(source, "w", encoding="utf-8") as f:
            f.write(code)
        result = subprocess.run(command(source), capture_output=True, text=True, cwd=work)
        if result.returncode != 0:
            problems.append("%s block %d does not compile:\n%s%s" %
                            (language, number, result.stdout, result.stderr))
        else:
            print("%s block %d compiles" % (language, number))
    return problems


def main():
    doc, cc, include = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    mcs = sys.argv[4] if len(sys.argv) > 4 else None
    problems = []
    with tempfile.TemporaryDirectory() as work:
        problems += compile_all(doc, "c", lambda source: [
            cc, "-std=c11", "-Wall", "-Wextra", "-Werror", "-I", include, "-c", source,
            "-o", source + ".o"], ".c", work)
        if mcs:
            problems += compile_all(doc, "csharp", lambda source: [
                mcs, "-nologo", "-warnaserror", "-target:library", "-out:" + source + ".dll",
                source], ".cs", work)
    for problem in problems:
        print("check_doc_declarations: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

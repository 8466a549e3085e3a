#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the shell snippets of a README or a manual page that are marked as
tested, as a reader would paste them: in bash with -e and -o pipefail, in a
copy of the source tree whose build/release is the build tree, with the
installed programs' names on PATH and the library of the build tree where
the loader and pkg-config find an installed one.

A Markdown snippet is a fenced block whose info string is "sh tested"; a
manual page's is the .EX/.EE or .nf/.fi block after the comment line
'.\\" tested'. Two things differ from a reader's run, so that runs side by
side cannot meet: every /tmp/ in a snippet is a fresh directory of its own,
and the installed example journal and the library's installed examples are
the source tree's.

  run_snippets.py SOURCE_DIR BUILD_DIR BIN_DIR FILE [--skip-python]

BIN_DIR holds the installed programs' names (links into the build tree).
Exits 0 when every snippet succeeded, 77 when there were none to run.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INSTALLED = {
    "/usr/share/doc/vardlink-tools/example.journal": "virtual_register/example.journal",
    "/usr/share/doc/libvardlink-dev/examples/": "serial_link/examples/",
}
ROFF_ESCAPES = [("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\e", "\\"), ("\\&", "")]


def markdown_snippets(text):
    return re.findall(r"^```sh tested\n(.*?)^```$", text, re.S | re.M)


def man_snippets(text):
    snippets = []
    lines = text.splitlines()
    for at, line in enumerate(lines):
        if line.strip() != '.\\" tested':
            continue
        body, started = [], False
        for next_line in lines[at + 1:]:
            if next_line.startswith((".EX", ".nf")):
                started = True
                continue
            if next_line.startswith((".EE", ".fi")):
                break
            if not started or next_line.startswith("."):
                continue
            for escape, plain in ROFF_ESCAPES:
                next_line = next_line.replace(escape, plain)
            body.append(next_line)
        snippets.append("\n".join(body) + "\n")
    return snippets


def stop_left_over(tmp):
    """Ends what a snippet left running, named by its pid files: a program
    that was sent its stop signal removes its pid file when it has ended.
    Returns the names of the pid files still there after ten seconds."""
    left = []
    for name in sorted(os.listdir(tmp)):
        if not name.endswith(".pid"):
            continue
        path = os.path.join(tmp, name)
        for _ in range(1000):
            if not os.path.exists(path):
                break
            time.sleep(0.01)
        else:
            left.append(name)
            try:
                with open(path) as f:
                    os.kill(int(f.read()), signal.SIGKILL)
            except (ValueError, OSError):
                pass
    return left


def run(snippet, source, build, bin_dir, label):
    work = tempfile.mkdtemp(prefix="snippet-")
    try:
        tree = os.path.join(work, "tree")
        tmp = os.path.join(work, "tmp")
        os.makedirs(os.path.join(tree, "build"))
        os.makedirs(tmp)
        for entry in os.listdir(source):
            if entry not in ("build", ".git"):
                os.symlink(os.path.join(source, entry), os.path.join(tree, entry))
        os.symlink(build, os.path.join(tree, "build", "release"))
        for installed, in_tree in INSTALLED.items():
            snippet = snippet.replace(installed, os.path.join(source, in_tree))
        snippet = snippet.replace("/tmp/", tmp + "/")
        library = os.path.join(build, "serial_link")
        pkgconfig = os.path.join(work, "pkgconfig")
        os.makedirs(pkgconfig)
        with open(os.path.join(pkgconfig, "vardlink.pc"), "w", encoding="utf-8") as pc:
            pc.write(f"Name: vardlink\nDescription: the build tree's\nVersion: 0\n"
                     f"Libs: -L{library} -lvardlink\n"
                     f"Cflags: -I{os.path.join(source, 'serial_link', 'include')}\n")
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                   PKG_CONFIG_PATH=pkgconfig, LD_LIBRARY_PATH=library)
        print(f"--- {label}\n{snippet}", flush=True)
        result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", snippet], cwd=tree,
                                env=env, timeout=60)
        left = stop_left_over(tmp)
        if result.returncode != 0:
            print(f"{label}: exit status {result.returncode}", file=sys.stderr)
            return False
        if left:
            print(f"{label}: left running: {', '.join(left)}", file=sys.stderr)
            return False
        return True
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    source, build, bin_dir, path = (os.path.abspath(a) for a in sys.argv[1:5])
    skip_python = "--skip-python" in sys.argv[5:]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    snippets = man_snippets(text) if re.search(r"\.\d$", path) else markdown_snippets(text)
    ran, failed = 0, 0
    for number, snippet in enumerate(snippets, 1):
        label = f"{os.path.relpath(path, source)} snippet {number}"
        if skip_python and "python3" in snippet:
            print(f"--- {label}: skipped (Python cannot load an instrumented library)")
            continue
        ran += 1
        failed += not run(snippet, source, build, bin_dir, label)
    if ran == 0:
        return 77
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

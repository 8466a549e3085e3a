#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs Skarnel's Windows Installer package in a fresh Wine prefix.

  msi_test.py [--arch win64|win32] PACKAGE NEWER_PACKAGE

msiexec /i PACKAGE /qn must put skarnel.exe and vardlink.dll under Program
Files\\Skarnel with a Start-menu entry; Skarnel must start from there (it
closes once drawn, SKARNEL_QUIT_WHEN_SHOWN). NEWER_PACKAGE, the same with a
higher version, must replace it: one Skarnel among the installed programs.
msiexec /x NEWER_PACKAGE /qn must then leave nothing: no folder, no entry,
no registry key. Exit status 0 when all holds.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "serial_link", "tests", "wine"))
import wine_run  # noqa: E402

STEP_TIMEOUT_S = 120
START_MENUS = (
    ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs"),
    # Wine 8 puts a package's entries for all users into the user's menu.
    ("users", os.environ.get("USER", "root"), "AppData", "Roaming", "Microsoft", "Windows",
     "Start Menu", "Programs"),
)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("msi_test: " + what, file=sys.stderr)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(prefix, display, *args, extra_env=None):
    env = wine_run.wine_env(prefix, display)
    env.update(extra_env or {})
    result = subprocess.run(["wine"] + list(args), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT_S, check=False)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def machine_registry(prefix):
    """(key, line) for each value of the machine's registry, once the Wine
    server has saved it (it ends a few seconds after the last program)."""
    subprocess.run(["wineserver", "-w"], env=wine_run.wine_env(prefix), timeout=STEP_TIMEOUT_S,
                   check=False)
    key = ""
    values = []
    with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as reg:
        for line in reg:
            line = line.strip()
            if line.startswith("["):
                key = line[1:line.rindex("]")] if "]" in line else line
            elif line:
                values.append((key, line))
    return values


def registry_lines(prefix, word):
    """The keys and values of the machine's registry that name `word`."""
    return [key + ": " + line for key, line in machine_registry(prefix)
            if word.lower() in (key + line).lower()]


def installed(prefix):
    """The installed programs called Skarnel, as the list of programs shows them."""
    return [line for key, line in machine_registry(prefix)
            if "CurrentVersion\\\\Uninstall\\\\" in key and line.startswith('"DisplayName"="Skarnel')]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=wine_run.ARCHES, default=wine_run.ARCHES[0])
    parser.add_argument("package")
    parser.add_argument("newer_package")
    args = parser.parse_args()
    wine_run.arch = args.arch

    prefix = wine_run.boot_prefix()
    server, display = wine_run.start_display()
    try:
        drive_c = os.path.join(prefix, "drive_c")
        folder = os.path.join(drive_c, "Program Files", "Skarnel")
        shortcuts = [os.path.join(drive_c, *menu, "Skarnel.lnk") for menu in START_MENUS]

        code, _ = wine(prefix, display, "msiexec", "/i", windows_path(args.package), "/qn")
        check(code == 0, "msiexec /i ended with %d" % code)
        for name in ("skarnel.exe", "vardlink.dll"):
            check(os.path.isfile(os.path.join(folder, name)), "Program Files\\Skarnel lacks " + name)
        check(any(os.path.isfile(s) for s in shortcuts), "no Start-menu entry Skarnel.lnk")
        if display:
            code, _ = wine(prefix, display, "C:\\Program Files\\Skarnel\\skarnel.exe",
                           extra_env={"SKARNEL_QUIT_WHEN_SHOWN": "1"})
            check(code == 0, "the installed skarnel.exe ended with %d" % code)

        code, _ = wine(prefix, display, "msiexec", "/i", windows_path(args.newer_package), "/qn")
        check(code == 0, "msiexec /i of the newer package ended with %d" % code)
        names = installed(prefix)
        check(len(names) == 1, "installed after the upgrade: %s" % (names or "nothing"))

        code, _ = wine(prefix, display, "msiexec", "/x", windows_path(args.newer_package), "/qn")
        check(code == 0, "msiexec /x ended with %d" % code)
        check(not os.path.exists(folder), "Program Files\\Skarnel is still there: %s" %
              (os.listdir(folder) if os.path.isdir(folder) else folder))
        check(not any(os.path.exists(s) for s in shortcuts), "the Start-menu entry is still there")
        left = registry_lines(prefix, "Skarnel")
        check(not left, "the registry still names Skarnel: %s" % left[:5])
    finally:
        wine_run.tear_down(prefix, server)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Start-up of skarnel.exe under Wine beside a bare Win32 window.

  wine_startup_bench.py [--arch win64|win32] [--rounds N] BUILD_DIR

Both programs show a window of the main window's size and close once it is
drawn (skarnel.exe with SKARNEL_QUIT_WHEN_SHOWN=1; skarnel_bare_window.exe
always): the time from starting `wine PROGRAM` to its end, in one Wine prefix
whose server stays up, on one private Xvfb display, alternating, with the
median of N rounds each. Then the sizes on disk: skarnel.exe and vardlink.dll
beside the Linux build's skarnel (--linux-skarnel), libvardlink and the Qt
libraries it loads, all stripped.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serial_link",
                                "tests", "wine"))
import wine_run  # noqa: E402


def timed_run(prefix, display, program, extra_env):
    env = wine_run.wine_env(prefix, display)
    env.update(extra_env)
    start = time.monotonic()
    code = subprocess.run(["wine", program], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=120, check=False).returncode
    elapsed = (time.monotonic() - start) * 1000
    if code != 0:
        sys.exit("wine_startup_bench: %s ended with %d" % (program, code))
    return elapsed


def kib(path):
    return os.path.getsize(path) / 1024


def stripped_kib(path):
    copy = "/tmp/wine_startup_bench_%d" % os.getpid()
    subprocess.run(["strip", "-o", copy, os.path.realpath(path)], check=True)
    size = kib(copy)
    os.remove(copy)
    return size


def linux_sizes(program):
    """The Linux skarnel, libvardlink and the Qt libraries it loads, stripped, in KiB."""
    if not os.path.exists(program):
        return None
    sizes = {"skarnel": stripped_kib(program)}
    libraries = subprocess.run(["ldd", program], stdout=subprocess.PIPE, check=True).stdout.decode()
    for line in libraries.splitlines():
        parts = line.split("=>")
        if len(parts) == 2 and ("libQt6" in parts[0] or "libvardlink" in parts[0]):
            path = parts[1].split("(")[0].strip()
            sizes[os.path.basename(path)] = stripped_kib(path)
    return sizes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=wine_run.ARCHES, default=wine_run.ARCHES[0])
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--linux-skarnel", metavar="PROGRAM",
                        help="the Linux build's skarnel, for the sizes")
    parser.add_argument("build_dir")
    args = parser.parse_args()
    wine_run.arch = args.arch
    window_dir = os.path.join(args.build_dir, "display_setup", "win32_window")
    skarnel = os.path.join(window_dir, "skarnel.exe")
    bare = os.path.join(window_dir, "tests", "skarnel_bare_window.exe")

    prefix = wine_run.boot_prefix()
    server, display = wine_run.start_display()
    if not display:
        sys.exit("wine_startup_bench: no Xvfb")
    try:
        # One server for every run, as on a desktop where Wine is already up.
        subprocess.run(["wineserver", "-p"], env=wine_run.wine_env(prefix), check=True)
        for program in (skarnel, bare):  # once each before measuring
            timed_run(prefix, display, program, {"SKARNEL_QUIT_WHEN_SHOWN": "1"})
        times = {skarnel: [], bare: []}
        for _ in range(args.rounds):
            for program in (skarnel, bare):
                times[program].append(
                    timed_run(prefix, display, program, {"SKARNEL_QUIT_WHEN_SHOWN": "1"}))
    finally:
        wine_run.tear_down(prefix, server)

    print("start-up to the first drawn frame under %s, Wine %s, median of %d rounds:" % (
        args.arch, subprocess.run(["wine", "--version"], stdout=subprocess.PIPE,
                                  check=False).stdout.decode().strip(), args.rounds))
    skarnel_ms = statistics.median(times[skarnel])
    bare_ms = statistics.median(times[bare])
    print("  skarnel.exe          %7.1f ms  (min %.1f, max %.1f)" % (
        skarnel_ms, min(times[skarnel]), max(times[skarnel])))
    print("  bare Win32 window    %7.1f ms  (min %.1f, max %.1f)" % (
        bare_ms, min(times[bare]), max(times[bare])))
    print("  ratio                %7.2fx" % (skarnel_ms / bare_ms))
    print("size on disk:")
    dll = os.path.join(args.build_dir, "serial_link", "vardlink.dll")
    print("  skarnel.exe %.0f KiB + vardlink.dll %.0f KiB = %.0f KiB" % (
        kib(skarnel), kib(dll), kib(skarnel) + kib(dll)))
    linux = linux_sizes(args.linux_skarnel) if args.linux_skarnel else None
    if linux:
        print("  Linux, stripped: " + " + ".join("%s %.0f KiB" % item for item in linux.items()) +
              " = %.0f KiB" % sum(linux.values()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

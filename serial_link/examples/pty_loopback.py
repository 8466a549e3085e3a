#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command with COM1 on a pseudo-terminal whose far end sends back
every byte it receives, like a loopback plug.

    pty_loopback.py COMMAND [ARGS...]
"""
import os
import select
import subprocess
import sys
import time


def main():
    master, terminal = os.openpty()
    env = dict(os.environ, VARDLINK_COM1=os.ttyname(terminal))
    child = subprocess.Popen(sys.argv[1:], env=env)
    deadline = time.monotonic() + 20
    while child.poll() is None and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            os.write(master, os.read(master, 4096))
    if child.poll() is None:
        child.kill()
        print("timed out", file=sys.stderr)
        return 3
    return child.returncode


if __name__ == "__main__":
    sys.exit(main())

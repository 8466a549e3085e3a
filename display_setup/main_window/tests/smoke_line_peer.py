# SPDX-License-Identifier: MIT
"""The display's end of a pseudo-terminal for the smoke test.

Writes the terminal's path to WORK/tty, collects what arrives, creates
WORK/seen once 1F 40 has arrived, and ends when WORK/stop appears or after
SECONDS seconds.
"""
import os
import select
import sys
import time

work, seconds = sys.argv[1], float(sys.argv[2])
master, terminal = os.openpty()
path = os.ttyname(terminal)
os.close(terminal)  # the program opens it by its path
with open(os.path.join(work, "tty.new"), "w") as f:
    f.write(path)
os.rename(os.path.join(work, "tty.new"), os.path.join(work, "tty"))

received = b""
deadline = time.monotonic() + seconds
while time.monotonic() < deadline and not os.path.exists(os.path.join(work, "stop")):
    ready, _, _ = select.select([master], [], [], 0.05)
    if not ready:
        continue
    try:
        received += os.read(master, 256)
    except OSError:  # no terminal end open at the moment
        time.sleep(0.02)
        continue
    with open(os.path.join(work, "received"), "w") as f:
        f.write(received.hex(" "))
    if b"\x1f\x40" in received and not os.path.exists(os.path.join(work, "seen")):
        open(os.path.join(work, "seen"), "w").write("1f 40\n")

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs one Windows test program under Wine, with a peer on a pseudo-terminal.

The Linux side opens a pseudo-terminal in raw mode and maps the COM ports of a
private Wine prefix through the registry (HKLM\\Software\\Wine\\Ports, read
when the Wine server starts): COM1, COM10 and COM16 to its terminal end, COM5
to a path that does not exist (Wine then opens a device without serial
functions) and every other port up to COM16 to a directory, which cannot be
opened as a device. No test can reach a real serial device: Wine gives the
ones it finds itself the numbers from COM17 on. The peer selected with --peer
drives the other end while the program runs. The prefix lives in a temporary
folder, and the Wine server is ended (wineserver -k) before it is removed.

  wine_run.py [--arch ARCH] --make-template FILE     create a booted prefix, write its path to FILE
  wine_run.py --remove-template FILE                 remove it again
  wine_run.py [--arch ARCH] [--template FILE] [--display] [--dpi N] --peer MODE -- PROGRAM [ARGS...]

ARCH is win64 (the default) or win32, the WINEARCH of the prefix: a 32-bit
program runs in a 32-bit prefix (Debian's wine32 package).

Exit status: the program's, or 1 when the peer saw something wrong.
"""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

PROGRAM_TIMEOUT_S = 90
BOOT_TIMEOUT_S = 180
PTY_PORTS = (1, 10, 16)
TAP_PORT = 2
MISSING_PORT = 5
HIGHEST_PORT = 16

SOH, STX, ACK, EOT, NAK = 0x01, 0x02, 0x06, 0x04, 0x15


ARCHES = ("win64", "win32")
arch = ARCHES[0]


def wine_env(prefix, display="", debug="-all"):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH=arch, WINEDEBUG=debug,
               WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=display, WAYLAND_DISPLAY="")
    return env


def start_display():
    """A private Xvfb server, or (None, "") when there is none."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, ""
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while select.select([read_end], [], [], 10)[0]:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
        if number.endswith(b"\n"):
            break
    os.close(read_end)
    if not number.strip():
        server.kill()
        server.wait()
        return None, ""
    return server, ":" + number.decode().strip()


def end_server(prefix):
    subprocess.run(["wineserver", "-k"], env=wine_env(prefix), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30, check=False)


def remove_prefix(prefix):
    """Removes the prefix and the server folder that Wine made for it in /tmp."""
    try:
        with open(os.path.join(prefix, "wineserver"), encoding="ascii") as f:
            server_dir = f.read().strip()
    except OSError:
        server_dir = ""
    if re.fullmatch(r"wine-\w+", server_dir):
        for base in {tempfile.gettempdir(), "/tmp"}:
            shutil.rmtree(os.path.join(base, server_dir), ignore_errors=True)
    shutil.rmtree(prefix, ignore_errors=True)


def tear_down(prefix, display_server):
    """Ends the prefix's Wine server, removes the prefix, ends the Xvfb server."""
    end_server(prefix)
    remove_prefix(prefix)
    if display_server:
        display_server.kill()
        display_server.wait()


def boot_prefix():
    prefix = tempfile.mkdtemp(prefix="vardlink-wine-")
    try:
        subprocess.run(["wineboot", "-i"], env=wine_env(prefix), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=BOOT_TIMEOUT_S, check=True)
        # Let the server save the registry and exit on its own.
        subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=BOOT_TIMEOUT_S,
                       check=False)
    except BaseException:
        end_server(prefix)
        remove_prefix(prefix)
        raise
    return prefix


def prefix_from_template(template):
    """A private prefix that shares the template's drive_c (only read)."""
    prefix = tempfile.mkdtemp(prefix="vardlink-wine-")
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
        shutil.copy2(os.path.join(template, name), prefix)
    devices = os.path.join(prefix, "dosdevices")
    os.mkdir(devices)
    os.symlink(os.path.join(template, "drive_c"), os.path.join(devices, "c:"))
    os.symlink("/", os.path.join(devices, "z:"))
    return prefix


def map_ports(prefix, terminal, tap_terminal=None):
    """Adds COM1..COM16 to HKLM\\Software\\Wine\\Ports of a stopped prefix."""
    directory = os.path.join(prefix, "not-a-port")
    os.mkdir(directory)
    lines = ["", "[Software\\\\Wine\\\\Ports] %d" % int(time.time())]
    for n in range(1, HIGHEST_PORT + 1):
        if n in PTY_PORTS:
            path = terminal
        elif n == TAP_PORT and tap_terminal:
            path = tap_terminal
        elif n == MISSING_PORT:
            path = os.path.join(prefix, "no-such-device")
        else:
            path = directory
        lines.append('"COM%d"="%s"' % (n, path))
    with open(os.path.join(prefix, "system.reg"), "a", encoding="utf-8") as reg:
        reg.write("\n".join(lines) + "\n")


class Line:
    """The master end of the pseudo-terminal, with bounded reads."""

    def __init__(self, master, slave):
        self.master = master
        self.slave = slave

    def read(self, count, timeout_s):
        data = b""
        deadline = time.monotonic() + timeout_s
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                break
            try:
                chunk = os.read(self.master, count - len(data))
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    def write(self, data):
        os.write(self.master, bytes(data))


class EchoPeer:
    """Sends every byte back."""

    def serve(self, line, stop):
        while not stop.is_set():
            data = line.read(4096, 0.05)
            if data:
                line.write(data)


class LinePeer:
    """Answers '?' with the terminal's settings as one text line; echoes the rest."""

    SPEEDS = {getattr(termios, "B%d" % s): s for s in (
        50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400,
        57600, 115200, 230400, 460800, 921600) if hasattr(termios, "B%d" % s)}

    def report(self, fd):
        iflag, oflag, cflag, lflag, ispeed, _, _ = termios.tcgetattr(fd)
        raw = not (lflag & (termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)) \
            and not (oflag & termios.OPOST) \
            and not (iflag & (termios.ICRNL | termios.INLCR | termios.IGNCR | termios.ISTRIP
                              | termios.IXON))
        speed = self.SPEEDS.get(ispeed, "other")
        stop = 2 if cflag & termios.CSTOPB else 1
        return ("speed=%s stop=%d raw=%d\n" % (speed, stop, int(raw))).encode()

    def serve(self, line, stop):
        while not stop.is_set():
            data = line.read(1, 0.05)
            if data == b"?":
                line.write(self.report(line.slave))
            elif data:
                line.write(data)


class RegisterPeer:
    """A cash register: takes framed blocks, serves a journal, answers station calls."""

    STATION = 0x34
    JOURNAL = (
        bytes([0x46, 0x06, 0x00]),
        bytes([0x46, 0x02]) + bytes(range(1, 12)),
        bytes([0x46, 0x27, 0x02]) + bytes(range(0xF0, 0xFC)),
        bytes([0x00, 0x00]),
    )

    def __init__(self):
        self.failures = []

    @staticmethod
    def frame(data):
        return bytes([len(data)]) + data + bytes([-(len(data) + sum(data)) & 0xFF])

    def take_block(self, line):
        """After SOH: ACK, then one frame; ACK when its sum is right."""
        line.write([ACK])
        head = line.read(1, 2)
        if not head:
            return None
        rest = line.read(head[0] + 1, 2)
        if len(rest) != head[0] + 1 or (head[0] + sum(rest)) & 0xFF:
            line.write([NAK])
            return None
        line.write([ACK])
        return rest[:-1]

    def offer(self, line, data):
        line.write([SOH])
        if line.read(1, 5) != bytes([ACK]):
            self.failures.append("no ACK to SOH for block %s" % data.hex())
            return False
        line.write(self.frame(data))
        if line.read(1, 5) != bytes([ACK]):
            self.failures.append("no ACK to block %s" % data.hex())
            return False
        return True

    def serve(self, line, stop):
        while not stop.is_set():
            first = line.read(1, 0.05)
            if first == bytes([SOH]):
                block = self.take_block(line)
                if block == b"F\x00\x00":  # the journal request
                    for record in self.JOURNAL:
                        if not self.offer(line, record):
                            break
            elif first == bytes([STX]):
                call = line.read(8, 2)
                if call[:7] == b"CaLlEcR" and len(call) == 8:
                    line.write([ACK if call[7] == self.STATION else NAK])
            elif first == bytes([EOT]):
                line.write([EOT])

    def verdict(self):
        return "; ".join(self.failures) or None


class ExchangePeer:
    """Expects the bytes 0..255 in order, then sends 255..0."""

    def __init__(self):
        self.result = "the peer received nothing"

    def serve(self, line, stop):
        received = line.read(256, 60)
        if received != bytes(range(256)):
            self.result = "the peer received %d bytes, not 0..255 in order: %s" % (
                len(received), received.hex())
            return
        line.write(bytes(range(255, -1, -1)))
        self.result = None

    def verdict(self):
        return self.result


class TapPeer:
    """Passes every byte that arrives on to the tap terminal (COM2)."""

    def __init__(self):
        self.tap_master, self.tap_slave = os.openpty()
        tty.setraw(self.tap_slave)

    def serve(self, line, stop):
        while not stop.is_set():
            data = line.read(4096, 0.05)
            if data:
                os.write(self.tap_master, data)

    def close(self):
        os.close(self.tap_master)
        os.close(self.tap_slave)


PEERS = {"echo": EchoPeer, "line": LinePeer, "register": RegisterPeer, "exchange": ExchangePeer,
         "tap": TapPeer}


def set_dpi(prefix, dpi):
    """Sets the screen's pixels per inch of a stopped prefix."""
    stamp = int(time.time())
    with open(os.path.join(prefix, "user.reg"), "a", encoding="utf-8") as reg:
        reg.write('\n[Control Panel\\\\Desktop] %d\n"LogPixels"=dword:%08x\n' % (stamp, dpi))
    with open(os.path.join(prefix, "system.reg"), "a", encoding="utf-8") as reg:
        reg.write('\n[System\\\\CurrentControlSet\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts] %d\n'
                  '"LogPixels"=dword:%08x\n' % (stamp, dpi))


def trace_calls(prefix, functions):
    """Limits Wine's relay trace to `functions` in a stopped prefix."""
    with open(os.path.join(prefix, "user.reg"), "a", encoding="utf-8") as reg:
        reg.write('\n[Software\\\\Wine\\\\Debug] %d\n"RelayInclude"="%s"\n'
                  % (int(time.time()), ";".join(functions)))


def run_program(prefix, peer, program, display="", debug="-all", stderr=None):
    """Runs `program` with `peer` on the line; Wine's channels `debug` (and
    the program's standard error) go to `stderr` when given."""
    master, slave = os.openpty()
    try:
        tty.setraw(slave)
        tap = getattr(peer, "tap_slave", None)
        map_ports(prefix, os.ttyname(slave), os.ttyname(tap) if tap is not None else None)
        stop = threading.Event()
        line = Line(master, slave)
        worker = threading.Thread(target=peer.serve, args=(line, stop), daemon=True)
        worker.start()
        try:
            # Started apart so that its own diagnostics stay out of the test's output.
            subprocess.run(["wineserver"], env=wine_env(prefix), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30, check=True)
            code = subprocess.run(["wine"] + program, env=wine_env(prefix, display, debug),
                                  stderr=stderr, timeout=PROGRAM_TIMEOUT_S,
                                  check=False).returncode
        except subprocess.TimeoutExpired:
            print("wine_run: %s did not finish within %d s" % (program[0], PROGRAM_TIMEOUT_S),
                  file=sys.stderr)
            code = 1
        stop.set()
        worker.join(5)
    finally:
        os.close(master)
        os.close(slave)
        getattr(peer, "close", lambda: None)()
    failure = getattr(peer, "verdict", lambda: None)()
    if failure:
        print("wine_run: peer: " + failure, file=sys.stderr)
        code = code or 1
    return code


def read_template(path_file):
    try:
        with open(path_file, encoding="utf-8") as f:
            template = f.read().strip()
    except OSError:
        return None
    return template if os.path.isdir(os.path.join(template, "drive_c")) else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--make-template", metavar="FILE")
    parser.add_argument("--remove-template", metavar="FILE")
    parser.add_argument("--template", metavar="FILE")
    parser.add_argument("--peer", choices=sorted(PEERS), default="echo")
    parser.add_argument("--arch", choices=ARCHES, default=ARCHES[0])
    parser.add_argument("--display", action="store_true",
                        help="run the program on a private Xvfb display, when there is one")
    parser.add_argument("--dpi", type=int, help="the screen's pixels per inch (Wine's default: 96)")
    parser.add_argument("program", nargs="*")
    args = parser.parse_args()
    global arch
    arch = args.arch

    if args.make_template:
        old = read_template(args.make_template)
        if old:
            remove_prefix(old)
        with open(args.make_template, "w", encoding="utf-8") as f:
            f.write(boot_prefix() + "\n")
        return 0
    if args.remove_template:
        old = read_template(args.remove_template)
        if old:
            remove_prefix(old)
        if os.path.exists(args.remove_template):
            os.remove(args.remove_template)
        return 0
    if not args.program:
        parser.error("no program given")

    template = read_template(args.template) if args.template else None
    prefix = prefix_from_template(template) if template else boot_prefix()
    if args.dpi:
        set_dpi(prefix, args.dpi)
    server, display = start_display() if args.display else (None, "")
    try:
        return run_program(prefix, PEERS[args.peer](), args.program, display)
    finally:
        tear_down(prefix, server)


if __name__ == "__main__":
    sys.exit(main())

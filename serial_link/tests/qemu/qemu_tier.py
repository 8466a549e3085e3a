#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The library on real kernel drivers: boots a Linux guest under QEMU with the
library and vardlink_qemu_guest in its initramfs, drives the guest's 16550
(ttyS1, the 8250 driver) and an FTDI USB serial adapter (QEMU's usb-serial,
ftdi_sio) through it, and checks what reached the emulated hardware in QEMU's
trace of the UART registers and of the adapter's control requests.

Usage: qemu_tier.py --kernel VMLINUX --modules DIR --udev DIR --guest PROGRAM
                    --ports PROGRAM --work DIR [--only uart|usb]
       qemu_tier.py --list-modules
One line per check ("ok ..." or "FAIL ..."), then "N passed, N failed".
"""
import argparse
import json
import os
import queue
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

# SetupCom232(baud, data bits, stop-bit code, parity code) on the 16550; each
# one then carries all 256 byte values both ways.
UART_SETTINGS = [
    (9600, 8, 1, 0), (9600, 7, 1, 1), (9600, 7, 1, 2), (9600, 8, 1, 3), (9600, 8, 1, -1),
    (4800, 5, 1, 0), (4800, 5, 2, 2), (2400, 6, 1, 1), (2400, 6, 2, 7), (19200, 7, 2, 1),
    (38400, 8, 2, 2), (57600, 8, 1, 1), (115200, 8, 1, 0), (115200, 7, 2, 3), (110, 8, 2, 0),
    (300, 7, 1, 1), (1200, 8, 1, 2), (50, 8, 1, 0),
    (14400, 8, 1, 0), (28800, 7, 1, 2),  # no B<rate> constant: termios2
]
# Speeds the 16550 (115200 at most) cannot run, each after one it can: Linux
# keeps the old divisor and tcsetattr reports success.
UART_FALLBACKS = [(9600, 230400), (19200, 921600), (110, 460800)]
# SetupCom232 on the FTDI adapter. Where QEMU's model of the chip is weaker
# than the chip, the note says so; those settings are checked only for what
# the driver asked of the adapter.
USB_SETTINGS = [
    (9600, 8, 1, 0, None), (19200, 7, 1, 1, None), (38400, 7, 2, 2, None),
    (115200, 8, 2, 0, None), (230400, 8, 1, 0, None), (1200, 8, 1, 1, None),
    (9600, 8, 1, 3, "QEMU's FTDI model has no mark parity: it refuses the request"),
    (9600, 5, 1, 0, "ftdi_sio asks for 0 data bits (its CS5 quirk); QEMU's FTDI model runs 8"),
    (110, 8, 1, 0, "ftdi_sio's divisor for 110 baud overflows the FT232B's 14 bits: "
                   "QEMU's FTDI model runs {baud} baud"),
]
# ftdi_sio cannot run 6 data bits: it keeps the old size and reports success.
USB_REFUSED = [(9600, 6, 1, 0)]
READ_TIMEOUT_MS = 3000
PARITY_OF_CODE = {0: "none", 1: "even", 2: "odd"}  # every other code: mark
UART_CLOCK_BAUD = 115200  # the 16550's 1.8432 MHz clock over 16
ANSWER_TIMEOUT_S = 60  # only catches a hung guest


class Failed(Exception):
    pass


def parity_for(code):
    return PARITY_OF_CODE.get(code, "mark")


def setting_name(baud, data, stop, parity):
    return f"{baud} {data}{parity_for(parity)[0].upper()}{stop}"


class Uart:
    """The guest's ttyS1 as the driver programmed it, replayed from QEMU's
    serial_write events (the first UART only carries the guest's marks)."""

    def __init__(self):
        self.lcr = self.dll = self.dlm = self.mcr = 0

    def write(self, addr, value):
        dlab = self.lcr & 0x80
        if addr == 0 and dlab:
            self.dll = value
        elif addr == 1 and dlab:
            self.dlm = value
        elif addr == 3:
            self.lcr = value
        elif addr == 4:
            self.mcr = value

    def data_bits(self):
        return 5 + (self.lcr & 0x03)

    def stop_bits(self):
        return 2 if self.lcr & 0x04 else 1  # two: 1.5 at 5 data bits

    def parity(self):
        # QEMU's own summary reports mark as odd; the bits say what it is.
        if not self.lcr & 0x08:
            return "none"
        even, stick = self.lcr & 0x10, self.lcr & 0x20
        if stick:
            return "space" if even else "mark"
        return "even" if even else "odd"

    def divisor(self):
        return self.dlm << 8 | self.dll

    def speed(self):
        return UART_CLOCK_BAUD / self.divisor() if self.divisor() else 0

    def lines(self):
        return {"DTR": bool(self.mcr & 0x01), "RTS": bool(self.mcr & 0x02)}


class Guest:
    """One QEMU guest: its console (commands and results), the two serial
    lines' far ends, QMP and QEMU's trace."""

    def __init__(self, args, work, accel):
        self.work = work
        self.results = queue.Queue()
        self.output = []  # console lines that are no results (sh output)
        self.trace = []
        self.trace_cond = threading.Condition()
        self.mark = 0
        self.uart = Uart()
        self.adapter = Adapter()
        self.uart_seen = 0  # trace lines replayed into self.uart
        # Socket paths have a short limit (108 bytes): a folder of their own.
        self.sockets_dir = tempfile.mkdtemp(prefix="vardlink-qemu-")
        sockets = self.sockets_dir
        listeners = {}
        for name in ("con", "uart", "usb"):
            path = os.path.join(sockets, name + ".sock")
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.bind(path)
            s.listen(1)
            listeners[name] = s
        self.qmp_path = os.path.join(sockets, "qmp.sock")
        append = "console=hvc0 quiet loglevel=3 panic=-1 rdinit=/init"
        command = [
            "qemu-system-x86_64", "-accel", accel, "-M", "pc", "-cpu", "max" if accel == "tcg" else "host",
            "-nodefaults", "-no-user-config", "-display", "none", "-m", "256", "-no-reboot",
            "-kernel", args.kernel, "-initrd", os.path.join(work, "initrd.cpio"), "-append", append,
            "-chardev", f"socket,id=con,path={sockets}/con.sock",
            "-device", "virtio-serial-pci", "-device", "virtconsole,chardev=con",
            "-chardev", "null,id=mark", "-serial", "chardev:mark",
            "-chardev", f"socket,id=uart,path={sockets}/uart.sock", "-serial", "chardev:uart",
            "-device", "qemu-xhci", "-chardev", f"socket,id=usb,path={sockets}/usb.sock",
            "-device", "usb-serial,chardev=usb",
            "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
            "-trace", "serial_write", "-trace", "usb_serial_*",
        ]
        self.qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.sockets = {}
        deadline = time.monotonic() + ANSWER_TIMEOUT_S
        for name, s in listeners.items():
            s.settimeout(0.2)
            while name not in self.sockets:
                try:
                    self.sockets[name], _ = s.accept()
                except socket.timeout:
                    if self.qemu.poll() is not None or time.monotonic() > deadline:
                        self.qemu.kill()
                        shutil.rmtree(sockets, ignore_errors=True)
                        raise Failed("QEMU did not start: " + self.qemu.stderr.read().decode())
            s.close()
        threading.Thread(target=self._read_trace, daemon=True).start()
        threading.Thread(target=self._read_console, daemon=True).start()
        self.received = {"uart": bytearray(), "usb": bytearray()}
        self.received_cond = threading.Condition()
        for name in ("uart", "usb"):
            threading.Thread(target=self._read_line, args=(name,), daemon=True).start()

    def _read_trace(self):
        for raw in self.qemu.stderr:
            with self.trace_cond:
                self.trace.append(raw.decode(errors="replace").rstrip("\n"))
                self.trace_cond.notify_all()

    def _read_console(self):
        buffered = b""
        con = self.sockets["con"]
        while True:
            chunk = con.recv(4096)
            if not chunk:
                self.results.put(None)
                return
            buffered += chunk
            while b"\n" in buffered:
                line, buffered = buffered.split(b"\n", 1)
                text = line.decode(errors="replace").rstrip("\r")
                if text.startswith("= "):
                    self.results.put(text[2:])
                else:
                    self.output.append(text)

    def _read_line(self, name):
        s = self.sockets[name]
        while True:
            chunk = s.recv(4096)
            if not chunk:
                return
            with self.received_cond:
                self.received[name] += chunk
                self.received_cond.notify_all()

    def answer(self):
        """The next result line, once the trace holds everything before it."""
        try:
            result = self.results.get(timeout=ANSWER_TIMEOUT_S)
        except queue.Empty:
            raise Failed("the guest gave no answer in time")
        if result is None:
            raise Failed("the guest's console closed")
        self.mark += 1
        wanted = f"serial_write write addr 0x07 val 0x{self.mark & 0xFF:02x}"
        with self.trace_cond:
            if not self.trace_cond.wait_for(lambda: wanted in self.trace[self.uart_seen:],
                                            timeout=ANSWER_TIMEOUT_S):
                raise Failed("QEMU's trace lacks the guest's mark " + str(self.mark))
            end = self.trace.index(wanted, self.uart_seen)
            events = self.trace[self.uart_seen:end]
            self.uart_seen = end + 1
        self.events = events
        self.adapter.replay(events)
        for line in events:
            m = re.match(r"serial_write write addr 0x([0-9a-f]+) val 0x([0-9a-f]+)", line)
            if m:
                self.uart.write(int(m.group(1), 16), int(m.group(2), 16))
        return result

    def run(self, command):
        del self.output[:]
        self.sockets["con"].sendall(command.encode() + b"\n")
        return self.answer()

    def take(self, name, count):
        with self.received_cond:
            self.received_cond.wait_for(lambda: len(self.received[name]) >= count,
                                        timeout=ANSWER_TIMEOUT_S)
            got = bytes(self.received[name][:count])
            del self.received[name][:count]
            return got

    def send_break(self):
        q = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        q.settimeout(ANSWER_TIMEOUT_S)
        q.connect(self.qmp_path)
        stream = q.makefile("rwb")
        stream.readline()
        for request in ({"execute": "qmp_capabilities"},
                        {"execute": "chardev-send-break", "arguments": {"id": "uart"}}):
            stream.write(json.dumps(request).encode() + b"\n")
            stream.flush()
            while True:
                reply = json.loads(stream.readline())
                if "return" in reply or "error" in reply:
                    break
            if "error" in reply:
                raise Failed("QMP: " + reply["error"]["desc"])
        q.close()

    def stop(self):
        try:
            self.sockets["con"].sendall(b"quit\n")
            self.qemu.wait(timeout=20)
        except (OSError, subprocess.TimeoutExpired):
            self.qemu.kill()
            self.qemu.wait()
        shutil.rmtree(self.sockets_dir, ignore_errors=True)


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, text, detail=""):
        if ok:
            self.passed += 1
            print("ok   " + text, flush=True)
        else:
            self.failed += 1
            print("FAIL " + text + (": " + detail if detail else ""), flush=True)
        return ok

    def expect(self, got, want, text):
        return self.check(got == want, text, f"got '{got}', expected '{want}'")


PATTERN = bytes(range(256))


def exchange(guest, checks, line, name):
    """All 256 byte values to the guest and back."""
    with guest.received_cond:
        guest.received[line].clear()
    guest.sockets[line].sendall(PATTERN)
    checks.expect(guest.run("rx 256"), "rx 256 ok", f"{name}: 256 bytes in")
    answer = guest.run("tx 256")
    got = guest.take(line, 256)
    checks.check(answer == "tx 256 sent" and got == PATTERN, f"{name}: 256 bytes out",
                 f"the line got {len(got)} bytes, first difference at "
                 f"{next((i for i, (a, b) in enumerate(zip(got, PATTERN)) if a != b), len(got))}")


def check_uart_setting(guest, checks, baud, data, stop, parity):
    name = "16550 " + setting_name(baud, data, stop, parity)
    answer = guest.run(f"setup {baud} {data} {stop} {parity} {READ_TIMEOUT_MS}")
    if not checks.expect(answer.rsplit(" ", 1)[-1], "1", f"{name}: SetupCom232 gives 1"):
        return False
    u = guest.uart
    speed_ok = u.divisor() and abs(u.speed() - baud) / baud < 0.02
    checks.check(speed_ok, f"{name}: speed", f"asked {baud}, the UART got divisor "
                 f"{u.divisor()} ({u.speed():.0f} baud)")
    checks.expect(u.data_bits(), data, f"{name}: data bits")
    checks.expect(u.parity(), parity_for(parity), f"{name}: parity")
    checks.expect(u.stop_bits(), stop, f"{name}: stop bits")
    checks.expect(u.lines(), {"DTR": True, "RTS": True}, f"{name}: DTR and RTS as opened")
    exchange(guest, checks, "uart", name)
    return True


def run_uart(guest, checks):
    checks.expect(guest.run("open 1"), "open 1 -> a handle", "16550: OpenCom232(1) opens ttyS1")
    for setting in UART_SETTINGS:
        check_uart_setting(guest, checks, *setting)

    for before, after in UART_FALLBACKS:
        name = f"16550 {after} after {before}"
        guest.run("open 1")
        guest.run(f"setup {before} 8 1 0 {READ_TIMEOUT_MS}")
        kept = guest.uart.divisor()
        answer = guest.run(f"setup {after} 8 1 0 {READ_TIMEOUT_MS}")
        checks.expect(answer.rsplit(" ", 1)[-1], "0",
                      f"{name}: SetupCom232 gives 0 (the driver kept divisor {kept}, "
                      f"{UART_CLOCK_BAUD // kept if kept else 0} baud)")
        checks.expect(guest.run("byte 85"), "byte 85 -> 0", f"{name}: the port is closed")

    # RS-485 mode raises RTS, and only that mode does.
    for port, rts in ((17, True), (1, False)):
        name = f"16550 OpenCom232({port})"
        guest.run(f"open {port}")
        checks.expect(guest.run("lines-down"), "lines-down -> 0", f"{name}: DTR and RTS dropped")
        guest.run(f"setup 9600 8 1 0 {READ_TIMEOUT_MS}")
        checks.expect(guest.uart.lines(), {"DTR": False, "RTS": rts},
                      f"{name}: after SetupCom232, RTS {'raised' if rts else 'left down'}")
    guest.run("close")
    checks.expect(guest.uart.lines(), {"DTR": False, "RTS": False},
                  "16550: CloseCom232 drops DTR and RTS")

    # A break on the line reads as one 0 byte.
    guest.run("open 1")
    guest.run(f"setup 9600 8 1 0 {READ_TIMEOUT_MS}")
    guest.sockets["con"].sendall(b"read\n")
    guest.send_break()
    del guest.output[:]
    checks.expect(guest.answer(), "read -> 0", "16550: a break reads as a 0 byte")
    guest.run("setup 9600 8 1 0 100")
    checks.expect(guest.run("read"), "read -> -1", "16550: nothing follows the break")
    guest.run("close")


USB_SET_BAUD = re.compile(r"usb_serial_set_baud dev \d+:\d+ baud rate (\d+)")
# The FTDI SET_DATA request as the driver sent it: data bits in the low byte,
# then parity and stop bits.
USB_SET_DATA = re.compile(r"usb_serial_handle_control dev \d+:\d+ got control 0x4004, "
                          r"value 0x([0-9a-f]+)")
USB_PARITY = ["none", "odd", "even", "mark", "space"]
USB_STOP = [1, 1.5, 2]


class Adapter:
    """The FTDI adapter's line as the driver asked for it (SET_DATA) and as
    QEMU's model runs it (its speed)."""

    def __init__(self):
        self.baud = None
        self.request = None

    def replay(self, events):
        for line in events:
            m = USB_SET_BAUD.search(line)
            if m:
                self.baud = int(m.group(1))
            m = USB_SET_DATA.search(line)
            if m:
                self.request = int(m.group(1), 16)

    def data_bits(self):
        return self.request & 0xFF

    def parity(self):
        code = self.request >> 8 & 0x7
        return USB_PARITY[code] if code < len(USB_PARITY) else str(code)

    def stop_bits(self):
        code = self.request >> 11 & 0x3
        return USB_STOP[code] if code < len(USB_STOP) else str(code)


USB_READY = ("sh n=0; while [ ! -e /run/usb-ready ] && [ $n -lt 600 ]; do sleep 0.1; "
             "n=$((n + 1)); done; cat /run/usb.log; [ -e /run/usb-ready ]")


def run_usb(guest, checks):
    checks.expect(guest.run(USB_READY), "sh -> 0", "USB: the adapter and udev came up")
    guest.run("sh vardlink-ports list")
    listing = list(guest.output)
    row = next((line for line in listing if "/dev/ttyUSB0" in line), "")
    by_id = next((f for f in row.split() if f.startswith("usb-")), "")
    checks.check(by_id != "", "USB: vardlink-ports lists ttyUSB0 with its by-id name",
                 "\n".join(listing))
    for field, text in (("driver", "ftdi_sio"), ("vendor:product", "0403:6001"),
                        ("product text", "QEMU USB SERIAL")):
        checks.check(text in row, f"USB: vardlink-ports shows the {field} {text}", row)
    if not by_id:
        return
    checks.expect(guest.run(f"sh vardlink-ports set COM3 {by_id}"), "sh -> 0",
                  f"USB: vardlink-ports set COM3 {by_id}")
    answer = guest.run("open 2")
    if not checks.check(answer == "open 2 -> a handle", "USB: OpenCom232(2) opens COM3",
                        "\n".join([answer] + guest.output)):
        return
    for baud, data, stop, parity, note in USB_SETTINGS:
        name = "USB " + setting_name(baud, data, stop, parity)
        answer = guest.run(f"setup {baud} {data} {stop} {parity} {READ_TIMEOUT_MS}")
        if not checks.expect(answer.rsplit(" ", 1)[-1], "1", f"{name}: SetupCom232 gives 1"):
            guest.run("open 2")
            continue
        a = guest.adapter
        if note:
            print(f"note {name}: " + note.format(baud=a.baud), flush=True)
        else:
            checks.check(a.baud and abs(a.baud - baud) / baud < 0.02, f"{name}: the adapter's speed",
                         f"asked {baud}, the adapter runs {a.baud}")
        if data != 5:
            checks.expect(a.data_bits(), data, f"{name}: data bits asked of the adapter")
        checks.expect(a.parity(), parity_for(parity), f"{name}: parity asked of the adapter")
        checks.expect(a.stop_bits(), stop, f"{name}: stop bits asked of the adapter")
        exchange(guest, checks, "usb", name)
    for baud, data, stop, parity in USB_REFUSED:
        name = "USB " + setting_name(baud, data, stop, parity)
        answer = guest.run(f"setup {baud} {data} {stop} {parity} {READ_TIMEOUT_MS}")
        checks.expect(answer.rsplit(" ", 1)[-1], "0",
                      f"{name}: SetupCom232 gives 0 (ftdi_sio kept {guest.adapter.data_bits()} "
                      "data bits)")
    guest.run("close")


# Loaded in this order (Debian builds them as modules; the 8250 driver is
# built in): the console, then the adapter.
CONSOLE_MODULES = ["virtio_ring", "virtio", "virtio_pci_legacy_dev", "virtio_pci_modern_dev",
                   "virtio_pci", "virtio_console"]
USB_MODULES = ["usb-common", "usbcore", "xhci-hcd", "xhci-pci", "usbserial", "ftdi_sio"]

INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /run /tmp /root/.config
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /run
for m in @CONSOLE_MODULES@; do insmod /modules/$m.ko; done
# The adapter comes up beside the 16550's checks: its enumeration is mostly
# waiting. udevd then gives it its /dev/serial/by-id link.
(
  for m in @USB_MODULES@; do insmod /modules/$m.ko; done
  n=0
  while [ ! -e /dev/ttyUSB0 ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
  /lib/systemd/systemd-udevd &
  udevadm control --ping --timeout=30
  udevadm trigger --action=add --subsystem-match=tty
  udevadm settle --timeout=30
  touch /run/usb-ready
) >/run/usb.log 2>&1 &
while [ ! -e /dev/hvc0 ]; do sleep 0.1; done
stty -F /dev/hvc0 -echo
export HOME=/root XDG_CONFIG_HOME=/root/.config PATH=/bin SYSTEMD_PAGER=cat
exec /bin/vardlink_qemu_guest </dev/hvc0 >/dev/hvc0 2>&1
"""


def shared_libraries(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        m = re.search(r"(/\S+) \(0x", line)
        if m:
            found.append(m.group(1))
    return found


def build_initramfs(args, work):
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)

    def put(source, target):
        path = os.path.join(root, target.lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy2(os.path.realpath(source), path)

    put(shutil.which("busybox") or "/bin/busybox", "/bin/busybox")
    udevadm = os.path.join(args.udev, "bin/udevadm")
    programs = {args.guest: "/bin/vardlink_qemu_guest", args.ports: "/bin/vardlink-ports",
                udevadm: "/bin/udevadm"}
    for source, target in programs.items():
        put(source, target)
        for library in shared_libraries(source):
            put(library, library)
    os.makedirs(os.path.join(root, "lib/systemd"), exist_ok=True)
    os.symlink("/bin/udevadm", os.path.join(root, "lib/systemd/systemd-udevd"))
    put(os.path.join(args.udev, "lib/udev/rules.d/60-serial.rules"),
        "/lib/udev/rules.d/60-serial.rules")
    for name in CONSOLE_MODULES + USB_MODULES:
        put(os.path.join(args.modules, name + ".ko"), f"/modules/{name}.ko")
    with open(os.path.join(root, "init"), "w") as f:
        f.write(INIT.replace("@CONSOLE_MODULES@", " ".join(CONSOLE_MODULES))
                .replace("@USB_MODULES@", " ".join(USB_MODULES)))
    os.chmod(os.path.join(root, "init"), 0o755)
    files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
    with open(os.path.join(work, "initrd.cpio"), "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=root,
                       input=files, stdout=out, check=True)
    shutil.rmtree(root)


def accelerator():
    """KVM where a hardware hypervisor module is loaded and /dev/kvm usable."""
    hardware = any(os.path.isdir("/sys/module/" + m) for m in ("kvm_intel", "kvm_amd"))
    if hardware and os.access("/dev/kvm", os.R_OK | os.W_OK):
        return "kvm"
    return "tcg"


def main():
    if sys.argv[1:] == ["--list-modules"]:  # what the kernel package must give
        print("\n".join(CONSOLE_MODULES + USB_MODULES))
        return 0
    parser = argparse.ArgumentParser()
    for option in ("--kernel", "--modules", "--udev", "--guest", "--ports", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--only", choices=["uart", "usb"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    build_initramfs(args, args.work)
    accel = accelerator()
    print(f"QEMU guest with {accel.upper()}", flush=True)
    start = time.monotonic()
    checks = Checks()
    try:
        guest = Guest(args, args.work, accel)
    except Failed as e:
        checks.check(False, "QEMU", str(e))
        print(f"{checks.passed} passed, {checks.failed} failed", flush=True)
        return 1
    try:
        checks.expect(guest.answer(), "ready", "guest booted")
        print(f"booted in {time.monotonic() - start:.1f} s", flush=True)
        if args.only != "usb":
            run_uart(guest, checks)
        if args.only != "uart":
            run_usb(guest, checks)
    except Failed as e:
        checks.check(False, "the guest", str(e))
    finally:
        guest.stop()
    print(f"{time.monotonic() - start:.1f} s in the guest", flush=True)
    print(f"{checks.passed} passed, {checks.failed} failed", flush=True)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())

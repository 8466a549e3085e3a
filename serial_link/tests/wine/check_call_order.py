#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks which serial and sleep calls vardlink.dll makes, and in what order.

Runs wine_call_order.exe under Wine with the relay trace limited to the calls
below (wine_run.py's echo peer on COM1), takes the calls whose return address
lies in vardlink.dll, made by the thread that loaded it, and splits them at
the program's "step NAME" lines. Each step's calls must match its pattern in
STEPS: the calls the port operation makes, in their order, with room only for
the backend's own calls that the operation leaves open (its events, the read
time-outs it sets at the open, the polls of the output queue before the
RS-485 pause).

  check_call_order.py [--arch ARCH] [--template FILE] PROGRAM DLL

Exit status 0 when every step matched and the program's own checks passed.
"""

import argparse
import os
import re
import struct
import sys
import tempfile

import wine_run

TRACED = ("CreateFileA", "CreateEventW", "SetupComm", "GetCommTimeouts", "SetCommTimeouts",
          "GetCommState", "SetCommState", "ClearCommError", "ReadFile", "WriteFile", "PurgeComm",
          "CloseHandle", "Sleep")

PURGE_FLAGS = ((0x1, "TXABORT"), (0x2, "RXABORT"), (0x4, "TXCLEAR"), (0x8, "RXCLEAR"))


def one(call):
    return re.escape(call) + " "


def optional(call):
    return "(?:%s)?" % one(call)


def any_of(*calls):
    """Any number of these calls, in any order; each a literal or a ("re", pattern)."""
    parts = [c[1] + " " if isinstance(c, tuple) else one(c) for c in calls]
    return "(?:%s)*" % "|".join(parts)


OPEN = r"CreateFileA(\\.\COM1,GENERIC_READ|GENERIC_WRITE,share 0,OPEN_EXISTING)"
OPEN_EXTRAS = ("CreateEventW", "GetCommTimeouts(port)", "SetCommTimeouts(port)")
CLOSE = (any_of("CloseHandle(event)"), one("CloseHandle(port)"), any_of("CloseHandle(event)"))
# The open, then the driver queues of 1024 bytes each way.
OPEN_STEP = (one(OPEN), any_of(*OPEN_EXTRAS), one("SetupComm(port,1024,1024)"),
             any_of(*OPEN_EXTRAS))

STEPS = (
    ("OpenCom232", OPEN_STEP),
    # The read time-outs, then the line settings; the read-back may follow.
    ("SetupCom232", (one("GetCommTimeouts(port)"), one("SetCommTimeouts(port)"),
                     one("GetCommState(port)"), one("SetCommState(port)"),
                     optional("GetCommState(port)"))),
    ("SendByte", (one("WriteFile(port,1)"),)),
    # The line's errors are cleared before the read.
    ("ReadByte", (one("ClearCommError(port)"), one("ReadFile(port,1)"))),
    ("EmptyCom232", (one("PurgeComm(port,RXABORT|RXCLEAR)"),)),
    ("CloseCom232", CLOSE),
    ("OpenCom232(16)", OPEN_STEP),
    # 15 ms before the write, and 15 ms once the byte has left.
    ("SendByte(RS-485)", (one("Sleep(15)"), one("WriteFile(port,1)"),
                          any_of("ClearCommError(port)", ("re", r"Sleep\(\d+\)")),
                          one("Sleep(15)"))),
    ("CloseCom232(RS-485)", CLOSE),
    ("end", ()),
)

CALL = re.compile(r"^([0-9a-f]+):Call\s+(?:kernel32|kernelbase)\.(\w+)\((.*)\) ret=([0-9a-f]+)$",
                  re.IGNORECASE)
RETURN = re.compile(r"^([0-9a-f]+):Ret\s+(?:kernel32|kernelbase)\.(\w+)\(\) retval=([0-9a-f]+) "
                    r"ret=([0-9a-f]+)$", re.IGNORECASE)
ATTACH = re.compile(r'^([0-9a-f]+):Call PE DLL \(proc=[0-9a-f]+,module=([0-9a-f]+) '
                    r'L"vardlink\.dll",reason=PROCESS_ATTACH', re.IGNORECASE)
STEP = re.compile(r"^step (.+)$")


def image_size(dll):
    """SizeOfImage from the PE optional header (the same place in PE32 and PE32+)."""
    with open(dll, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("check_call_order: %s is not a PE image" % dll)
    return struct.unpack_from("<I", data, pe + 24 + 56)[0]


def relay_string(text):
    """A string argument as the relay trace quotes it: "\\\\.\\COM1"."""
    match = re.match(r'^[0-9a-f]+ "(.*)"$', text, re.IGNORECASE)
    if not match:
        return text
    return re.sub(r"\\(.)", r"\1", match.group(1))


class Calls:
    """The relayed calls of vardlink.dll as tokens, "ReadFile(port,1)", by step."""

    def __init__(self, dll):
        self.size = image_size(dll)
        self.base = None
        self.thread = None
        self.port = None
        self.events = set()
        self.steps = []  # (name, [token])

    def ours(self, thread, ret):
        return (thread == self.thread and self.base is not None
                and self.base <= int(ret, 16) < self.base + self.size)

    def handle(self, text):
        value = int(text, 16) & 0xFFFFFFFF
        if value == self.port:
            return "port"
        if value in self.events:
            return "event"
        return "%#x" % value

    def token(self, name, args):
        a = args.split(",")
        if name == "CreateFileA":
            access = int(a[1], 16) & 0xFFFFFFFF
            rights = "|".join(n for bit, n in ((0x80000000, "GENERIC_READ"),
                                              (0x40000000, "GENERIC_WRITE")) if access & bit)
            disposition = {3: "OPEN_EXISTING"}.get(int(a[4], 16) & 0xFFFFFFFF, a[4])
            return "CreateFileA(%s,%s,share %x,%s)" % (relay_string(a[0]), rights or "0",
                                                      int(a[2], 16) & 0xFFFFFFFF, disposition)
        if name == "CreateEventW":
            return name
        if name == "SetupComm":
            return "SetupComm(%s,%d,%d)" % (self.handle(a[0]), int(a[1], 16), int(a[2], 16))
        if name in ("ReadFile", "WriteFile"):
            return "%s(%s,%d)" % (name, self.handle(a[0]), int(a[2], 16) & 0xFFFFFFFF)
        if name == "PurgeComm":
            flags = int(a[1], 16)
            return "PurgeComm(%s,%s)" % (self.handle(a[0]),
                                         "|".join(n for bit, n in PURGE_FLAGS if flags & bit))
        if name == "Sleep":
            return "Sleep(%d)" % (int(a[0], 16) & 0xFFFFFFFF)
        return "%s(%s)" % (name, self.handle(a[0]))

    def read(self, log):
        for line in log:
            line = line.rstrip("\r\n")
            step = STEP.match(line)
            if step:
                self.steps.append((step.group(1), []))
                continue
            attach = ATTACH.match(line)
            if attach:
                self.thread, self.base = attach.group(1), int(attach.group(2), 16)
                continue
            call = CALL.match(line)
            if call and self.ours(call.group(1), call.group(4)):
                if not self.steps:
                    self.steps.append(("(before the first step)", []))
                self.steps[-1][1].append(self.token(call.group(2), call.group(3)))
                continue
            ret = RETURN.match(line)
            if ret and self.ours(ret.group(1), ret.group(4)):
                value = int(ret.group(3), 16) & 0xFFFFFFFF
                if ret.group(2) == "CreateFileA":
                    self.port = value
                elif ret.group(2) == "CreateEventW":
                    self.events.add(value)


def check(steps):
    """The failures: each a step whose calls do not match, with what they were."""
    failures = []
    got = dict(steps)
    names = [name for name, _ in steps]
    expected_names = [name for name, _ in STEPS]
    if names != expected_names:
        failures.append("steps %s, expected %s" % (names, expected_names))
    for name, pattern in STEPS:
        if name not in got:
            continue
        calls = "".join(c + " " for c in got[name])
        if not re.fullmatch("".join(pattern), calls):
            failures.append("%s: the calls were\n    %s\n  expected (as a pattern)\n    %s"
                            % (name, calls.strip() or "(none)", "".join(pattern)))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=wine_run.ARCHES, default=wine_run.ARCHES[0])
    parser.add_argument("--template", metavar="FILE")
    parser.add_argument("program")
    parser.add_argument("dll")
    args = parser.parse_args()
    wine_run.arch = args.arch

    template = wine_run.read_template(args.template) if args.template else None
    prefix = wine_run.prefix_from_template(template) if template else wine_run.boot_prefix()
    try:
        wine_run.trace_calls(prefix, TRACED)
        with tempfile.TemporaryFile("w+", encoding="utf-8", errors="replace") as log:
            code = wine_run.run_program(prefix, wine_run.EchoPeer(), [args.program],
                                        debug="+relay", stderr=log)
            log.seek(0)
            lines = log.readlines()
    finally:
        wine_run.tear_down(prefix, None)

    calls = Calls(args.dll)
    calls.read(lines)
    failures = check(calls.steps)
    if calls.base is None:
        failures.insert(0, "the trace shows no load of vardlink.dll")
    for line in lines:
        if line.startswith("wine_call_order:"):
            failures.append(line.strip())
    if code and not failures:
        failures.append("%s exited with %d" % (args.program, code))
    for name, tokens in calls.steps:
        print("%s: %s" % (name, " ".join(tokens) or "-"))
    for failure in failures:
        print("check_call_order: FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

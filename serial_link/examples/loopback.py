#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Sends all 256 byte values through a COM port with the Vardlink library and
reads them back. Run it with a loopback plug on the port (TX joined to RX), or
under pty_loopback.py.

    loopback.py [port-index]        port index 0 is COM1

The library is found through VARDLINK_LIBRARY, else as libvardlink.so.1.
"""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("VARDLINK_LIBRARY", "libvardlink.so.1"))
lib.OpenCom232.argtypes = [ctypes.c_int32]
lib.OpenCom232.restype = ctypes.c_int32
lib.SetupCom232.argtypes = [ctypes.c_int32] * 5
lib.SetupCom232.restype = ctypes.c_int32
lib.SendString.argtypes = [ctypes.c_char_p, ctypes.c_int32]
lib.SendString.restype = None
lib.SendByte.argtypes = [ctypes.c_int32]
lib.SendByte.restype = ctypes.c_bool
lib.ReadByte.argtypes = []
lib.ReadByte.restype = ctypes.c_int16
lib.CloseCom232.argtypes = []
lib.CloseCom232.restype = None

PRESENTER = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_char_p)


@PRESENTER
def show(title, text):
    print(f"{title.decode()}: {text.decode()}", file=sys.stderr)


def main():
    index = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    lib.VardlinkSetMessagePresenter(show)  # optional: the default prints too
    if lib.OpenCom232(index) == -1:
        return 1
    if lib.SetupCom232(9600, 8, 1, 0, 1000) != 1:  # 9600 8N1, 1 s read time-out
        lib.CloseCom232()
        return 1
    sent = bytes(range(256))
    lib.SendString(sent, len(sent))
    back = bytearray()
    while len(back) < len(sent):
        value = lib.ReadByte()
        if value < 0:
            break
        back.append(value)
    lib.CloseCom232()
    lib.VardlinkSetMessagePresenter(None)
    print(f"sent {len(sent)} bytes, {len(back)} came back"
          + (" unchanged" if back == sent else ", DIFFERENT"))
    return 0 if back == sent else 2


if __name__ == "__main__":
    sys.exit(main())

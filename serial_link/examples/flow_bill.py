#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fetches a cash register's journal with GetFlowBill and prints each record
as one line of hex bytes, beginning with the type byte.

    flow_bill.py [port-index]       port index 0 is COM1

The library is found through VARDLINK_LIBRARY, else as libvardlink.so.1.
Exit status: 0 at the end of the journal, 1 when the port cannot be opened,
2 when the transfer fails (the result is printed).
"""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("VARDLINK_LIBRARY", "libvardlink.so.1"))
lib.OpenCom232.argtypes = [ctypes.c_int32]
lib.OpenCom232.restype = ctypes.c_int32
lib.SetupCom232.argtypes = [ctypes.c_int32] * 5
lib.SetupCom232.restype = ctypes.c_int32
lib.GetFlowBill.argtypes = [ctypes.POINTER(ctypes.c_uint8)]
lib.GetFlowBill.restype = ctypes.c_int32
lib.CloseCom232.argtypes = []
lib.CloseCom232.restype = None

RECORD_BUFFER_SIZE = 92  # VARDLINK_RECORD_BUFFER_SIZE


def main():
    index = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    if lib.OpenCom232(index) == -1:
        return 1  # the library has shown the reason
    if lib.SetupCom232(9600, 8, 1, 0, 1000) != 1:  # 9600 8N1, 1 s read time-out
        lib.CloseCom232()
        return 1
    record = (ctypes.c_uint8 * RECORD_BUFFER_SIZE)()
    count = 0
    while (n := lib.GetFlowBill(record)) > 0:
        print(" ".join(f"{b:02X}" for b in record[:n]))
        count += 1
    lib.CloseCom232()
    if n < 0:
        print(f"GetFlowBill failed with {n} after {count} records", file=sys.stderr)
        return 2
    print(f"end of journal: {count} records", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

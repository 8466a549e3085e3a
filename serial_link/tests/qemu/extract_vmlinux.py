#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the uncompressed kernel (an ELF image) held in a bzImage: QEMU
boots it directly, without the decompressor's seconds under TCG.

Usage: extract_vmlinux.py BZIMAGE VMLINUX
"""
import lzma
import sys
import zlib

# Payload formats by their magic, tried where each occurs in the image.
XZ_MAGIC = b"\xfd7zXZ\x00"
GZIP_MAGIC = b"\x1f\x8b\x08"


def payloads(image):
    for magic, decompress in ((XZ_MAGIC, lambda d: lzma.LZMADecompressor().decompress(d)),
                              (GZIP_MAGIC, lambda d: zlib.decompressobj(31).decompress(d))):
        start = image.find(magic)
        while start >= 0:
            try:
                yield decompress(image[start:])
            except (lzma.LZMAError, zlib.error):
                pass
            start = image.find(magic, start + 1)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    with open(sys.argv[1], "rb") as f:
        image = f.read()
    for kernel in payloads(image):
        if kernel.startswith(b"\x7fELF"):
            with open(sys.argv[2], "wb") as f:
                f.write(kernel)
            return
    sys.exit(f"extract_vmlinux: no xz or gzip ELF kernel in {sys.argv[1]}")


if __name__ == "__main__":
    main()

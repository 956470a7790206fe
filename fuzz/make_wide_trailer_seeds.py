#!/usr/bin/env python3
"""Writes the seeds of pack_wide_trailer_fuzz: little ELF64 readers (a writable segment
holding the marker, the classic image's zeros put in by the target), alone and with a wide
image and its trailer after them, and trailers that are damaged, altered or on no program.

Usage: fuzz/make_wide_trailer_seeds.py   (writes fuzz/corpus/pack_wide_trailer/*)
The seeds are kept in the repository; run again only to change them."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "pack_wide_trailer")
MARKER = b"tome:document-image:v1:begin::::"
RAW_IMAGE = 102418
TRAILER = 44
IMAGE = b"TOMEWIDE" + bytes(42) + b"wide"


def elf(segments, body, machine=62, sections=(0, 0)):
    """An ELF64 header and program headers (type, flags, offset, size), then body."""
    head = bytearray(64 + 56 * len(segments))
    head[0:6] = b"\x7fELF\x02\x01"
    struct.pack_into("<H", head, 18, machine)
    struct.pack_into("<QQ", head, 0x20, 64, sections[0])
    struct.pack_into("<HHHH", head, 0x36, 56, len(segments), 64, sections[1])
    for k, (kind, flags, at, size) in enumerate(segments):
        struct.pack_into("<IIQQQQQQ", head, 64 + 56 * k, kind, flags, at, 0, 0, size, size, 8)
    return bytes(head) + body


def reader(machine=62, flags=6):
    """A reader as the target sees it once the image's zeros stand after the marker."""
    at = 64 + 56
    program = elf([(1, flags, at, len(MARKER) + RAW_IMAGE)], MARKER, machine)
    return program, len(program)  # the zeros go at the program's end


def trailer(offset, size, end, version=1, length=TRAILER, reserved=0, good=True):
    t = b"TOMETAIL" + struct.pack("<HHQQQI", version, length, offset, size, end, reserved)
    return t + struct.pack("<I", zlib.crc32(t) if good else 0)


def seed(name, control, place, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([control]) + struct.pack("<I", place) + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    program, place = reader()
    end = place + RAW_IMAGE  # the program's end once the zeros are in
    seed("classic-reader", 1, place, program)
    seed("wide-reader", 1, place, program + IMAGE + trailer(end, len(IMAGE), end))
    arm, arm_place = reader(183, 7)
    seed("wide-reader-aarch64-executable", 1, arm_place, arm + IMAGE + trailer(end, len(IMAGE), end))
    seed("bad-checksum", 1, place, program + IMAGE + trailer(end, len(IMAGE), end, good=False))
    seed("checksum-made-right", 3, place, program + IMAGE + trailer(end, len(IMAGE), end, good=False))
    seed("overlapping-the-program", 1, place,
         program + IMAGE + trailer(end - 8, len(IMAGE) + 8, end - 8))
    seed("gap-before-the-trailer", 1, place, program + IMAGE + trailer(end, len(IMAGE) - 1, end))
    seed("newer-version", 1, place, program + IMAGE + trailer(end, len(IMAGE), end, version=2))
    seed("altered-program", 1, place, program + IMAGE + trailer(end, len(IMAGE), end - 1))
    seed("bytes-after-the-program", 1, place, program + b"signature")
    seed("trailer-on-text", 0, 0, b"some text\n" + IMAGE + trailer(10, len(IMAGE), 10))
    seed("trailer-alone", 2, 0, trailer(0, 0, 0))
    seed("plain-text", 0, 0, b"just text\n")


if __name__ == "__main__":
    main()

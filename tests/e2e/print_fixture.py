#!/usr/bin/env python3
"""Writes a two-line print test document into a copy of a tome reader.

Usage: print_fixture.py READER OUTPUT

The document: title "Print test", no margin, printing and sending allowed, the lines
"Hello" and "A", BoldOn, "B", BoldOff. The reader's document image follows its marker;
the copy gets this image in its place.
"""
import os
import struct
import sys

MARKER = b"tome:document-image:v1:begin::::"
HEADER, BODY, PHRASES, CODESET = 36946, 64512, 128 * 7, 32
LINES = [b"Hello", b"A\x06B\x05"]


def image():
    header = bytearray(HEADER)
    title = b"Print test"
    header[3] = len(title)
    header[4:4 + len(title)] = title
    header[158] = 1  # menu style
    struct.pack_into("<H", header, 2470, len(LINES))
    body = bytearray(b" " * BODY)
    p = 0
    for n, line in enumerate(LINES, 1):
        struct.pack_into("<H", header, 2470 + 2 * n, p)
        body[p:p + len(line)] = line
        p += len(line)
        body[p] = 13
        p += 1
    header[36353] = 0  # no phrase packing
    header[36945] = 3  # print and send to file
    phrase_codes = bytearray(CODESET)
    for v in range(127, 255):
        phrase_codes[v >> 3] |= 1 << (v & 7)
    style_codes = bytearray(CODESET)
    for v in (3, 4, 5, 6, 16, 17):
        style_codes[v >> 3] |= 1 << (v & 7)
    return bytes(header + body + bytearray(PHRASES) + phrase_codes + style_codes)


def main():
    reader, output = sys.argv[1], sys.argv[2]
    data = bytearray(open(reader, "rb").read())
    at = data.find(MARKER)
    if at < 0:
        sys.exit("print_fixture: no document marker in " + reader)
    raw = image()
    start = at + len(MARKER)
    data[start:start + len(raw)] = raw
    with open(output, "wb") as out:
        out.write(data)
    os.chmod(output, 0o755)


if __name__ == "__main__":
    main()

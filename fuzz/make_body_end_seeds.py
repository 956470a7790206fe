#!/usr/bin/env python3
"""Writes the seeds whose documents reach the end of the 64,512-byte body, where the bound
checks of line reading live: images whose last line ends on the body's last byte (one of
them with a literal mark there), the reader driven to that line, sources that fill the body
or overflow it, and the raw image of such a source alone and inside a reader file.

Usage: fuzz/make_body_end_seeds.py TOME_PACK   (writes fuzz/corpus/<target>/body-end-*)
The seeds are kept in the repository; run again only to change them."""

import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BODY_SIZE = 64512
MAX_LINES = 16800
MARKER = b"tome:document-image:v1:begin::::"
CR, LITERAL_MARK = 13, 1
WORDS = ("the reader shows each line of the document as it was packed with phrases "
         "searched found printed sent to a file tome page menu section heading").split()


def control(lines_from_words=False):
    """The fuzz image's 16 control bytes: no sections or menu, packing on, both output
    rights, string lengths from seed 5, lines split at carriage returns."""
    c = bytearray(16)
    c[6], c[8], c[9] = 1, 3, 5
    c[11] = 1 if lines_from_words else 0
    return bytes(c)


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def long_lines_body(rng, last_bytes):
    """Lines of text (with a few phrase codes) up to the body's end; the last line ends in
    last_bytes, its final byte the body's last."""
    body = bytearray()
    n = 0
    while len(body) < BODY_SIZE - 200:
        n += 1
        line = ("Line %d %s" % (n, words(rng, rng.randrange(1, 14)))).encode()[:200]
        if n % 5 == 0:
            line += bytes([rng.randrange(127, 255)])
        body += line + bytes([CR])
    pad = BODY_SIZE - len(body) - len(last_bytes)
    body += (b"last " * (pad // 5 + 1))[:pad] + last_bytes
    assert len(body) == BODY_SIZE and body.count(CR) <= MAX_LINES
    return bytes(body)


def many_lines_body(rng):
    """MaxLines short lines, the last carriage return on the body's last byte."""
    lengths = [2] * MAX_LINES
    for i in rng.sample(range(MAX_LINES), BODY_SIZE - 3 * MAX_LINES):
        lengths[i] += 1
    body = b"".join(bytes(rng.choice(b"abcxyz~ ") for _ in range(k)) + bytes([CR])
                    for k in lengths)
    assert len(body) == BODY_SIZE
    return body


def images(rng):
    return {
        "long-lines": control() + long_lines_body(rng, bytes([CR])),
        "literal-mark-last": control() + long_lines_body(rng, bytes([LITERAL_MARK, CR])),
        "phrase-last": control() + long_lines_body(rng, bytes([200, CR])),
        "max-lines": control() + many_lines_body(rng),
    }


def key(extended, code):
    return bytes([1 if extended else 0, code])


def reader_input(image, keys):
    return struct.pack("<H", len(image)) + image + keys


# End, Up, a page back, sideways and back, Home and End; a search for a word of the last
# line and its repeat; the info box; the file question answered with Esc.
END, UP, PGUP, PGDN, HOME, LEFT, RIGHT = 79, 72, 73, 81, 71, 75, 77
READER_KEYS = [
    key(True, END) + key(True, UP) + key(True, PGUP) + key(True, RIGHT) * 3 +
    key(True, LEFT) + key(True, HOME) + key(True, END) + key(False, 27),
    key(True, END) + key(False, ord("f")) + b"".join(key(False, c) for c in b"last") +
    key(False, 13) + key(False, ord("r")) + key(True, PGDN) + key(False, 27),
    key(True, END) + key(False, ord("i")) + key(False, 27) + key(False, ord("t")) +
    key(False, ord("w")) + key(False, 27) + key(False, 27) + key(True, UP) + b"\0",
]


def source_lines(rng, total, width):
    """Numbered lines of words, total bytes in all with their newlines: unpacked, as many
    bytes of body."""
    out, size = [], 0
    while total - size > 160:
        line = ("%d %s" % (len(out) + 1, words(rng, width)))[:150]
        out.append(line)
        size += len(line) + 1
    out.append("end" + "." * (total - size - 4))
    text = "\n".join(out) + "\n"
    assert len(text) == total
    return text


def soup(rng, total):
    """Text that phrases pack poorly: words of random letters."""
    letters = "abcdefghijklmnopqrstuvwxyz"
    lines = []
    size = 0
    while size < total:
        line = " ".join("".join(rng.choice(letters) for _ in range(rng.randrange(2, 9)))
                        for _ in range(rng.randrange(4, 12)))
        lines.append(line)
        size += len(line) + 1
    return "\n".join(lines) + "\n"


def packed_image(tome_pack, source, options=()):
    """The raw image tome-pack makes of source, through a reader and --dump-image."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "big.tome")
        with open(path, "w") as f:
            f.write(source)
        out = os.path.join(folder, "big")
        subprocess.run([tome_pack, path, "-o", out] + list(options), check=True)
        return subprocess.run([tome_pack, "--dump-image", out], check=True,
                              capture_output=True).stdout


def fits(tome_pack, markdown):
    """Whether the Markdown fits the body stored without phrase packing."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "big.md")
        with open(path, "w") as f:
            f.write(markdown)
        return subprocess.run([tome_pack, "--no-pack", path, "-o", path + ".out"],
                              capture_output=True).returncode == 0


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    with open(os.path.join(folder, "body-end-" + name), "wb") as f:
        f.write(data)


def main():
    tome_pack = sys.argv[1]
    rng = random.Random(23)
    for name, image in images(rng).items():
        write("image", name, image)
        write("pack_unpack", name, image)
    shown = images(rng)
    for i, (name, keys) in enumerate(zip(("long-lines", "literal-mark-last", "max-lines"),
                                         READER_KEYS)):
        write("reader", name, reader_input(shown[name], keys))

    # Sources stored without phrase packing (control bit 2: packing a body's worth of text
    # takes seconds under the sanitizers): lines that fill the body to its last byte and
    # lines one past it; Markdown paragraphs just inside the body and just past it.
    inside = source_lines(rng, BODY_SIZE, 12)
    write("pack", "unpacked-inside", bytes([4]) + inside.encode())
    write("pack", "unpacked-over", bytes([4]) + source_lines(rng, BODY_SIZE + 300, 12).encode())
    paragraphs = [("# Chapter %d\n" % n if n % 40 == 1 else "") + soup(rng, 300)
                  for n in range(1, 260)]
    count = len(paragraphs)
    while not fits(tome_pack, "\n\n".join(paragraphs[:count])):
        count -= 1
    for name, end in (("unpacked-inside", count), ("unpacked-over", count + 1)):
        write("pack_markdown", name, bytes([4]) + "\n\n".join(paragraphs[:end]).encode())

    # The raw image of a source that fills the body, alone and inside a reader file.
    raw = packed_image(tome_pack, inside, ["--no-pack"])
    assert len(raw) == 102418, len(raw)
    write("pack_document_file", "raw-image", bytes([1]) + raw)
    prefix = bytes(rng.randrange(256) for _ in range(3000))
    write("pack_reader", "reader-file", bytes([0]) + prefix + MARKER + raw + prefix[:1000])


if __name__ == "__main__":
    main()

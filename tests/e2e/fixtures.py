"""Small documents packed into copies of the reader for the end-to-end tests."""

import os
import subprocess

from tmux_harness import scratch_folder


def pack(reader, source_text, name="doc", packing=True):
    """Packs source_text into a copy of reader with the tome-pack beside it; gives the path."""
    folder = scratch_folder()
    source = os.path.join(folder, name + ".tome")
    with open(source, "w", encoding="utf-8") as f:
        f.write(source_text)
    output = os.path.join(folder, name)
    tool = os.path.join(os.path.dirname(reader), "tome-pack")
    options = [] if packing else ["--no-pack"]
    subprocess.run([tool, source, "--reader", reader, "-o", output] + options, check=True,
                   capture_output=True)
    return output


def numbered_lines(count, extra=None):
    """Lines "Line N"; extra maps a line number to the text that replaces it."""
    extra = extra or {}
    return "".join((extra.get(n, "Line %d" % n)) + "\n" for n in range(1, count + 1))


def print_whole_document(pane):
    """Starts printing the whole document from the page with P, answering the questions: an
    Epson printer, the whole manuscript, the page length offered, no pause between pages."""
    pane.type("p")
    pane.wait_text("<H>ewlett Packard")
    pane.type("e")
    pane.wait_text("<W>hole manuscript")
    pane.type("w")
    pane.wait_text("Printing page length:")
    pane.keys("Enter")
    pane.wait_text("Pause after each page")
    pane.type("n")

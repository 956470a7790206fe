"""Faults thrown at the real reader: signals, a closed terminal, a full disk, a broken pipe."""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import threading
import time

from fixtures import numbered_lines, pack, print_whole_document
from tmux_harness import BEFORE_MARK, Pane, Suite, reader_path, scratch_folder

READER = reader_path()


def reader_pid(pane, name):
    """The pid of the reader under the pane's wrapper shell."""
    shell = pane.tmux("list-panes", "-F", "#{pane_pid}").stdout.split()[0]
    end = time.time() + 5
    while time.time() < end:
        out = subprocess.run(["pgrep", "-P", shell, "-f", name], capture_output=True,
                             text=True).stdout.split()
        if out:
            return int(out[0])
        time.sleep(0.05)
    raise AssertionError("no reader process")


F_GETPIPE_SZ = getattr(fcntl, "F_GETPIPE_SZ", 1032)


def pipe_bytes(fd):
    """The bytes waiting in the pipe fd reads."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def screen_back(pane):
    screen = pane.text()
    return any(BEFORE_MARK in line for line in screen) and not any("<Q>uit" in l for l in screen)


def test_signals_at_a_key_wait():
    doc = pack(READER, numbered_lines(50), name="sigdoc")
    for sig, status in ((signal.SIGTERM, 128 + 15), (signal.SIGHUP, 128 + 1),
                        (signal.SIGINT, 255)):
        with Pane(doc) as pane:
            pane.wait_text("Line 23")
            os.kill(reader_pid(pane, "sigdoc"), sig)
            assert pane.exit_status() == status, sig
            assert screen_back(pane), pane.text()


def test_signal_while_a_write_is_blocked():
    # Sending to a named pipe that nobody reads blocks the reader in the middle of the text.
    folder = scratch_folder()
    fifo = os.path.join(folder, "slow")
    os.mkfifo(fifo)
    holder = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)  # keeps a reader, never reads
    doc = pack(READER, "".join("line %d %s\n" % (n, "y" * 40) for n in range(1, 1400)),
               name="blockdoc")
    with Pane(doc) as pane:
        pane.wait_text("line 23")
        pane.type("t")
        pane.wait_text("<W>hole manuscript")
        pane.type("w")
        pane.wait_text("Filename to send to:")
        pane.type(fifo)
        pane.keys("Enter")
        pane.wait_text("File already exists, Overwrite?")
        pane.type("y")
        pane.wait_text("sending text to")
        # The pipe full but for less than one atomic write: the reader's write blocks.
        full = fcntl.fcntl(holder, F_GETPIPE_SZ) - select.PIPE_BUF
        end = time.time() + 10
        while pipe_bytes(holder) < full:
            assert time.time() < end, "the reader never filled the pipe"
            time.sleep(0.05)
        os.kill(reader_pid(pane, "blockdoc"), signal.SIGTERM)
        assert pane.exit_status() == 143
        assert screen_back(pane), pane.text()
    os.close(holder)


def test_closing_the_terminal_ends_the_reader():
    doc = pack(READER, numbered_lines(50), name="hupdoc")
    pane = Pane(doc)
    try:
        pane.wait_text("Line 23")
        pid = reader_pid(pane, "hupdoc")
        pane.tmux("kill-pane", "-t", "e2e")
        end = time.time() + 5
        while time.time() < end:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)
        raise AssertionError("the reader outlived its terminal")
    finally:
        pane.close()


def test_full_disk_reports_a_write_error():
    with Pane(READER) as pane:
        pane.wait_text("Use arrow keys or type letters:")
        pane.keys("Enter")
        pane.wait_for(lambda s: s[24].startswith(" L:"))
        pane.type("t")
        pane.wait_text("<W>hole manuscript")
        pane.type("w")
        pane.wait_text("Filename to send to:")
        pane.type("/dev/full")
        pane.keys("Enter")
        pane.wait_text("File already exists, Overwrite?")
        pane.type("y")
        pane.wait_text("File write error.  Press Esc.")
        pane.keys("Escape")
        pane.wait_for(lambda s: "<Q>uit" in s[24])
        pane.type("q")
        assert pane.exit_status() == 0


def test_printer_pipe_whose_reader_goes_away():
    folder = scratch_folder()
    fifo = os.path.join(folder, "printer")
    os.mkfifo(fifo)
    got = []

    def read_a_little():
        with open(fifo, "rb") as f:
            got.append(f.read(100))

    thread = threading.Thread(target=read_a_little, daemon=True)
    thread.start()
    # More than a pipe holds (64 KiB), so some write comes after the reader has gone, however
    # late it goes.
    doc = pack(READER, "".join("print line %d\n" % n for n in range(1, 8000)), name="prdoc")
    with Pane(doc, env={"TOME_PRINTER": fifo}) as pane:
        pane.wait_text("print line 23")
        print_whole_document(pane)
        pane.wait_text("Printer write error.  Press Esc.", timeout=20)
        pane.keys("Escape")
        pane.wait_for(lambda s: "<Q>uit" in s[24])
        pane.type("q")
        assert pane.exit_status() == 0
    thread.join(5)
    assert got and len(got[0]) > 0


if __name__ == "__main__":
    Suite("faults_e2e").run([
        test_signals_at_a_key_wait,
        test_signal_while_a_write_is_blocked,
        test_closing_the_terminal_ends_the_reader,
        test_full_disk_reports_a_write_error,
        test_printer_pipe_whose_reader_goes_away,
    ])

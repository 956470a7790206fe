"""The packed reader as a person gets it: one static file, run from a root that holds
nothing else (no loader, no terminfo, no locale files), on terminals the machine's terminfo
database does not know, and refused only where no description can drive the terminal."""

import os
import shutil
import struct
import subprocess

from tmux_harness import BEFORE_MARK, Pane, Suite, reader_path, scratch_folder

READER = reader_path()
MENU_PROMPT = "Use arrow keys or type letters:"
UNKNOWN = "tome: cannot drive this terminal (is TERM set to a known terminal type?)"


def program_headers(path):
    """The program header types of an x86-64 ELF file."""
    with open(path, "rb") as f:
        data = f.read(1 << 16)
    assert data[:4] == b"\x7fELF" and data[4] == 2, "not a 64-bit ELF file"
    table, = struct.unpack_from("<Q", data, 0x20)
    size, count = struct.unpack_from("<HH", data, 0x36)
    return [struct.unpack_from("<I", data, table + k * size)[0] for k in range(count)]


def bare_root():
    """An empty folder holding only the packed guide, and the command that runs it as the
    root: chroot as root, else a new user and mount namespace."""
    root = scratch_folder()
    os.chmod(root, 0o755)
    shutil.copy2(READER, os.path.join(root, "tome"))
    chroot = shutil.which("chroot") or "/usr/sbin/chroot"
    if os.geteuid() == 0:
        return root, "%s %s /tome" % (chroot, root)
    return root, "unshare --user --map-root-user %s %s /tome" % (chroot, root)


def clean(env):
    """The variables for the reader, any that could change its choice taken out first."""
    unset = ["COLORTERM", "LC_ALL", "LC_CTYPE", "LANG", "NO_COLOR", "TERMINFO",
             "TERMINFO_DIRS", "LINES", "COLUMNS"]
    return "env " + " ".join("-u " + name for name in unset) + " " + " ".join(
        "%s=%s" % item for item in env.items())


def coloured(cells):
    return any(fg is not None or bg is not None for row in cells for _, fg, bg, _ in row)


def not_in_database(name):
    return subprocess.run(["infocmp", name], capture_output=True).returncode != 0


def test_the_reader_is_one_static_file():
    types = program_headers(READER)
    PT_DYNAMIC, PT_INTERP = 2, 3
    assert PT_INTERP not in types and PT_DYNAMIC not in types, types


def test_runs_alone_in_an_empty_root_with_utf8_glyphs():
    root, command = bare_root()
    assert os.listdir(root) == ["tome"]
    # A locale that is not installed anywhere there still says UTF-8.
    env = clean({"TERM": "xterm-256color", "LC_ALL": "en_US.UTF-8"})
    with Pane("%s %s" % (env, command)) as pane:
        screen = pane.wait_text(MENU_PROMPT)
        assert screen[0].startswith("\u250c\u2500"), screen[0]
        pane.keys("C-c")
        assert pane.exit_status() == 255
    env = clean({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
    with Pane("%s %s" % (env, command)) as pane:
        screen = pane.wait_text(MENU_PROMPT)
        assert screen[0].startswith("\u250c\u2500") and screen[0].endswith("\u2510"), screen[0]
        assert screen[24].startswith("\u2514\u2500"), screen[24]
        assert "Welcome to tome" in screen[8], screen[8]
        assert coloured(pane.cells()), "the menu is not in colour"
        # No spooler in the empty root: the printer is not ready.
        pane.keys("Escape")
        pane.wait_for(lambda s: s[24].startswith(" L:"), what="the first page")
        pane.type("p")
        pane.wait_text("Printer not ready")
        pane.keys("Escape")
        pane.wait_for(lambda s: s[24].startswith(" L:"), what="the bars back")
        pane.type("q")
        assert pane.exit_status() == 0
        screen = pane.text()
        assert any(BEFORE_MARK in line for line in screen), screen
        assert not any(MENU_PROMPT in line for line in screen), screen


def test_ascii_frames_without_a_utf8_locale():
    root, command = bare_root()
    for lang in ("C", None):
        env = {"TERM": "xterm-256color"}
        if lang:
            env["LANG"] = lang
        with Pane("%s %s" % (clean(env), command)) as pane:
            screen = pane.wait_text(MENU_PROMPT)
            assert all(ord(ch) < 128 for line in screen for ch in line), (lang, screen[0])
            pane.keys("Escape")
            pane.wait_for(lambda s: s[24].startswith(" L:"), what="the first page")
            pane.type("q")
            assert pane.exit_status() == 0


def test_modern_terminals_the_database_lacks_get_colour():
    candidates = ["xterm-kitty", "foot", "alacritty", "tome-made-up-256color",
                  "tome-made-up-direct"]
    names = [name for name in candidates if not_in_database(name)][:2]
    assert len(names) == 2, "every candidate is in the terminfo database"
    for name in names:
        assert not_in_database(name), name
        with Pane("%s %s" % (clean({"TERM": name, "LANG": "C.UTF-8"}), READER)) as pane:
            pane.wait_text(MENU_PROMPT)
            assert coloured(pane.cells()), name
            pane.keys("Escape")
            pane.wait_for(lambda s: s[24].startswith(" L:"), what="the first page")
            cells = pane.cells()
            assert coloured(cells), name
            pane.type("q")
            assert pane.exit_status() == 0, name


def test_a_name_of_no_known_shape_is_driven_as_a_vt100():
    name = "tomeprobe"
    assert not_in_database(name)
    with Pane("%s %s" % (clean({"TERM": name, "LANG": "C.UTF-8"}), READER)) as pane:
        pane.wait_text(MENU_PROMPT)
        pane.keys("Escape")
        screen = pane.wait_for(lambda s: s[24].startswith(" L:"), what="the first page")
        cells = pane.cells()
        assert not coloured(cells), "colours on a vt100"
        # Monochrome: the bars in reverse video, the text plain.
        assert "reverse" in cells[0][0][3] and "reverse" in cells[24][40][3]
        assert "reverse" not in cells[5][2][3]
        pane.type("q")
        assert pane.exit_status() == 0
        # A vt100 has no second screen: the reader clears the screen it leaves.
        assert not any("<Q>uit" in line for line in pane.text()), screen


def test_dumb_and_unset_terminals_are_refused():
    for env in ({"TERM": "dumb"}, {"TERM": ""}, {}):
        command = clean(env) + " -u TERM" * ("TERM" not in env)
        with Pane("%s %s" % (command, READER)) as pane:
            pane.wait_text(UNKNOWN)
            assert pane.exit_status() == 1, env


def copied_in_pages(path):
    """A copy of path written a page at a time: the page cache then holds it in small folios,
    so that a fault maps only the pages around it and the pages mapped show the code run."""
    copy = os.path.join(scratch_folder(), "tome")
    with open(path, "rb") as source, open(copy, "wb") as target:
        while block := source.read(4096):
            target.write(block)
    os.chmod(copy, 0o755)
    return copy


def mapped_code(pid, path):
    """The offsets in KiB, within the program's code mapping of path, of its pages in
    memory, and the mapping's size in KiB."""
    with open("/proc/%d/maps" % pid) as f:
        code = [line.split() for line in f if line.rstrip().endswith(path)]
    start, end = [int(x, 16) for x in next(m for m in code if m[1] == "r-xp")[0].split("-")]
    with open("/proc/%d/pagemap" % pid, "rb") as f:
        f.seek(start // 4096 * 8)
        entries = f.read((end - start) // 4096 * 8)
    present = [k * 4 for k in range((end - start) // 4096)
               if struct.unpack_from("<Q", entries, k * 8)[0] >> 63]
    return present, (end - start) // 1024


def test_a_reading_session_runs_the_front_of_the_program():
    # The linker puts the functions a reading session runs first (cmake/reader_symbol_order.txt);
    # one left out maps its part of the program too, and beyond the first 2 MiB of a file
    # written at once a fault maps a whole large folio: a classic reader then keeps half a MiB
    # more. Only a release reader linked in that order is laid out so.
    if os.environ.get("TOME_E2E_LINK_ORDER") != "1":
        print("     (the reader is not linked in the session's order)")
        return
    reader = copied_in_pages(READER)
    env = clean({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
    with Pane("%s %s" % (env, reader)) as pane:
        pane.wait_text(MENU_PROMPT)
        pane.keys("Escape")
        pane.wait_for(lambda s: s[24].startswith(" L:"), what="the first page")
        pane.keys("PgDn", "PgDn", "Down", "Down", "Up", "Home")
        pane.type("f")
        pane.wait_text("Text to find:")
        pane.type("zqxjvk")
        pane.keys("Enter")
        pane.wait_text("search?")
        pane.keys("Enter")
        pane.wait_text("Global search unsuccessful")
        present, size = mapped_code(pane.reader_pid(), reader)
        pane.type("q")
        assert pane.exit_status() == 0
    # The session's functions and the 64 KiB a fault maps around them; the C library's start
    # and end, and its table of string functions, close the code.
    front, tail = 768, 128
    stray = [k for k in present if front <= k < size - tail]
    assert not stray, "pages of the code mapped at %s KiB of %d KiB" % (stray, size)


def test_a_classic_reader_does_not_open_its_own_file():
    # A classic reader's file ends with its program: one stat of it tells that no wide image
    # follows, where opening it to read a trailer cost a start-up several system calls more.
    strace = shutil.which("strace")
    if strace is None:
        print("     (no strace here)")
        return
    log = os.path.join(scratch_folder(), "calls")
    with open(os.devnull, "wb") as out:
        subprocess.run([strace, "-f", "-e", "trace=open,openat,stat,newfstatat,statx", "-o", log,
                        READER], stdout=out, check=True)
    with open(log) as f:
        own = [line.strip() for line in f if "/proc/self/exe" in line]
    assert len(own) == 1 and "open" not in own[0], own


if __name__ == "__main__":
    Suite("portable_e2e").run([
        test_the_reader_is_one_static_file,
        test_runs_alone_in_an_empty_root_with_utf8_glyphs,
        test_ascii_frames_without_a_utf8_locale,
        test_modern_terminals_the_database_lacks_get_colour,
        test_a_name_of_no_known_shape_is_driven_as_a_vt100,
        test_dumb_and_unset_terminals_are_refused,
        test_a_reading_session_runs_the_front_of_the_program,
        test_a_classic_reader_does_not_open_its_own_file,
    ])

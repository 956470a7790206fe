"""The reader in a real terminal: first screen, glyphs, colours, keys, exit codes."""

import os
import subprocess

from fixtures import numbered_lines, pack, print_whole_document
from tmux_harness import BEFORE_MARK, Pane, Suite, colours_of, reader_path, scratch_folder

READER = reader_path()


def first_page(pane):
    """From the guide's contents menu to its first page."""
    pane.wait_text("Use arrow keys or type letters:")
    pane.keys("Enter")
    pane.wait_for(lambda s: s[24].startswith(" L:"), what="the bottom bar")


def test_guide_opens_on_its_menu_with_box_drawing():
    with Pane(READER) as pane:
        screen = pane.wait_text("Use arrow keys or type letters:")
        assert screen[0][0] == "\u250c" and screen[0][79] == "\u2510", screen[0]
        assert screen[24][0] == "\u2514" and screen[24][79] == "\u2518", screen[24]
        assert screen[12][0] == "\u2502", screen[12]
        assert "The reader's guide" in screen[1]


def test_first_page_bars_and_glyphs():
    with Pane(READER) as pane:
        first_page(pane)
        screen = pane.text()
        assert screen[0].startswith("tome: the reader's guide"), screen[0]
        assert "\u00a7-Welcome to tome" in screen[0], screen[0]
        assert screen[0].rstrip().endswith("<I>nfo, <M>enu"), screen[0]
        assert "\u2191/\u2193, PgUp/Dn,Hm,End, <F>ind, <R>epeat," in screen[24], screen[24]
        assert screen[24].startswith(" L:   23"), screen[24]
        assert "\u2554" in screen[1] and "\u2550" in screen[1], screen[1]  # the drawn title


def test_colours_of_two_schemes():
    for argument, text, bar in (("", 0x07, 0x70), ("12", 0x1F, 0x30)):
        command = READER + (" " + argument if argument else "")
        with Pane(command) as pane:
            first_page(pane)
            cells = pane.cells()
            _, fg, bg, _ = cells[0][0]
            assert (fg, bg) == colours_of(bar), (argument, fg, bg)
            _, fg, bg, _ = cells[24][40]
            assert (fg, bg) == colours_of(bar), (argument, fg, bg)
            _, fg, bg, _ = cells[8][30]  # a plain text cell
            assert (fg, bg) == colours_of(text), (argument, fg, bg)


def test_scrolling_keys():
    # Unpacked, so that every character is one element at the left edge.
    doc = pack(READER, numbered_lines(100, {1: "0123456789abcdefghij"}), packing=False)
    with Pane(doc) as pane:
        pane.wait_text("Line 23")
        pane.keys("Down")
        pane.wait_for(lambda s: s[1].rstrip() == "Line 2" and s[24].startswith(" L:   24"))
        pane.keys("PgDn")
        pane.wait_for(lambda s: s[1].rstrip() == "Line 24")
        pane.keys("End")
        pane.wait_for(lambda s: s[23].startswith("Line 100") and "100%" in s[24])
        pane.keys("Home")
        pane.wait_for(lambda s: s[1].startswith("0123456789"))
        # A scrolled line starts with the first column not scrolled off.
        pane.keys("Right")
        pane.wait_for(lambda s: s[1].startswith("123456789a"))
        pane.keys("Tab")
        pane.wait_for(lambda s: s[1].rstrip() == "9abcdefghij")
        pane.keys("BTab")
        pane.wait_for(lambda s: s[1].startswith("123456789a"))
        pane.keys("q")
        assert pane.exit_status() == 0


def test_packed_and_unpacked_screens_are_identical():
    # Lines with phrases (the repeated words), tabs and styles across both edges.
    ruler = "".join("%-10d" % n for n in range(0, 250, 10))[:250]
    words = " ".join("w%03d" % n for n in range(1, 51))
    source = "\n".join([
        "@title Both",
        ruler,
        words,
        "file: run it, file: run it, file: run it of the reader of the reader",
        "\t{b}bold of the reader\tfile:{/b} run it\t\t" + "x" * 60 + "\tend\tof the reader",
        "{i}" + "of the reader " * 6 + "{/i}plain" + "\t" * 9 + "{u}file: run it{/u}",
        " of the reader" * 15,
    ]) + "\n"
    panes = [Pane(pack(READER, source, "packed")),
             Pane(pack(READER, source, "unpacked", packing=False))]
    try:
        offset = 0
        for key, step in [(None, 0), ("Right", 1), ("Right", 1), ("Right", 1), ("Tab", 8),
                          ("Tab", 8), ("BTab", -8), ("Right", 1), ("Tab", 8), ("Tab", 8),
                          ("Tab", 8), ("Tab", 8), ("Tab", 8), ("Tab", 8), ("Tab", 8),
                          ("BTab", -8), ("Left", -1)]:
            offset += step
            want = ruler[offset:offset + 80].rstrip()
            screens = []
            for pane in panes:
                if key:
                    pane.keys(key)
                pane.wait_for(lambda s: s[1].rstrip() == want, what="offset %d" % offset)
                screens.append((pane.text(), pane.cells()))
            assert screens[0][0] == screens[1][0], (offset, screens[0][0], screens[1][0])
            assert screens[0][1] == screens[1][1], offset
    finally:
        for pane in panes:
            pane.close()


def test_a_tilde_shows_is_written_and_printed():
    folder = scratch_folder()
    printed = os.path.join(folder, "printed")
    written = os.path.join(folder, "w.txt")
    doc = pack(READER, "@title Tildes\nlt~obsolete.m4\nhttp://example.org/~user/\n"
               "caf\u00e9 ~ na{~}me\n", name="tildes")
    # A UTF-8 locale: the file is UTF-8 with LF; the printer keeps code page 437.
    with Pane(doc, env={"TOME_PRINTER": printed, "LC_ALL": "C.UTF-8"}, cwd=folder) as pane:
        screen = pane.wait_text("lt~obsolete.m4")
        assert screen[2].rstrip() == "http://example.org/~user/", screen[2]
        assert screen[3].rstrip() == "caf\u00e9 ~ name", screen[3]  # the mark stays hidden
        pane.type("t")
        pane.wait_text("<W>hole manuscript")
        pane.type("w")
        pane.wait_text("Filename to send to:")
        pane.type("w.txt")
        pane.keys("Enter")
        pane.wait_for(lambda s: "<Q>uit" in s[24] and os.path.exists(written))
        print_whole_document(pane)
        pane.wait_for(lambda s: "<Q>uit" in s[24])
        pane.type("q")
        assert pane.exit_status() == 0
    with open(written, "rb") as f:
        text = f.read()
    assert "lt~obsolete.m4\nhttp://example.org/~user/\ncaf\u00e9 ~ name\n".encode() in text, text
    with open(printed, "rb") as f:
        paper = f.read()
    for line in (b"lt~obsolete.m4\r\n", b"http://example.org/~user/\r\n", b"caf\x82 ~ name\r\n"):
        assert line in paper, paper


def test_the_keys_of_less():
    doc = pack(READER, numbered_lines(100, {30: "Line 30 the needle", 60: "Line 60 a needle"}))
    top = lambda n: (lambda s: s[1].rstrip() == "Line %d" % n)
    with Pane(doc) as pane:
        pane.wait_text("Line 23")
        for key, line in (("j", 2), ("j", 3), ("k", 2), ("C-f", 24), ("C-b", 2), ("G", 78),
                          ("b", 56), ("g", 1), ("C-e", 2), ("C-y", 1)):
            pane.type(key) if len(key) == 1 else pane.keys(key)
            pane.wait_for(top(line), what="line %d on top after %s" % (line, key))
        pane.type("/")
        pane.wait_text("Text to find:")
        pane.type("needle")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search?")
        pane.keys("Enter")
        pane.wait_for(lambda s: s[11].startswith("Line 30 the needle"))
        pane.type("n")
        pane.wait_for(lambda s: s[11].startswith("Line 60 a needle"))
        before = pane.text()
        pane.type("h")
        screen = pane.wait_text("The keys of the reader")
        assert any("Down j Space ^E ^N" in row and "one line down" in row for row in screen)
        assert any("h ? F1" in row and "this help" in row for row in screen)
        pane.type("x")
        pane.wait_for(lambda s: s == before, what="the page as it was")
        pane.keys("F1")
        pane.wait_text("The keys of the reader")
        pane.keys("Escape")
        pane.wait_for(lambda s: s == before, what="the page as it was")
        pane.type("q")
        assert pane.exit_status() == 0


def test_alt_c_cycles_the_scheme():
    with Pane(READER) as pane:
        first_page(pane)
        pane.keys("M-c")
        # scheme 1: both bars black on dark grey
        bars = colours_of(0x80)
        pane.wait_cells(lambda c: c[0][0][1:3] == bars and c[24][40][1:3] == bars,
                        what="the bars of scheme 1")


def test_q_ends_with_status_0_and_the_screen_back():
    with Pane(READER) as pane:
        first_page(pane)
        pane.keys("q")
        assert pane.exit_status() == 0
        assert any(BEFORE_MARK in line for line in pane.text())


def test_ctrl_c_ends_with_status_255_and_the_screen_back():
    with Pane(READER) as pane:
        first_page(pane)
        pane.keys("C-c")
        assert pane.exit_status() == 255
        screen = pane.text()
        assert any(BEFORE_MARK in line for line in screen)
        assert not any("<Q>uit" in line for line in screen)


def test_ctrl_c_in_a_dialog_ends_at_once_and_leaves_the_old_file():
    # At the quit question and at the question to overwrite a file: status 255, the screen
    # put back with nothing more drawn, the old file as it was and no stand-in beside it.
    for name, keys in (("the quit question", ["Escape"]),
                       ("the overwrite question", ["t", "w", "old.txt", "Enter"])):
        folder = scratch_folder()
        old = os.path.join(folder, "old.txt")
        with open(old, "w") as f:
            f.write("the old text\n")
        with Pane(READER, cwd=folder) as pane:
            first_page(pane)
            for key in keys:
                pane.send(key)
            pane.wait_text("Quit?" if name == "the quit question" else "Overwrite?")
            pane.keys("C-c")
            assert pane.exit_status() == 255, name
            screen = pane.text()
            assert any(BEFORE_MARK in line for line in screen), name
            assert not any("<Q>uit" in line for line in screen), name
        with open(old) as f:
            assert f.read() == "the old text\n", name
        assert os.listdir(folder) == ["old.txt"], (name, os.listdir(folder))


def test_bad_colour_argument():
    with Pane(READER + " 19") as pane:
        assert pane.exit_status() == 2
        pane.wait_text("Valid colours 0..18")


def test_not_a_terminal():
    # Standard output a pipe: the text. Standard output a terminal, but no controlling
    # terminal to read keys from: the message.
    run = subprocess.run([READER], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    assert run.returncode == 0 and "tome is a reader for one document" in run.stdout
    with Pane("setsid -w %s < /dev/null" % READER) as pane:
        assert pane.exit_status() == 1
        pane.wait_text("tome: standard input and output must be a terminal")


if __name__ == "__main__":
    Suite("viewer_e2e").run([
        test_guide_opens_on_its_menu_with_box_drawing,
        test_first_page_bars_and_glyphs,
        test_colours_of_two_schemes,
        test_scrolling_keys,
        test_packed_and_unpacked_screens_are_identical,
        test_a_tilde_shows_is_written_and_printed,
        test_the_keys_of_less,
        test_alt_c_cycles_the_scheme,
        test_q_ends_with_status_0_and_the_screen_back,
        test_ctrl_c_ends_with_status_255_and_the_screen_back,
        test_ctrl_c_in_a_dialog_ends_at_once_and_leaves_the_old_file,
        test_bad_colour_argument,
        test_not_a_terminal,
    ])

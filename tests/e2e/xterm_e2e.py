"""The reader in a real, stock xterm (under Xvfb): Alt-C with xterm's 8-bit meta default,
the bright bar colours with TERM=xterm, the wheel, and xterm's modes put back on every way
out. Only what tmux cannot show is tested here; skipped where no X display can start."""

import os
import signal
import sys
import time

from fixtures import numbered_lines, pack
from tmux_harness import reader_path, scratch_folder
from xterm_harness import Xterm, run_suite

READER = reader_path()
WIDE_ROWS = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
DOC = pack(READER, numbered_lines(300), packing=False)

# xterm's own palette: colour 7 (light grey) is gray90, colour 8 (dark grey) gray50.
LIGHT_GREY = (229, 229, 229)
DARK_GREY = (127, 127, 127)
BLACK = (0, 0, 0)


def bars_are(term, colour):
    return lambda image: (term.cell_colour(image, 1) == colour and
                          term.cell_colour(image, term.rows) == colour)


def test_alt_c_and_the_bar_colours_of_term_xterm(display):
    # Scheme 0's bars are light grey, scheme 1's and 3's dark grey (bright black): with
    # TERM=xterm's 8 colours they would fold to the same light grey.
    with Xterm(display, DOC, env={"TERM": "xterm"}) as term:
        term.wait_for(bars_are(term, LIGHT_GREY), "scheme 0's light grey bars")
        term.key("alt+c")  # stock xterm would send the 8-bit "ã"
        term.wait_for(bars_are(term, DARK_GREY), "scheme 1's dark grey bars after Alt-C")
        term.key("q")
        assert term.finished() == 0
    with Xterm(display, DOC + " 3", env={"TERM": "xterm"}) as term:
        term.wait_for(bars_are(term, DARK_GREY), "scheme 3's dark grey bars")
        term.key("q")
        assert term.finished() == 0


def text_area(term, image):
    ch = (image.height - 4) / term.rows
    return [image.pixel(x, y) for y in range(int(2 + ch), int(2 + (term.rows - 1) * ch), 2)
            for x in range(2, image.width - 2, 2)]


def test_the_wheel_scrolls_down_and_back(display):
    with Xterm(display, DOC) as term:
        first = term.wait_for(bars_are(term, LIGHT_GREY), "the first page")
        term.wheel(4, 2)  # up: already at the top, nothing moves
        assert text_area(term, term.shot()) == text_area(term, first)
        term.wheel(5, 3)
        term.wait_for(lambda image: text_area(term, image) != text_area(term, first),
                      "the page moved down by the wheel")
        term.wheel(4, 3)
        term.wait_for(lambda image: text_area(term, image) == text_area(term, first),
                      "the first page again after as many notches up")
        term.key("q")
        assert term.finished() == 0


def colour_class(rgb):
    """b, g, r for xterm's blue, green and red backgrounds, . for black."""
    r, g, b = rgb
    if max(rgb) < 60:
        return "."
    for name, value, others in (("b", b, (r, g)), ("g", g, (r, b)), ("r", r, (g, b))):
        if value > 150 and max(others) < 100:
            return name
    return "?"


def test_wide_characters_line_up_as_the_cells_say(display):
    # The rows program writes CJK, emoji, marks, a joiner and wide characters cut by the
    # edges, each character on a background of its own, and the colour of every cell: in a
    # UTF-8 xterm each row's cells show those colours column for column.
    if WIDE_ROWS is None:
        raise AssertionError("usage: xterm_e2e.py READER WIDE-ROWS")
    cells = os.path.join(scratch_folder(), "cells")
    with Xterm(display, "%s %s" % (WIDE_ROWS, cells), env={"LC_ALL": "C.UTF-8"},
               options=["-u8"]) as term:
        deadline = time.time() + 15
        while not (os.path.exists(cells) and open(cells).read().count("\n") == 7):
            if time.time() > deadline:
                raise AssertionError("the rows program wrote no cells")
            time.sleep(0.1)
        wanted = {int(row): colours for row, colours in
                  (line.split() for line in open(cells).read().splitlines())}
        assert "b" in wanted[3] and "r" in wanted[3]

        def shown(image):
            return {row: "".join(colour_class(term.cell_background(image, row, column))
                                 for column in range(1, 81)) for row in wanted}

        try:
            term.wait_for(lambda image: shown(image) == wanted, "the rows as the cells say")
        except AssertionError:
            got = shown(term.shot())
            raise AssertionError("\n".join("row %d\n  cells %s\n  xterm %s" %
                                            (row, wanted[row], got[row]) for row in wanted))
        term.key("q")
        assert term.finished() == 0


def exit_by_keys(*keys):
    return lambda term: term.key(*keys)


def exit_by_signal(number):
    return lambda term: os.kill(term.reader_pid(), number)


def test_xterms_modes_come_back_on_every_way_out(display):
    # The probe asks xterm for metaSendsEscape, alternate scroll (switched on before the
    # reader starts, so a plain reset would show), the cursor, the screens, the cursor keys,
    # the attributes, the colours and the tty's modes, before and after the reader.
    ways = [("q", exit_by_keys("q"), 0),
            ("Esc Y", exit_by_keys("Escape", "y"), 0),
            ("Ctrl-C", exit_by_keys("ctrl+c"), 255),
            ("SIGTERM", exit_by_signal(signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", exit_by_signal(signal.SIGHUP), 128 + signal.SIGHUP),
            ("SIGSEGV", exit_by_signal(signal.SIGSEGV), None)]
    for name, leave, status in ways:
        with Xterm(display, DOC, scroll_first=True) as term:
            before = term.probe("before")
            assert "1007;1$y" in before, before  # set by the script, as a user might
            term.wait_for(bars_are(term, LIGHT_GREY), "the reader's screen (%s)" % name)
            leave(term)
            got = term.finished()
            assert status is None or got == status, (name, got)
            assert term.probe("after") == before, (name, before, term.probe("after"))


def test_ctrl_z_puts_the_modes_back_and_fg_takes_them_again(display):
    with Xterm(display, DOC) as term:
        before = term.probe("before")
        term.wait_for(bars_are(term, LIGHT_GREY), "the reader's screen")
        term.key("Down", "ctrl+z")
        assert term.probe("stopped") == before
        # fg: the screen is drawn again, and Alt-C (Esc-prefixed again) still works.
        term.wait_for(bars_are(term, LIGHT_GREY), "the screen drawn again after fg")
        term.key("alt+c")
        term.wait_for(bars_are(term, DARK_GREY), "Alt-C after fg")
        term.key("q")
        assert term.finished() == 0
        assert term.probe("after") == before


if __name__ == "__main__":
    run_suite("xterm_e2e", [
        test_alt_c_and_the_bar_colours_of_term_xterm,
        test_the_wheel_scrolls_down_and_back,
        test_xterms_modes_come_back_on_every_way_out,
        test_ctrl_z_puts_the_modes_back_and_fg_takes_them_again,
        test_wide_characters_line_up_as_the_cells_say,
    ])

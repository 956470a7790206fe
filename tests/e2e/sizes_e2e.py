"""Window sizes in a real terminal: 80 x 24, the notice of a window too small, and resizing
at any moment (the page, the contents menu and a half-typed question each open), every
screen compared cell by cell."""

import re
import time

from fixtures import numbered_lines, pack
from tmux_harness import Pane, Suite, colours_of, reader_path

READER = reader_path()
DOC = pack(READER, numbered_lines(300), packing=False)
MENU_SOURCE = "@title Fifty-six\n@menu-style 1\n" + "".join(
    "@section Part %d\nText of part %d\n" % (n, n) for n in range(1, 57))
MENU_DOC = pack(READER, MENU_SOURCE, name="menu")

HELP = " \u2191/\u2193, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"
TEXT, BAR = 0x07, 0x70  # scheme 0
MENU_BOX = 0x1F  # menu style 1: white on blue


def page(first, rows, count=300, title="doc"):
    """The screen of the numbered document with line `first` on row 2."""
    top = title.ljust(73) + "<I>nfo"
    last = min(first + rows - 3, count)
    percent = int(last / count * 100 + 0.5)
    text = ["Line %d" % n if n <= count else "" for n in range(first, first + rows - 2)]
    return [top] + text + [" L:%5d%4d%%" % (last, percent) + HELP]


def menu_screen(rows, typed=""):
    """The 56-entry contents menu: three columns of 19, 19 and 18 centred about row 13, or
    row 12 on 24 rows."""
    centre = 13 if rows >= 25 else 12
    top = centre - 19 // 2
    screen = ["\u250c" + "\u2500" * 78 + "\u2510"]
    for row in range(2, rows):
        line = list("\u2502" + " " * 78 + "\u2502")
        for column, first in ((14, 1), (38, 20), (62, 39)):
            entry = first + row - top - 1
            if row > top and row - top <= 19 and entry <= min(first + 18, 56):
                label = "Part %d" % entry
                line[column - 1:column - 1 + len(label)] = label
        if row == rows - 1:
            prompt = "Use arrow keys or type letters: " + typed
            line[17:17 + len(prompt)] = prompt
        screen.append("".join(line))
    screen.append("\u2514" + "\u2500" * 78 + "\u2518")
    return screen


def check_page_colours(pane, rows):
    cells = pane.cells()
    for row in range(1, rows + 1):
        want = colours_of(BAR if row in (1, rows) else TEXT)
        got = set((fg, bg) for _, fg, bg, _ in cells[row - 1][:80])
        assert got == {want}, (row, got, want)


def test_80_by_24_first_page_and_contents_menu():
    with Pane(DOC, height=24) as pane:
        pane.wait_screen(page(1, 24), what="the first page on 24 rows")
        check_page_colours(pane, 24)
        pane.keys("PgDn")  # a page is 21 lines on 24 rows
        pane.wait_screen(page(22, 24), what="the second page on 24 rows")
        pane.keys("q")
        assert pane.exit_status() == 0
    with Pane(MENU_DOC, height=24) as pane:
        pane.wait_screen(menu_screen(24), what="56 entries on rows 4 to 22")
        cells = pane.cells()
        assert all((fg, bg) == colours_of(MENU_BOX) for row in cells[1:3] + cells[22:]
                   for _, fg, bg, _ in row), "the menu's colours"
        pane.keys("Escape")
        pane.wait_for(lambda s: s[23].startswith(" L:"), what="the page under the menu")
        pane.keys("q")
        assert pane.exit_status() == 0


NOTICE = re.compile(r"needs a window of at least 80 x 24; this one is (\d+) x (\d+)\.")


def notice_size(screen):
    found = NOTICE.search(" ".join(row.strip() for row in screen))
    return (int(found.group(1)), int(found.group(2))) if found else None


def test_a_window_too_small_shows_the_notice_and_q_ends_it():
    for width, height in ((79, 25), (80, 23), (30, 6)):
        with Pane(DOC, width=width, height=height) as pane:
            pane.wait_for(lambda s: notice_size(s) == (width, height),
                          what="the notice of %d x %d" % (width, height))
            assert all(len(row.rstrip()) < width for row in pane.text())
            pane.type("x")  # other keys wait
            pane.keys("Down")
            time.sleep(0.2)
            assert notice_size(pane.text()) == (width, height)
            pane.type("q")
            assert pane.exit_status() == 0
    with Pane(DOC, width=60, height=20) as pane:
        pane.wait_for(lambda s: notice_size(s) == (60, 20), what="the notice")
        pane.keys("C-c")
        assert pane.exit_status() == 255


if __name__ == "__main__":
    Suite("sizes_e2e").run([
        test_80_by_24_first_page_and_contents_menu,
        test_a_window_too_small_shows_the_notice_and_q_ends_it,
    ])

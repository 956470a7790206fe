"""Window sizes in a real terminal: 80 x 24, the notice of a window too small, and resizing
at any moment (the page, the contents menu and a half-typed question each open), every
screen compared cell by cell."""

import re

from fixtures import numbered_lines, pack
from tmux_harness import (BEFORE_MARK, EXIT_MARK, Pane, Suite, bytes_read, colours_of,
                          reader_path)

READER = reader_path()
DOC = pack(READER, numbered_lines(300), packing=False)
MENU_SOURCE = "@title Fifty-six\n@menu-style 1\n" + "".join(
    "@section Part %d\nText of part %d\n" % (n, n) for n in range(1, 57))
MENU_DOC = pack(READER, MENU_SOURCE, name="menu")

HELP = " \u2191/\u2193, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"
TEXT, BAR = 0x07, 0x70  # scheme 0
MENU_BOX = 0x1F  # menu style 1: white on blue


def page(first, rows, count=300, title="doc", offset=0, question=None, width=80):
    """The screen of the numbered document with line `first` on row 2, moved `offset`
    columns sideways; `question` is the text on the bottom row over the bar. The top bar
    runs the whole width with the key at its right edge."""
    top = title.ljust(width - 7) + "<I>nfo"
    last = min(first + rows - 3, count)
    percent = int(last / count * 100 + 0.5)
    text = [("Line %d" % n)[offset:] if n <= count else ""
            for n in range(first, first + rows - 2)]
    bottom = " L:%5d%4d%%" % (last, percent) + HELP
    if question is not None:
        bottom = question + bottom[len(question):]
    return [top] + text + [bottom]


def menu_screen(rows, typed="", width=80):
    """The 56-entry contents menu: three columns of 19, 19 and 18 centred about row 13, or
    row 12 on 24 rows; on a wider screen the frame spans it and the rest is centred."""
    centre = 13 if rows >= 25 else 12
    top = centre - 19 // 2
    shift = (width - 80) // 2
    screen = ["\u250c" + "\u2500" * (width - 2) + "\u2510"]
    for row in range(2, rows):
        line = list("\u2502" + " " * (width - 2) + "\u2502")
        for column, first in ((14, 1), (38, 20), (62, 39)):
            entry = first + row - top - 1
            if row > top and row - top <= 19 and entry <= min(first + 18, 56):
                label = "Part %d" % entry
                line[column + shift - 1:column + shift - 1 + len(label)] = label
        if row == rows - 1:
            prompt = "Use arrow keys or type letters: " + typed
            line[17 + shift:17 + shift + len(prompt)] = prompt
        screen.append("".join(line))
    screen.append("\u2514" + "\u2500" * (width - 2) + "\u2518")
    return screen


def check_page_colours(pane, rows, width=80):
    cells = pane.cells()
    for row in range(1, rows + 1):
        want = colours_of(BAR if row in (1, rows) else TEXT)
        got = set((fg, bg) for _, fg, bg, _ in cells[row - 1][:80])
        assert got == {want}, (row, got, want)
    # The top bar runs the whole width in the bar colour (tmux leaves out its last blank).
    assert set((fg, bg) for _, fg, bg, _ in cells[0]) == {colours_of(BAR)}
    assert len(cells[0]) >= width - 1, len(cells[0])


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


def drop_keys_under_the_notice(pane):
    """Types x and Down under the notice and waits until the reader has read their four
    bytes: keys that change nothing show nothing, so the bytes read are the proof."""
    pid = pane.reader_pid()
    before = bytes_read(pid)
    pane.type("x")  # other keys are dropped
    pane.keys("Down")  # three bytes, ESC O B or ESC [ B
    pane.wait_read(pid, before, 4, what="x and Down")


def test_a_window_too_small_shows_the_notice_and_q_ends_it():
    for width, height in ((79, 25), (80, 23), (30, 6)):
        with Pane(DOC, width=width, height=height) as pane:
            pane.wait_for(lambda s: notice_size(s) == (width, height),
                          what="the notice of %d x %d" % (width, height))
            assert all(len(row.rstrip()) < width for row in pane.text())
            drop_keys_under_the_notice(pane)
            assert notice_size(pane.text()) == (width, height)
            pane.type("q")
            assert pane.exit_status() == 0
    with Pane(DOC, width=60, height=20) as pane:
        pane.wait_for(lambda s: notice_size(s) == (60, 20), what="the notice")
        pane.keys("C-c")
        assert pane.exit_status() == 255
    # Shrunk below 80 x 24 and grown back to the size it had: the screen as it was.
    with Pane(DOC) as pane:
        pane.keys("PgDn")
        pane.wait_screen(page(23, 25))
        resize(pane, 60, 20)
        pane.wait_for(lambda s: notice_size(s) == (60, 20), what="the notice")
        drop_keys_under_the_notice(pane)
        resize(pane, 80, 25)
        pane.wait_screen(page(23, 25), what="the page back as it was")
        check_page_colours(pane, 25)
        pane.keys("q")
        assert pane.exit_status() == 0


# 80 x 25 -> 80 x 40 -> 120 x 30 -> 70 x 20 (the notice) -> 80 x 30.
SIZES = ((80, 40), (120, 30), (70, 20), (80, 30))


def resize(pane, width, height):
    pane.tmux("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))
    pane.width, pane.height = width, height


def through_the_sizes(pane, screen_at, colours=None):
    """Resizes through SIZES; at each size waits for screen_at(rows, width), or the notice
    below 80 x 24, checking the colours with colours(rows, width) where given."""
    for width, height in SIZES:
        resize(pane, width, height)
        if width < 80 or height < 24:
            pane.wait_for(lambda s: notice_size(s) == (width, height),
                          what="the notice at %d x %d" % (width, height))
            continue
        pane.wait_screen(screen_at(height, width),
                         what="the screen at %d x %d" % (width, height))
        if colours:
            colours(height, width)


def test_resizing_keeps_the_page_and_its_offset():
    with Pane(DOC) as pane:
        pane.wait_screen(page(1, 25))
        pane.keys("PgDn", "PgDn", "Right")  # line 45 on top, one column sideways
        pane.wait_screen(page(45, 25, offset=1))
        through_the_sizes(pane, lambda rows, width: page(45, rows, offset=1, width=width),
                          lambda rows, width: check_page_colours(pane, rows, width))
        pane.keys("Down")  # a page of 27 text rows moves as one started at 80 x 30
        pane.wait_screen(page(46, 30, offset=1))
        pane.keys("End")
        pane.wait_screen(page(300 - 27, 30, offset=1))  # line 300 on the last text row
        pane.keys("q")
        assert pane.exit_status() == 0


def test_resizing_keeps_the_contents_menu_and_its_typed_letters():
    with Pane(MENU_DOC) as pane:
        pane.wait_screen(menu_screen(25))
        pane.type("pa")
        pane.wait_screen(menu_screen(25, "pa"))
        def menu_colours(rows, width):
            cells = pane.cells()
            for row in (1, 2, rows - 1, rows):
                got = set((fg, bg) for _, fg, bg, _ in cells[row - 1])
                assert got == {colours_of(MENU_BOX)}, (row, got)
                assert len(cells[row - 1]) >= width - 1, (row, len(cells[row - 1]))

        through_the_sizes(pane, lambda rows, width: menu_screen(rows, "pa", width), menu_colours)
        pane.type("rt 4")
        pane.keys("Enter")  # "part 4" chooses Part 4
        pane.wait_for(lambda s: s[1].startswith("Text of part 4") and s[29].startswith(" L:"),
                      what="part 4 on a page of 30 rows")
        pane.keys("q")
        assert pane.exit_status() == 0


def test_resizing_keeps_a_half_typed_search_question():
    prompt = " Text to find: "
    with Pane(DOC) as pane:
        pane.wait_screen(page(1, 25))
        pane.keys("PgDn", "f")
        pane.type("Lin")
        question = prompt + "Lin".ljust(37)
        pane.wait_screen(page(23, 25, question=question))
        through_the_sizes(pane,
                          lambda rows, width: page(23, rows, question=question, width=width))
        pane.type("e 300")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search? G")
        pane.keys("Enter")
        # Line 300 is found and shown on row 12 of the 30-row page.
        pane.wait_for(lambda s: s[11].rstrip() == "Line 300", what="the hit on row 12")
        pane.keys("q")
        assert pane.exit_status() == 0


def test_a_storm_of_resizes_then_a_key():
    # 200 resizes in a row with a key in the middle of them: it is not lost, and the key
    # after the storm acts on a page laid out for the last size. (Keys typed while the notice
    # of a window too small shows are dropped, and tmux may pass a key on before it resizes
    # the terminal, so the sizes here are all large enough.)
    with Pane(DOC) as pane:
        pane.wait_screen(page(1, 25))
        for n in range(200):
            if n == 100:
                pane.tmux("resize-window", "-t", "e2e", "-x", "100", "-y", "40")
                pane.tmux("send-keys", "-t", "e2e", "Down")
                continue
            pane.tmux("resize-window", "-t", "e2e", "-x", str(80 + n % 7 * 10),
                      "-y", str(24 + n % 19))
        resize(pane, 80, 30)
        pane.wait_screen(page(2, 30), what="the page after the storm and its key")
        pane.keys("Down")
        pane.wait_screen(page(3, 30), what="Down after the storm")
        check_page_colours(pane, 30)
        pane.keys("q")
        assert pane.exit_status() == 0


def test_a_resize_while_stopped_is_laid_out_at_fg():
    # While the reader is stopped by Ctrl-Z, the change of its window's size is signalled to
    # the shell alone; at fg the reader lays itself out for the new size at once, no key
    # needed.
    with Pane("bash --norc --noprofile -i") as pane:
        pane.wait_text(BEFORE_MARK)
        pane.type(DOC + "\n")
        pane.wait_screen(page(1, 25))
        pane.keys("PgDn")
        pane.wait_screen(page(23, 25))
        pane.keys("C-z")
        pane.wait_for(lambda s: any("Stopped" in line for line in s), what="the job stopped")
        resize(pane, 100, 30)
        pane.type("fg\n")
        pane.wait_screen(page(23, 30, width=100), what="the page laid out for 100 x 30")
        pane.keys("Down")
        pane.wait_screen(page(24, 30, width=100))
        pane.type("q")
        # Split so that the typed line itself does not carry the mark.
        mark = EXIT_MARK[:4] + "\"\"" + EXIT_MARK[4:]
        pane.type("echo %s$?\n" % mark)
        assert pane.exit_status() == 0


if __name__ == "__main__":
    Suite("sizes_e2e").run([
        test_80_by_24_first_page_and_contents_menu,
        test_a_window_too_small_shows_the_notice_and_q_ends_it,
        test_resizing_keeps_the_page_and_its_offset,
        test_resizing_keeps_the_contents_menu_and_its_typed_letters,
        test_resizing_keeps_a_half_typed_search_question,
        test_a_storm_of_resizes_then_a_key,
        test_a_resize_while_stopped_is_laid_out_at_fg,
    ])

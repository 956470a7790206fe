"""Whole screens of the real reader, each written out row by row: the contents menu, the first
page, a search hit and a question on the bottom row, on a small document of two parts.

A probe of a row or two can pass while the rest of the screen is wrong; these compare every
row (trailing blanks aside), and the colours where they carry the meaning."""

from fixtures import pack
from tmux_harness import Pane, Suite, colours_of, reader_path

READER = reader_path()

SOURCE = (
    "@title Golden sample\n"
    "@margin 2\n"
    "@scheme 0\n"
    "@menu-style 1\n"
    "@heading Sample contents\n"
    "@info A sample for whole-screen tests\n"
    "@section First part\n"
    "The first part starts here.\n"
    "It has a {b}bold{/b} word.\n"
    + "".join("First part line %d\n" % n for n in range(3, 31))
    + "@section Second part\n"
    "The second part holds the Needle too.\n"
    + "".join("Second part line %d\n" % n for n in range(2, 11))
)

CONTENTS_MENU = [
    "┌───────────────────────────────Sample contents────────────────────────────────┐",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                  First part                                  │",
    "│                                  Second part                                 │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                                                                              │",
    "│                Use arrow keys or type letters:                               │",
    "└──────────────────────────────────────────────────────────────────────────────┘",
]

FIRST_PAGE = [
    "Golden sample                       §-First part                 <I>nfo, <M>enu",
    "  The first part starts here.",
    "  It has a bold word.",
    "  First part line 3",
    "  First part line 4",
    "  First part line 5",
    "  First part line 6",
    "  First part line 7",
    "  First part line 8",
    "  First part line 9",
    "  First part line 10",
    "  First part line 11",
    "  First part line 12",
    "  First part line 13",
    "  First part line 14",
    "  First part line 15",
    "  First part line 16",
    "  First part line 17",
    "  First part line 18",
    "  First part line 19",
    "  First part line 20",
    "  First part line 21",
    "  First part line 22",
    "  First part line 23",
    " L:   23  58% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit",
]

# "needle" found by a global search: its line (31) on row 12, the page from line 21.
SEARCH_HIT = [
    "Golden sample                       §-First part                 <I>nfo, <M>enu",
    "  First part line 21",
    "  First part line 22",
    "  First part line 23",
    "  First part line 24",
    "  First part line 25",
    "  First part line 26",
    "  First part line 27",
    "  First part line 28",
    "  First part line 29",
    "  First part line 30",
    "  The second part holds the Needle too.",
    "  Second part line 2",
    "  Second part line 3",
    "  Second part line 4",
    "  Second part line 5",
    "  Second part line 6",
    "  Second part line 7",
    "  Second part line 8",
    "  Second part line 9",
    "  Second part line 10",
    "",
    "",
    "",
    " L:   40 100% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit",
]

# Esc on the first page: the quit question over the start of the bottom bar, the rest of the
# bar kept.
QUIT_QUESTION = [
    "Golden sample                       §-First part                 <I>nfo, <M>enu",
    "  The first part starts here.",
    "  It has a bold word.",
    "  First part line 3",
    "  First part line 4",
    "  First part line 5",
    "  First part line 6",
    "  First part line 7",
    "  First part line 8",
    "  First part line 9",
    "  First part line 10",
    "  First part line 11",
    "  First part line 12",
    "  First part line 13",
    "  First part line 14",
    "  First part line 15",
    "  First part line 16",
    "  First part line 17",
    "  First part line 18",
    "  First part line 19",
    "  First part line 20",
    "  First part line 21",
    "  First part line 22",
    "  First part line 23",
    "  Quit? (Y/N) Y  , PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit",
]

TEXT, STYLE, BAR, MATCH = 0x07, 0x0E, 0x70, 0x30  # scheme 0, and the search mark


def colour_runs(cells, row):
    """The colours of a row (from 1) as runs: [(first column, (fg, bg)), ...]."""
    runs = []
    for column, (_, fg, bg, _) in enumerate(cells[row - 1], start=1):
        if not runs or runs[-1][1] != (fg, bg):
            runs.append((column, (fg, bg)))
    return runs


def cursor(pane):
    """The cursor's (column, row), from 1."""
    out = pane.tmux("display-message", "-p", "-t", "e2e", "#{cursor_x} #{cursor_y}").stdout
    x, y = out.split()
    return int(x) + 1, int(y) + 1


def start(pane):
    pane.wait_screen(CONTENTS_MENU, what="the contents menu")


def open_first_page(pane):
    start(pane)
    pane.keys("Enter")
    pane.wait_screen(FIRST_PAGE, what="the first page")


def test_contents_menu():
    with Pane(pack(READER, SOURCE)) as pane:
        start(pane)
        cells = pane.cells()
        # white on blue, the heading yellow, the chosen entry black on cyan
        box, heading, bar = colours_of(0x1F), colours_of(0x1E), colours_of(0x30)
        assert colour_runs(cells, 1) == [(1, box), (33, heading), (48, box)], cells[0]
        # The first entry is chosen: its label, padded to the longest, in the bar colours.
        assert colour_runs(cells, 12) == [(1, box), (36, bar), (47, box)], colour_runs(cells, 12)
        assert colour_runs(cells, 13) == [(1, box)], colour_runs(cells, 13)


def test_first_page():
    with Pane(pack(READER, SOURCE)) as pane:
        open_first_page(pane)
        cells = pane.cells()
        for row in (1, 25):
            assert colour_runs(cells, row) == [(1, colours_of(BAR))], (row, cells[row - 1])
        assert colour_runs(cells, 3) == [(1, colours_of(TEXT)), (12, colours_of(STYLE)),
                                         (16, colours_of(TEXT))], colour_runs(cells, 3)
        for row in range(4, 25):
            assert colour_runs(cells, row) == [(1, colours_of(TEXT))], (row, cells[row - 1])


def test_search_hit():
    with Pane(pack(READER, SOURCE)) as pane:
        open_first_page(pane)
        pane.type("f")
        pane.wait_text("Text to find:")
        pane.type("NEEDLE")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search? G")
        pane.type("g")
        pane.wait_screen(SEARCH_HIT, what="the page of the hit")
        # Only the match is marked: "Needle" in columns 29 to 34.
        runs = colour_runs(pane.cells(), 12)
        assert runs == [(1, colours_of(TEXT)), (29, colours_of(MATCH)), (35, colours_of(TEXT))], runs


def test_quit_question_on_the_bottom_row():
    with Pane(pack(READER, SOURCE)) as pane:
        open_first_page(pane)
        pane.keys("Escape")
        pane.wait_screen(QUIT_QUESTION, what="the quit question")
        runs = colour_runs(pane.cells(), 25)
        assert runs == [(1, colours_of(0x07)), (18, colours_of(BAR))], runs
        assert cursor(pane) == (15, 25), cursor(pane)  # on the default answer
        pane.type("n")
        pane.wait_screen(FIRST_PAGE, what="the first page back after No")
        pane.keys("Escape")
        pane.wait_screen(QUIT_QUESTION, what="the quit question again")
        pane.type("y")
        assert pane.exit_status() == 0


if __name__ == "__main__":
    Suite("screens_e2e").run([
        test_contents_menu,
        test_first_page,
        test_search_hit,
        test_quit_question_on_the_bottom_row,
    ])

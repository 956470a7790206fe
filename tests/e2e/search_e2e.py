"""Find, repeat find and the quit question in a real terminal."""

from fixtures import numbered_lines, pack
from tmux_harness import Pane, Suite, colours_of, reader_path

READER = reader_path()
MATCH = 0x30  # black on cyan
DOC = numbered_lines(60, {30: "Line 30 holds a needle here", 45: "Line 45: Needle again"})


def start(pane):
    pane.wait_text("Line 23")


def marked_columns(pane, row):
    """Columns (from 1) of row whose colours are the match colours."""
    cells = pane.cells()[row - 1]
    return [i + 1 for i, (_, fg, bg, _) in enumerate(cells) if (fg, bg) == colours_of(MATCH)]


def test_find_marks_the_match_and_repeat_goes_on():
    doc = pack(READER, DOC)
    with Pane(doc) as pane:
        start(pane)
        pane.type("f")
        pane.wait_text("Text to find:")
        pane.type("NEEDLE")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search? G")
        pane.type("l")
        # Line 30 lands on row 12, the page from line 20.
        pane.wait_for(lambda s: s[11].startswith("Line 30 holds") and s[1].rstrip() == "Line 20")
        assert marked_columns(pane, 12) == list(range(17, 23)), marked_columns(pane, 12)
        assert pane.row(25).startswith(" L:   42"), pane.row(25)
        pane.type("r")
        pane.wait_for(lambda s: s[11].startswith("Line 45: Needle"))
        assert marked_columns(pane, 12) == list(range(10, 16)), marked_columns(pane, 12)
        pane.type("r")
        pane.wait_text("- Repeat (local) search unsuccessful -")
        # After the message the bars come back, and the page stays.
        pane.wait_for(lambda s: s[24].startswith(" L:") and s[11].startswith("Line 45"),
                      timeout=5)
        pane.type("q")
        assert pane.exit_status() == 0


def test_failing_search_shows_its_message_then_the_bars():
    doc = pack(READER, DOC)
    with Pane(doc) as pane:
        start(pane)
        pane.type("f")
        pane.wait_text("Text to find:")
        pane.type("zebra")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search?")
        pane.keys("Enter")
        screen = pane.wait_text("- Global search unsuccessful -")
        assert screen[1].rstrip() == "Line 1"
        pane.wait_for(lambda s: "<Q>uit" in s[24], timeout=5)


def test_accented_text_is_typed_and_found_case_blind():
    doc = pack(READER, numbered_lines(60, {40: "Le CAF\u00c9 et l'\u00c4RGER"}))
    with Pane(doc, env={"LC_ALL": "C.UTF-8"}) as pane:
        start(pane)
        pane.type("f")
        pane.wait_text("Text to find:")
        pane.type("caf\u00e9")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search?")
        pane.keys("Enter")
        pane.wait_for(lambda s: s[11].startswith("Le CAF\u00c9"))
        assert marked_columns(pane, 12) == list(range(4, 8)), marked_columns(pane, 12)
        # The offered text is replaced by an accented first letter.
        pane.type("f")
        pane.wait_text("Text to find: caf\u00e9")
        pane.type("\u00e4rger")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search?")
        pane.keys("Enter")
        pane.wait_for(lambda s: "<Q>uit" in s[24])
        assert marked_columns(pane, 12) == list(range(14, 19)), marked_columns(pane, 12)
        # Ctrl-PgUp, whose scan code is the code of a diaeresis, still goes to the start.
        pane.keys("C-PPage")
        pane.wait_for(lambda s: s[1].rstrip() == "Line 1")
        pane.type("q")
        assert pane.exit_status() == 0


def test_escape_asks_before_quitting():
    doc = pack(READER, DOC)
    with Pane(doc) as pane:
        start(pane)
        pane.keys("Escape")
        pane.wait_text("Quit? (Y/N) Y")
        pane.type("n")
        pane.wait_for(lambda s: "<Q>uit" in s[24] and s[1].rstrip() == "Line 1")
        pane.keys("Escape")
        pane.wait_text("Quit? (Y/N) Y")
        pane.type("y")
        assert pane.exit_status() == 0


if __name__ == "__main__":
    Suite("search_e2e").run([
        test_find_marks_the_match_and_repeat_goes_on,
        test_failing_search_shows_its_message_then_the_bars,
        test_accented_text_is_typed_and_found_case_blind,
        test_escape_asks_before_quitting,
    ])

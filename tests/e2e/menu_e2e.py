"""The contents menu and the info box of the built-in guide in a real terminal."""

from tmux_harness import Pane, Suite, reader_path

READER = reader_path()
LABELS = ["Welcome to tome", "Moving through the text", "The contents menu", "Finding text"]


def test_menu_is_centred_about_row_13():
    # Eleven entries in one column: rows 9 to 19 whatever the height.
    for height in (25, 50):
        with Pane(READER, height=height) as pane:
            screen = pane.wait_text("Use arrow keys or type letters:")
            assert LABELS[0] in screen[8], (height, screen[8])
            assert "Limits" in screen[18], (height, screen[18])
            assert "Use arrow keys or type letters:" in screen[height - 2]
            assert screen[height - 1][0] == "\u2514", screen[height - 1]


def test_typed_letters_choose_the_section():
    with Pane(READER) as pane:
        pane.wait_text("Use arrow keys or type letters:")
        pane.type("fi")
        pane.wait_for(lambda s: "type letters: fi" in s[23])
        pane.keys("Enter")
        screen = pane.wait_for(lambda s: s[24].startswith(" L:"))
        assert "\u00a7-Finding text" in screen[0], screen[0]
        pane.type("m")
        pane.wait_text("Use arrow keys or type letters:")
        pane.keys("Escape")
        screen = pane.wait_for(lambda s: s[24].startswith(" L:"))
        assert "\u00a7-Finding text" in screen[0], screen[0]


def test_info_box_shows_and_leaves_no_trace():
    with Pane(READER) as pane:
        pane.wait_text("Use arrow keys or type letters:")
        pane.keys("Enter")
        before = pane.wait_for(lambda s: s[24].startswith(" L:"))
        before_cells = pane.cells()
        pane.type("i")
        screen = pane.wait_text("Press any key to close this box.")
        assert screen[5][8] == "\u250c" and screen[5][70] == "\u2510", screen[5]
        assert screen[19][8] == "\u2514" and screen[19][70] == "\u2518", screen[19]
        assert screen[10][8] == "\u2502", screen[10]
        pane.keys("Down")  # closes the box and does not scroll
        pane.wait_for(lambda s: s == before)
        assert pane.cells() == before_cells


if __name__ == "__main__":
    Suite("menu_e2e").run([
        test_menu_is_centred_about_row_13,
        test_typed_letters_choose_the_section,
        test_info_box_shows_and_leaves_no_trace,
    ])

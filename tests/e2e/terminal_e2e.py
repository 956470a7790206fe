"""The terminal backend in a real terminal: sizes, monochrome, 8 colours, keys, typeahead,
resizing, and the ways out that faults_e2e.py leaves alone (a crash, Ctrl-Z and fg, the end
of input) putting the screen back."""

import os
import signal
import subprocess
import time

from fixtures import numbered_lines, pack
from tmux_harness import BEFORE_MARK, EXIT_MARK, Pane, Suite, reader_path
from tmux_harness import scratch_folder

READER = reader_path()
DOC = pack(READER, numbered_lines(300), packing=False)


def page_at(first, rows=25):
    """The screen's text rows when line `first` stands on row 2."""
    return lambda s: all(s[r - 1].rstrip() == "Line %d" % (first + r - 2)
                         for r in range(2, rows))


def with_pid(command, folder):
    """The command through a shell that leaves its process number in folder/pid first."""
    pid_file = os.path.join(folder, "pid")
    return "sh -c 'echo $$ > %s; exec %s'" % (pid_file, command), pid_file


def wait_pid(pid_file):
    end = time.time() + 10
    while time.time() < end:
        if os.path.exists(pid_file):
            with open(pid_file) as f:
                text = f.read().strip()
            if text:
                return int(text)
        time.sleep(0.05)
    raise AssertionError("the reader never started")


def screen_back(pane):
    """The shell's screen is back: its mark shows and nothing of the reader does."""
    screen = pane.text()
    assert any(BEFORE_MARK in line for line in screen), screen
    assert not any("Line 2" in line or "<Q>uit" in line for line in screen), screen


def test_tall_and_wide_terminals():
    # 50 rows: 48 text rows, and a page is 47 lines. 100 columns: the text rows and the bars
    # run the whole width, the top bar's key at its right edge.
    wide = pack(READER, "".join("Line %d %s\n" % (n, "x" * 100) for n in range(1, 301)),
                packing=False)
    with Pane(wide, width=100, height=50) as pane:
        pane.wait_for(lambda s: s[1].startswith("Line 1 x") and s[49].startswith(" L:   48"),
                      what="the first page of 48 rows")
        assert pane.row(2) == ("Line 1 " + "x" * 100)[:100], pane.row(2)
        assert pane.row(1).endswith("<I>nfo ") and len(pane.row(1)) == 100, pane.row(1)
        assert all(bg == 7 for _, _, bg, _ in pane.cells()[0]), pane.cells()[0]
        pane.keys("PgDn")
        pane.wait_for(lambda s: s[1].startswith("Line 48 x"), what="the page from line 48")
        pane.keys("q")
        assert pane.exit_status() == 0


def test_no_color_gives_the_monochrome_screen():
    # Scheme 0 on a monochrome screen: plain text, the bars in reverse video, no colours.
    with Pane(DOC, env={"NO_COLOR": "1"}) as pane:
        pane.wait_for(page_at(1))
        cells = pane.cells()
        assert "reverse" in cells[0][0][3] and "reverse" in cells[24][40][3]
        assert "reverse" not in cells[5][2][3]
        assert all(fg is None and bg is None for row in cells for _, fg, bg, _ in row)
        # Alt-C does nothing on a monochrome screen: once the Down after it has moved the
        # page, the bars are as they were.
        pane.keys("M-c", "Down")
        pane.wait_for(page_at(2))
        after = pane.cells()
        assert after[0] == cells[0], after[0]
        assert [c[1:] for c in after[24]] == [c[1:] for c in cells[24]], after[24]
        pane.keys("q")
        assert pane.exit_status() == 0


def test_bright_colours_where_the_terminal_shows_them():
    # Scheme 15 is white on light blue. TERM=xterm describes 8 colours, yet xterm-compatible
    # terminals show 16: the bright codes 97 and 104. The Linux console's description keeps
    # the folded look: bold white on blue.
    for term, expected in (("xterm", (15, 12, False)), ("linux", (7, 4, True))):
        with Pane("env TERM=%s %s 15" % (term, DOC)) as pane:
            pane.wait_for(page_at(1))
            _, fg, bg, attrs = pane.cells()[5][2]
            assert (fg, bg, "bold" in attrs) == expected, (term, fg, bg, attrs)
            pane.keys("q")
            assert pane.exit_status() == 0


def test_keys_with_modifiers_and_a_quick_esc():
    with Pane(DOC) as pane:
        pane.wait_for(page_at(1))
        pane.keys("C-NPage")  # Ctrl-PgDn acts as End (upper-cased to Shift-F3)
        pane.wait_for(page_at(300 - 22), what="the last page")
        pane.keys("C-PPage")  # Ctrl-PgUp acts as Home
        pane.wait_for(page_at(1))
        pane.keys("Down", "Down", "M-F1")  # Alt-F1 upper-cases to Up
        pane.wait_for(page_at(2))
        # A lone Esc asks at once, without waiting for more of an escape sequence.
        started = time.time()
        pane.keys("Escape")
        pane.wait_text("Quit? (Y/N)")
        assert time.time() - started < 0.5, time.time() - started
        pane.type("n")
        pane.wait_for(lambda s: "<Q>uit" in s[24])
        pane.keys("q")
        assert pane.exit_status() == 0


def test_eighth_bit_meta_is_alt_in_the_key_loop():
    # A terminal that sets the eighth bit for Alt sends Alt-C as "ã" (U+00E3): scheme 0's
    # light grey bars become scheme 1's dark grey ones.
    with Pane(DOC) as pane:
        pane.wait_for(page_at(1))
        assert pane.cells()[0][0][2] == 7
        pane.type("\u00e3")
        pane.wait_for(lambda s: pane.cells()[0][0][2] == 8, what="scheme 1's bars")
        pane.keys("q")
        assert pane.exit_status() == 0


def test_a_size_change_without_its_signal_is_seen_at_the_next_key():
    # Started with SIGWINCH ignored, the reader never hears of the resize; the next key
    # finds the new size and acts on a page laid out for it.
    command = "sh -c 'trap \"\" WINCH; exec %s'" % DOC
    with Pane(command) as pane:
        pane.wait_for(page_at(1))
        pane.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "30")
        pane.height = 30
        pane.keys("Down")
        pane.wait_for(lambda s: page_at(2, 30)(s) and s[29].startswith(" L:   29"),
                      what="the page from line 2 on 30 rows")
        pane.keys("q")
        assert pane.exit_status() == 0


def test_typeahead_ends_on_the_right_page():
    # Forty keys at once: frames are skipped while keys wait, but the last one shows.
    with Pane(DOC) as pane:
        pane.wait_for(page_at(1))
        pane.tmux("send-keys", "-t", "e2e", *(["Down"] * 30 + ["NPage"] * 5 + ["Up"] * 5))
        pane.wait_for(page_at(1 + 30 + 5 * 22 - 5), what="the page after the typed keys")
        pane.keys("q")
        assert pane.exit_status() == 0


def test_a_resized_terminal_is_drawn_again():
    with Pane(DOC) as pane:
        pane.wait_for(page_at(1))
        pane.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "20")
        pane.wait_for(lambda s: "this one is 80 x 20." in " ".join(row.strip() for row in s),
                      what="the notice of a window too small")
        pane.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "25")
        pane.wait_for(lambda s: page_at(1)(s) and s[24].startswith(" L:   23"),
                      what="the whole first page again")
        pane.keys("q")
        assert pane.exit_status() == 0


def sanitized():
    """A reader built with AddressSanitizer, whose own fault report ends it with status 1."""
    run = subprocess.run(["ldd", READER], capture_output=True, text=True)
    return "libasan" in run.stdout


def test_a_crash_puts_the_screen_back():
    folder = scratch_folder()
    command, pid_file = with_pid(DOC, folder)
    with Pane("ulimit -c 0; " + command) as pane:
        pane.wait_for(page_at(1))
        os.kill(wait_pid(pid_file), signal.SIGSEGV)
        # The signal goes on after the restore: the shell sees the reader killed by it, or
        # AddressSanitizer's report of it, on the shell's screen.
        if sanitized():
            assert pane.exit_status() == 1
            assert any("SUMMARY: AddressSanitizer" in line for line in pane.text())
        else:
            assert pane.exit_status() == 128 + signal.SIGSEGV
            screen_back(pane)


def test_ctrl_z_and_fg_draw_the_screen_again():
    with Pane("bash --norc --noprofile -i") as pane:
        pane.wait_text(BEFORE_MARK)
        pane.type(DOC + "\n")
        pane.wait_for(page_at(1))
        pane.keys("Down")
        pane.wait_for(page_at(2))
        pane.keys("C-z")
        pane.wait_for(lambda s: any("Stopped" in line for line in s), what="the job stopped")
        pane.type("fg\n")
        pane.wait_for(lambda s: page_at(2)(s) and s[24].startswith(" L:   24"),
                      what="the page drawn again")
        pane.keys("Down")
        pane.wait_for(page_at(3))
        pane.type("q")
        # Split so that the typed line itself does not carry the mark.
        mark = EXIT_MARK[:4] + "\"\"" + EXIT_MARK[4:]
        pane.type("echo %s$?\n" % mark)
        assert pane.exit_status() == 0


def test_end_of_input_ends_a_reader_that_ignores_sighup():
    # Under nohup a closed terminal sends no signal that counts: the reader meets the end of
    # its input and ends as after q (status 0), instead of spinning on a dead terminal.
    status_file = os.path.join(scratch_folder(), "status")
    command = "sh -c 'trap \"\" HUP; %s; echo $? > %s'" % (DOC, status_file)
    with Pane(command) as pane:
        pane.wait_for(page_at(1))
        pane.tmux("kill-pane", "-t", "e2e")
        # Generous: a sanitizer build on a busy machine takes seconds to check its heap at exit.
        end = time.time() + 30
        while not (os.path.exists(status_file) and open(status_file).read().strip()):
            assert time.time() < end, "the reader still runs after its terminal went away"
            time.sleep(0.05)
        assert open(status_file).read().strip() == "0"


if __name__ == "__main__":
    Suite("terminal_e2e").run([
        test_tall_and_wide_terminals,
        test_no_color_gives_the_monochrome_screen,
        test_bright_colours_where_the_terminal_shows_them,
        test_keys_with_modifiers_and_a_quick_esc,
        test_eighth_bit_meta_is_alt_in_the_key_loop,
        test_a_size_change_without_its_signal_is_seen_at_the_next_key,
        test_typeahead_ends_on_the_right_page,
        test_a_resized_terminal_is_drawn_again,
        test_a_crash_puts_the_screen_back,
        test_ctrl_z_and_fg_draw_the_screen_again,
        test_end_of_input_ends_a_reader_that_ignores_sighup,
    ])

"""Standard input as the document: a command's output shown as it arrives (the first page at
once, End following the text, q while input still comes), git's pager, and the copy when
neither end is a terminal."""

import os
import subprocess

from fixtures import pack
from tmux_harness import Pane, Suite, reader_path, scratch_folder

READER = reader_path()
SECONDS = 60  # a reader that runs longer without a terminal has hung
UTF8 = {"LC_ALL": "C.UTF-8"}


def bottom(pane):
    return pane.text()[-1]


def test_seq_shows_its_first_page_at_once_and_end_follows_it():
    with Pane("seq 1 2000000 | %s" % READER) as pane:
        screen = pane.wait_for(lambda s: s[1:3] == ["1", "2"] and s[23] == "23",
                               what="the first page")
        assert screen[0].startswith("standard input"), screen[0]
        pane.keys("End")
        screen = pane.wait_for(lambda s: s[23] == "2000000" and "100%" in s[24],
                               what="the last line, counted")
        assert screen[22] == "1999999", screen[22]
        pane.keys("Home")
        pane.wait_for(lambda s: s[1] == "1")
        pane.type("q")
        assert pane.exit_status() == 0


def test_a_growing_input_is_counted_and_followed_after_end():
    # A writer that never ends by itself: a line every tenth of a second until its pipe breaks.
    writer = "sh -c 'n=0; while :; do n=$((n+1)); echo tick $n; sleep 0.1; done'"
    with Pane("%s | %s" % (writer, READER)) as pane:
        pane.wait_text("tick 1")
        assert "?%" in bottom(pane), bottom(pane)
        # The rows fill as the lines come, before the input ends.
        pane.wait_for(lambda s: s[23] == "tick 23", what="a page of ticks")
        pane.keys("End")
        # The last page follows the text as it grows.
        pane.wait_text("tick 40", timeout=20)
        screen = pane.wait_text("tick 45", timeout=20)
        assert screen[1] != "tick 1" and "?%" in screen[24], screen
        # q ends at once while the input still arrives; the writer's pipe then breaks.
        pane.type("q")
        assert pane.exit_status(timeout=10) == 0


def test_yes_shows_at_once_and_stops_at_the_limit():
    with Pane("yes | %s" % READER) as pane:
        pane.wait_for(lambda s: s[1] == "y" and s[23] == "y", what="a page of y")
        pane.keys("End")
        pane.wait_text("Input past the limit of a wide text", timeout=30)
        pane.type("q")
        assert pane.exit_status() == 0


def test_a_short_input_and_its_controls():
    # A line, an escape sequence and a bell: nothing of the text reaches the terminal raw.
    with Pane("printf 'hi\\n\\033[31mred\\a\\n' | %s" % READER, env=UTF8) as pane:
        screen = pane.wait_for(lambda s: s[1] == "hi" and "100%" in s[24], what="hi")
        assert screen[2] == "←[31mred•", screen[2]
        pane.type("q")
        assert pane.exit_status() == 0
    # "-" names standard input; a terminal there is no document.
    with Pane("echo hi | %s - 3" % READER) as pane:
        pane.wait_for(lambda s: s[1] == "hi")
        pane.type("q")
        assert pane.exit_status() == 0
    with Pane("%s -" % READER) as pane:
        assert pane.exit_status() == 1
        pane.wait_text("tome: -: standard input is a terminal, not a document")


def test_git_pages_its_log_through_tome():
    repo = scratch_folder()
    env = dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1")
    git = ["git", "-C", repo, "-c", "user.name=Tester", "-c", "user.email=t@example.org"]
    subprocess.run(git + ["init", "-q"], check=True, env=env, timeout=SECONDS)
    for n in (1, 2):
        subprocess.run(git + ["commit", "-q", "--allow-empty", "-m", "Commit number %d" % n],
                       check=True, env=env, timeout=SECONDS)
    config = "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1"
    for command in ("git log | %s" % READER,
                    "git -c core.pager=%s log" % READER,
                    "PAGER=%s git log" % READER):
        with Pane("%s %s" % (config, command), cwd=repo) as pane:
            # git colours what it pages to a terminal: the commit line may carry SGR.
            screen = pane.wait_text("Commit number 1")
            assert "commit " in screen[1], (command, screen[1])
            assert any("Commit number 2" in line for line in screen), command
            pane.type("q")
            assert pane.exit_status() == 0, command


def test_with_neither_end_a_terminal_the_input_is_copied():
    text = b"as it is: \x1b[1mbold\x1b[0m, a tab\there, \xff\n" * 3000
    for args in ([READER], [READER, "-"]):
        done = subprocess.run(args, input=text, capture_output=True, timeout=SECONDS)
        assert done.returncode == 0 and done.stderr == b"", (args, done.stderr)
        assert done.stdout == text, args
    # A packed document's reader writes its own text whatever its input.
    doc = pack(READER, "its own text\n", name="own")
    done = subprocess.run([doc], input=b"not this\n", capture_output=True, timeout=SECONDS)
    assert done.stdout == b"its own text\n", done.stdout
    # After --, "-" is a file of that name; --follow cannot follow standard input.
    folder = scratch_folder()
    with open(os.path.join(folder, "-"), "w") as f:
        f.write("the file called dash\n")
    done = subprocess.run([READER, "--", "-"], input=b"not this\n", capture_output=True,
                          cwd=folder, timeout=SECONDS)
    assert done.returncode == 0 and done.stdout == b"the file called dash\n", done
    done = subprocess.run([READER, "--follow", "-"], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=SECONDS)
    assert done.returncode == 2, done
    assert done.stderr.startswith(b"tome: --follow needs a file, not standard input"), done


if __name__ == "__main__":
    Suite("stdin_e2e").run([
        test_seq_shows_its_first_page_at_once_and_end_follows_it,
        test_a_growing_input_is_counted_and_followed_after_end,
        test_yes_shows_at_once_and_stops_at_the_limit,
        test_a_short_input_and_its_controls,
        test_git_pages_its_log_through_tome,
        test_with_neither_end_a_terminal_the_input_is_copied,
    ])

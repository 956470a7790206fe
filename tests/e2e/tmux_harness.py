"""Runs the real reader in a tmux pane and reads the screen back, for the end-to-end tests.

Each test file builds on `Pane`: start a command in a detached tmux session of a given size
on a socket of its own, send keys, poll the screen (text or cells with colours) until an
expected state shows or a timeout ends, and read the exit status the wrapper shell prints.
"""

import atexit
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

EXIT_MARK = "tome-e2e-exit="
BEFORE_MARK = "tome-e2e-before"
TMUX_SECONDS = 30  # a tmux command that takes longer has hung


class Timeout(AssertionError):
    pass


def tmux_available():
    return subprocess.run(["tmux", "-V"], capture_output=True).returncode == 0


class Pane:
    """One tmux session with one pane running `command` under a wrapper shell."""

    def __init__(self, command, width=80, height=25, env=None, cwd=None):
        self.socket = "tome-e2e-%d-%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.width, self.height = width, height
        envs = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        # The wrapper leaves a mark on the normal screen before the reader starts, so a
        # test can see that the screen came back, then prints the exit status and waits.
        # Like an interactive shell, the wrapper outlives the Ctrl-C that ends the reader.
        # TOME_E2E_WRAPPER runs the reader under a tool, e.g. "valgrind -q --error-exitcode=99".
        wrapper = os.environ.get("TOME_E2E_WRAPPER", "")
        script = "trap : INT; printf '%s\\n'; %s %s %s; echo %s$?; sleep 600" % (
            BEFORE_MARK, envs, wrapper, command, EXIT_MARK)
        base_env = dict(os.environ)
        base_env.pop("TMUX", None)
        base_env.setdefault("TERM", "xterm-256color")
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-x", str(width), "-y", str(height), "-s", "e2e",
                        "-c", cwd or os.getcwd(), "sh", "-c", script],
                       check=True, env=base_env, timeout=TMUX_SECONDS)
        self.tmux("set-option", "-g", "default-terminal", "tmux-256color")

    def tmux(self, *args, **kwargs):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True,
                              text=True, timeout=TMUX_SECONDS, **kwargs)

    def close(self):
        self.tmux("kill-server")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Input
    def keys(self, *keys):
        """Named tmux keys (Down, PgDn, Enter, Escape, C-c, M-c) or plain words."""
        for key in keys:
            self.tmux("send-keys", "-t", "e2e", key)
            time.sleep(0.05)

    def type(self, text):
        self.tmux("send-keys", "-t", "e2e", "-l", text)
        time.sleep(0.05)

    def send(self, keys):
        """One step's keys: a named key of STEP_KEYS, else text typed; "" sends nothing."""
        if keys in STEP_KEYS:
            self.keys(keys)
        elif keys:
            self.type(keys)

    # Output
    def text(self):
        out = self.tmux("capture-pane", "-p", "-t", "e2e").stdout
        lines = out.split("\n")[: self.height]
        return lines + [""] * (self.height - len(lines))

    def row(self, row):
        """Row from 1, padded to the pane width."""
        return self.text()[row - 1].ljust(self.width)

    def cells(self):
        """Rows of (char, fg, bg, attrs) parsed from capture-pane -e.

        tmux writes an attribute change only where it happens, so a row that goes on in the
        colours of the row before starts without any: the state carries over the rows."""
        out = self.tmux("capture-pane", "-p", "-e", "-t", "e2e").stdout
        rows, state = [], (None, None, frozenset())
        for line in out.split("\n")[: self.height]:
            row, state = parse_sgr_line(line, state)
            rows.append(row)
        return rows

    def wait_for(self, predicate, timeout=10.0, what="the expected screen"):
        end = time.time() + timeout
        while True:
            screen = self.text()
            if predicate(screen):
                return screen
            if time.time() > end:
                raise Timeout("timed out waiting for %s; screen was:\n%s" %
                              (what, "\n".join(screen)))
            time.sleep(0.05)

    def wait_cells(self, predicate, timeout=10.0, what="the expected colours"):
        """Like wait_for, over cells(): for a change that shows only in the colours."""
        end = time.time() + timeout
        while True:
            cells = self.cells()
            if predicate(cells):
                return cells
            if time.time() > end:
                raise Timeout("timed out waiting for %s; screen was:\n%s" %
                              (what, "\n".join(self.text())))
            time.sleep(0.05)

    def settled_cells(self, timeout=10.0):
        """The cells once two captures a moment apart agree."""
        end = time.time() + timeout
        last = self.cells()
        while True:
            time.sleep(0.15)
            now = self.cells()
            if now == last:
                return now
            if time.time() > end:
                raise Timeout("the screen never settled; it was:\n%s" % "\n".join(self.text()))
            last = now

    def reader_pid(self, timeout=10.0):
        """The pid of the command the wrapper shell runs (the reader, or its wrapper)."""
        shell = self.tmux("list-panes", "-F", "#{pane_pid}").stdout.split()[0]
        end = time.time() + timeout
        while True:
            out = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True,
                                 timeout=TMUX_SECONDS).stdout.split()
            if out:
                return int(out[0])
            if time.time() > end:
                raise Timeout("no process under the pane's shell")
            time.sleep(0.05)

    def wait_read(self, pid, before, count, timeout=10.0, what="the keys"):
        """Waits until process pid has read count bytes more than before (bytes_read): the
        proof that it has taken keys that change nothing on the screen."""
        end = time.time() + timeout
        while bytes_read(pid) < before + count:
            if time.time() > end:
                raise Timeout("the reader never read %s; screen was:\n%s" %
                              (what, "\n".join(self.text())))
            time.sleep(0.02)

    def wait_same_cells(self, want, what, timeout=10.0):
        """Waits until cells() is want; on a timeout the message shows the rows that differ."""
        try:
            self.wait_cells(lambda cells: cells == want, timeout, what)
        except AssertionError:
            got = self.cells()
            rows = ["row %2d want %r\n       got  %r" % (n + 1, "".join(c[0] for c in w),
                                                        "".join(c[0] for c in g))
                    for n, (w, g) in enumerate(zip(want, got)) if w != g]
            raise AssertionError("%s differs:\n%s" % (what, "\n".join(rows) or "in colours"))

    def wait_screen(self, expected, timeout=10.0, what="the expected screen"):
        """Waits until the whole screen is expected (one string per row, trailing blanks
        not counted); on a timeout the message shows the rows that differ."""
        want = [row.rstrip() for row in expected]
        assert len(want) == self.height, "an expected screen has %d rows" % len(want)
        try:
            return self.wait_for(lambda s: [row.rstrip() for row in s] == want, timeout, what)
        except Timeout:
            got = [row.rstrip() for row in self.text()]
            rows = ["row %2d want %r\n       got  %r" % (n + 1, w, g)
                    for n, (w, g) in enumerate(zip(want, got)) if w != g]
            raise Timeout("timed out waiting for %s; rows that differ:\n%s" %
                          (what, "\n".join(rows))) from None

    def wait_text(self, text, timeout=10.0):
        return self.wait_for(lambda s: any(text in line for line in s), timeout,
                             repr(text))

    def exit_status(self, timeout=10.0):
        screen = self.wait_for(lambda s: any(EXIT_MARK in line for line in s), timeout,
                               "the reader to end")
        for line in screen:
            if EXIT_MARK in line:
                return int(line.split(EXIT_MARK)[1].split()[0])
        raise AssertionError("no exit status")


def bytes_read(pid):
    """The bytes process pid has read so far, by read() of any file (rchar)."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise AssertionError("no rchar for process %d" % pid)


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_sgr_line(line, state=(None, None, frozenset())):
    """Cells of one captured line, (char, fg, bg, attrs) with tmux colour numbers or None,
    and the attribute state at its end; state is the one the line starts in."""
    cells = []
    fg, bg = state[0], state[1]
    attrs = set(state[2])
    i = 0
    while i < len(line):
        m = SGR.match(line, i)
        if m:
            params = [p for p in re.split("[;:]", m.group(1))] if m.group(1) else ["0"]
            j = 0
            while j < len(params):
                p = int(params[j] or 0)
                if p == 0:
                    fg = bg = None
                    attrs = set()
                elif p == 1:
                    attrs.add("bold")
                elif p == 4:
                    attrs.add("underline")
                elif p == 7:
                    attrs.add("reverse")
                elif 30 <= p <= 37:
                    fg = p - 30
                elif 90 <= p <= 97:
                    fg = p - 90 + 8
                elif 40 <= p <= 47:
                    bg = p - 40
                elif 100 <= p <= 107:
                    bg = p - 100 + 8
                elif p == 39:
                    fg = None
                elif p == 49:
                    bg = None
                elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == "5":
                    value = int(params[j + 2])
                    if p == 38:
                        fg = value
                    else:
                        bg = value
                    j += 2
                j += 1
            i = m.end()
            continue
        if line[i] == "\x1b":
            i += 1
            continue
        cells.append((line[i], fg, bg, frozenset(attrs)))
        i += 1
    return cells, (fg, bg, frozenset(attrs))


# PC colour number -> the terminal colour number tome uses for it (ANSI order).
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def colours_of(attr):
    """The (fg, bg) terminal colours of a PC attribute byte with bright backgrounds."""
    return PC_TO_ANSI[attr & 15], PC_TO_ANSI[(attr >> 4) & 15]


def same_colour(got, want):
    # tmux reports colour 0 to 7 as 30-37 and 8 to 15 as 90-97; a default colour is None.
    return got == want


# The keys a step of settled_screens names rather than types.
STEP_KEYS = {"Enter", "Escape", "End", "PgDn", "Down"}


def settled_screens(command, steps, cwd=None):
    """Runs command through steps, each the keys to send and a text the screen then shows;
    gives the settled cells after each step, and checks the exit status after q."""
    shots = []
    with Pane(command, cwd=cwd) as pane:
        for keys, text in steps:
            pane.send(keys)
            pane.wait_text(text)
            shots.append(pane.settled_cells())
        pane.type("q")
        assert pane.exit_status() == 0
    return shots


def same_screens(command, reference, steps, cwd=None):
    """Runs command through steps and waits after each for the cells of reference, as
    settled_screens gave them; checks the exit status after q."""
    with Pane(command, cwd=cwd) as pane:
        for (keys, text), want in zip(steps, reference):
            pane.send(keys)
            pane.wait_same_cells(want, "%s after %r" % (command, keys or "start"))
        pane.type("q")
        assert pane.exit_status() == 0, command


class Suite:
    """Runs test functions, prints one 'N passed, N failed' line, exits 1 on a failure."""

    def __init__(self, name):
        self.name = name
        self.passed = 0
        self.failed = 0

    def run(self, tests):
        only = os.environ.get("TOME_E2E_ONLY")
        for test in tests:
            if only and only not in test.__name__:
                continue
            try:
                test()
                self.passed += 1
                print("ok   %s" % test.__name__)
            except Exception:
                self.failed += 1
                print("FAIL %s" % test.__name__)
                traceback.print_exc()
        print("%s: %d passed, %d failed" % (self.name, self.passed, self.failed))
        sys.exit(1 if self.failed else 0)


def reader_path():
    if len(sys.argv) < 2:
        sys.exit("usage: %s READER" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


def scratch_folder():
    """A folder of the test's own, removed with all in it when the suite ends."""
    folder = tempfile.mkdtemp(prefix="tome-e2e-")
    atexit.register(shutil.rmtree, folder, True)
    return folder

"""A real xterm on a virtual X display (Xvfb): keys and the wheel through xdotool, the
window's pixels through xwd, and the terminal's own modes through a probe run in it."""

import os
import select
import shutil
import struct
import subprocess
import sys
import time

from tmux_harness import scratch_folder

TOOLS = ("Xvfb", "xterm", "xdotool", "xwd")
SKIP = 77  # ctest's skip status for this suite

# Asks the terminal it runs in for its modes and colours and writes the answers to a file:
# DECRQM for metaSendsEscape, alternate scroll, the cursor, the second screen and the cursor
# keys' mode; DECRQSS for the current attributes; the default colours and colour 8; and the
# tty's own modes. Device attributes come last, as the end of the answers.
PROBE = r'''
import os, re, select, subprocess, sys, termios, tty
out = sys.argv[1]
fd = os.open("/dev/tty", os.O_RDWR)
stty = subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True).stdout
saved = termios.tcgetattr(fd)
tty.setraw(fd)
queries = [b"\x1b[?1036$p", b"\x1b[?1007$p", b"\x1b[?25$p", b"\x1b[?1049$p", b"\x1b[?1$p",
           b"\x1bP$qm\x1b\\", b"\x1b]10;?\x07", b"\x1b]11;?\x07", b"\x1b]4;8;?\x07", b"\x1b[c"]
os.write(fd, b"".join(queries))
answer = b""
while not re.search(rb"\x1b\[\?[0-9;]*c", answer):
    ready, _, _ = select.select([fd], [], [], 3)
    if not ready:
        break
    answer += os.read(fd, 1024)
termios.tcsetattr(fd, termios.TCSANOW, saved)
with open(out, "w") as f:
    f.write(repr(answer) + "\n" + stty)
'''


class Display:
    """An Xvfb server on a display number of its own choosing."""

    def __init__(self):
        self.process = None
        self.name = None

    def start(self):
        """False when the display cannot start (the suite then skips)."""
        read, write = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE)
        except OSError:
            return False
        os.close(write)
        number = b""
        end = time.time() + 15
        while time.time() < end and not number.endswith(b"\n"):
            # Waits with the deadline: a server that never answers would block a bare read.
            if not select.select([read], [], [], max(0.0, end - time.time()))[0]:
                break
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip().isdigit():
            self.stop()
            return False
        self.name = ":" + number.strip().decode()
        return True

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Xterm:
    """A stock xterm (80 x 24 cells, its default) running `command` under sh, with the probe
    beside it.

    The script probes the terminal before and after the command (folder/before, /after); with
    job control on, a command stopped by Ctrl-Z is probed while stopped (/stopped) and then
    brought back with fg."""

    def __init__(self, display, command, env=None, columns=80, rows=24, scroll_first=False,
                 options=()):
        self.display = display
        self.folder = scratch_folder()
        self.columns, self.rows = columns, rows
        probe = os.path.join(self.folder, "probe.py")
        with open(probe, "w") as f:
            f.write(PROBE)
        self.pid_file = os.path.join(self.folder, "pid")
        self.done_file = os.path.join(self.folder, "done")
        p = lambda name: "python3 %s %s" % (probe, os.path.join(self.folder, name))
        envs = " ".join("%s=%s" % kv for kv in (env or {}).items())
        # scroll_first switches alternate scroll on first, as a user might have it. The
        # command runs in the foreground through a shell that leaves its process number; a
        # command stopped by Ctrl-Z (status 148) is probed and brought back.
        first = "printf '\\033[?1007h';" if scroll_first else ""
        script = ("set -m; ulimit -c 0; %s %s; "
                  "sh -c 'echo $$ > %s; exec env %s %s'; s=$?; %s; "
                  "if [ $s = 148 ]; then fg; s=$?; fi; echo $s > %s; %s; touch %s; sleep 600"
                  % (first, p("before"), self.pid_file, envs, command, p("stopped"),
                     os.path.join(self.folder, "status"), p("after"), self.done_file))
        environment = dict(os.environ, DISPLAY=display.name)
        for name in ("COLORTERM", "VTE_VERSION", "TMUX"):
            environment.pop(name, None)
        # An xterm that dies before its window shows (seen on a loaded machine) is started
        # again; what it said is kept for the failure message.
        errors = os.path.join(self.folder, "xterm-errors")
        self.window = None
        for _ in range(3):
            with open(errors, "w") as log:
                self.process = subprocess.Popen(
                    ["xterm", "-geometry", "%dx%d+0+0" % (columns, rows), "-fn", "fixed"] +
                    list(options) + ["-e", "bash", "--norc", "--noprofile", "-c", script],
                    env=environment, stdout=subprocess.DEVNULL, stderr=log)
            self.window = self._find_window()
            if self.window:
                break
            if self.process.poll() is None:
                self.process.kill()
            self.process.wait()
        if not self.window:
            with open(errors) as log:
                raise AssertionError("the xterm window never showed: " + log.read().strip())
        # No window manager: the key focus follows the pointer, so it rests on the window.
        self.xdotool("mousemove", "--window", self.window, "40", "40")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True,
                              text=True, check=True, timeout=30).stdout

    def _find_window(self):
        # Polled without --sync, which would wait for ever for an xterm that has died.
        end = time.time() + 15
        while time.time() < end and self.process.poll() is None:
            try:
                found = self.xdotool("search", "--onlyvisible", "--pid",
                                     str(self.process.pid)).split()
                if found:
                    return found[0]
            except subprocess.CalledProcessError:
                pass
            time.sleep(0.1)
        return None

    # Input
    def key(self, *names):
        for name in names:
            self.xdotool("key", "--clearmodifiers", name)
            time.sleep(0.1)

    def wheel(self, button, clicks):
        for _ in range(clicks):
            self.xdotool("click", str(button))
            time.sleep(0.1)

    def reader_pid(self):
        end = time.time() + 10
        while time.time() < end:
            if os.path.exists(self.pid_file):
                text = open(self.pid_file).read().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        raise AssertionError("the reader never started")

    # Output
    def shot(self):
        """The window's pixels: a function (x, y) -> (r, g, b), and the width and height."""
        env = dict(os.environ, DISPLAY=self.display.name)
        data = subprocess.run(["xwd", "-silent", "-id", self.window], env=env,
                              capture_output=True, check=True, timeout=30).stdout
        return XwdImage(data)

    def cell_background(self, image, row, column):
        """The colour most of a cell's pixels have."""
        count = {}
        ch = (image.height - 4) / self.rows
        cw = (image.width - 4) / self.columns
        x0, y0 = int(2 + (column - 1) * cw), int(2 + (row - 1) * ch)
        for y in range(y0 + 1, int(y0 + ch) - 1):
            for x in range(x0 + 1, int(x0 + cw) - 1):
                colour = image.pixel(x, y)
                count[colour] = count.get(colour, 0) + 1
        return max(count, key=count.get)

    def cell_colour(self, image, row):
        """The colour most of row's pixels have (a bar's background)."""
        count = {}
        ch = (image.height - 4) / self.rows
        y0 = int(2 + (row - 1) * ch)
        for y in range(y0, int(y0 + ch)):
            for x in range(2, image.width - 2, 3):
                colour = image.pixel(x, y)
                count[colour] = count.get(colour, 0) + 1
        return max(count, key=count.get)

    def wait_for(self, predicate, what, timeout=10.0):
        end = time.time() + timeout
        while True:
            image = self.shot()
            if predicate(image):
                return image
            if time.time() > end:
                raise AssertionError("timed out waiting for %s" % what)
            time.sleep(0.1)

    def probe(self, name, timeout=15.0):
        path = os.path.join(self.folder, name)
        end = time.time() + timeout
        while not (os.path.exists(path) and open(path).read().endswith("\n")):
            if time.time() > end:
                raise AssertionError("no probe %s" % name)
            time.sleep(0.1)
        time.sleep(0.1)
        return open(path).read()

    def finished(self, timeout=15.0):
        end = time.time() + timeout
        while not os.path.exists(self.done_file):
            if time.time() > end:
                raise AssertionError("the script in the xterm never ended")
            time.sleep(0.1)
        return int(open(os.path.join(self.folder, "status")).read().strip())


class XwdImage:
    """A ZPixmap X window dump of 24 or 32 bits a pixel."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size = fields[0]
        self.width, self.height = fields[4], fields[5]
        self.little = fields[7] == 0
        self.bpp = fields[11] // 8
        self.line = fields[12]
        self.masks = fields[14:17]
        colours = fields[19]
        self.data = data[header_size + 12 * colours:]

    def pixel(self, x, y):
        at = y * self.line + x * self.bpp
        raw = self.data[at:at + self.bpp]
        value = int.from_bytes(raw, "little" if self.little else "big")
        rgb = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            rgb.append((value & mask) >> shift)
        return tuple(rgb)


def run_suite(name, tests):
    """Runs the tests on one display; skips the whole suite where no display can start."""
    missing = missing_tools()
    if missing:
        print("%s: FAIL, not installed: %s (scripts/setup-debian.sh installs them)" %
              (name, ", ".join(missing)))
        sys.exit(1)
    display = Display()
    if not display.start():
        print("%s: SKIPPED, the virtual X display (Xvfb) cannot start here" % name)
        sys.exit(SKIP)
    passed = failed = 0
    only = os.environ.get("TOME_E2E_ONLY")
    import traceback
    try:
        for test in tests:
            if only and only not in test.__name__:
                continue
            try:
                test(display)
                passed += 1
                print("ok   %s" % test.__name__)
            except Exception:
                failed += 1
                print("FAIL %s" % test.__name__)
                traceback.print_exc()
    finally:
        display.stop()
    print("%s: %d passed, %d failed" % (name, passed, failed))
    sys.exit(1 if failed else 0)

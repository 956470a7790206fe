#!/usr/bin/env python3
"""Times the packed reader against less through a pseudo-terminal, side by side.

Each program runs in a pseudo-terminal of 80 x 25 on the same generated text; the tool keeps a
small model of the screen so that it can tell when a frame or a message is up. Figures:

  start-up     spawn to the last byte of the first frame (the frame is up when the program's
               ready marker is on the screen; it ends when the output goes quiet)
  search       a search for a word that is not in the text, from the key that starts it (the
               Enter after the dialog) to the moment the failure message is on the screen
  VmHWM        peak resident memory, read from /proc just after the failed search
  after miss   q pressed as soon as the failure message is up, until the program has exited
  floor        the start-up of a static C program that only writes one frame (built here with
               the system's C compiler): what the harness, exec and the C library's start
               cost every program
  PgDn, Down   K keys from the top of the text: bytes written per key and time per key

Two modes: "pipelined" writes all K keys at once and times until the output goes quiet (the
final screen is checked against the one the warm-up run reached key by key); "lockstep" writes
one key, waits until the answer is complete (quiet), and adds up the latencies.

Output is quiet when nothing has arrived for --quiet-ms after the later of the last byte read
and the last key written. Every figure is the median of --repeat runs after one warm-up run
(start-up also of --extra-startups more after each run); the runs of the programs are
interleaved. Python standard library only.

Usage:
  bench/ptybench.py [--tome LABEL=BUILD_DIR ...] [--lines 1500] [--mode both] [--repeat 5]
  bench/ptybench.py gendoc OUT [--lines N] [--width MIN-MAX]   # just write the text

The issue's second size: --lines 16800 --width 3-6, the most lines a document holds.

Each --tome packs the text with BUILD_DIR/tome-pack, so a build of an older commit can be
measured beside the current one in the same run (default: tome=build beside this folder).
"""

import argparse
import os
import random
import re
import select
import statistics
import struct
import sys
import tempfile
import time
import fcntl
import termios
import subprocess

now = time.perf_counter

# ---------------------------------------------------------------------------
# The text: deterministic pseudo-English lines of 60 to 75 characters.


def generate_text(lines, seed=1, widths=(60, 75)):
    rng = random.Random(seed)
    starts = ['', 'b', 'c', 'd', 'f', 'g', 'h', 'l', 'm', 'n', 'p', 'r', 's', 't', 'v',
              'w', 'br', 'cr', 'dr', 'fr', 'gr', 'pl', 'pr', 'sh', 'st', 'th', 'tr', 'wh']
    vowels = ['a', 'e', 'i', 'o', 'u', 'ai', 'ea', 'ee', 'oo', 'ou', 'io']
    ends = ['', '', 'n', 'r', 's', 't', 'l', 'm', 'nd', 'st', 'ng', 'ck', 'th', 'rt', 'nt']
    common = ['the', 'of', 'and', 'to', 'a', 'in', 'is', 'it', 'that', 'was', 'for', 'on',
              'with', 'as', 'by', 'at', 'from', 'or', 'be', 'this', 'are', 'not', 'but',
              'which', 'an', 'all', 'can', 'has', 'one', 'their', 'will', 'there', 'when']
    words = set()
    while len(words) < 2500:
        word = ''.join(rng.choice(starts) + rng.choice(vowels) + rng.choice(ends)
                       for _ in range(rng.choice((1, 2, 2, 3))))
        if 2 <= len(word) <= 13:
            words.add(word)
    words = sorted(words)
    rng.shuffle(words)

    def next_word(first):
        word = rng.choice(common) if rng.random() < 0.4 else \
            words[int(len(words) * rng.random() ** 2)]
        return word.capitalize() if first else word

    out, first = [], True
    for _ in range(lines):
        width, line = rng.randint(*widths), ''
        while True:
            word = next_word(first)
            first = False
            if rng.random() < 0.08:
                word += '.'
                first = True
            candidate = (line + ' ' + word) if line else word
            if len(candidate) > width:
                if line:
                    break
                continue  # a word too long for a line of its own: another one
            line = candidate
        out.append(line.ljust(widths[0], '.')[:widths[1]])
    return '\n'.join(out) + '\n'


# ---------------------------------------------------------------------------
# Screen model: the characters of an xterm-like screen (attributes are ignored).

_TOKEN = re.compile(
    r'(?P<text>[^\x00-\x1f\x7f]+)'
    r'|\x1b\[(?P<priv>[<=>?]?)(?P<params>[0-9;:]*)[ -/]*(?P<final>[@-~])'
    r'|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)'
    r'|\x1b(?P<charset>[()])(?P<set>.)'
    r'|\x1b(?P<esc>[0-~])'
    r'|(?P<ctl>[\x00-\x1f\x7f])', re.S)
_INCOMPLETE = re.compile(r'\x1b(\[[<=>?]?[0-9;:]*[ -/]*|\][^\x07]*|[()])?\Z', re.S)
_LINE_DRAWING = str.maketrans('jklmnqtuvwx', '┘┐┌└┼─├┤┴┬│')


class Screen:
    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.grid = [[' '] * cols for _ in range(rows)]
        self.x = self.y = 0
        self.top, self.bottom = 0, rows - 1
        self.pending_wrap = False
        self.app_cursor = False
        self.line_drawing = False
        self.saved = (0, 0)
        self.carry = ''

    def text(self):
        return '\n'.join(''.join(row) for row in self.grid)

    def feed(self, data):
        data, self.carry = self.carry + data, ''
        pos = 0
        while pos < len(data):
            m = _TOKEN.match(data, pos)
            if m.group('ctl') == '\x1b' and _INCOMPLETE.match(data, pos):
                self.carry = data[pos:]
                return
            pos = m.end()
            if m.group('text') is not None:
                self.write(m.group('text'))
            elif m.group('final') is not None:
                self.csi(m.group('priv'), m.group('params'), m.group('final'))
            elif m.group('charset') == '(':
                self.line_drawing = m.group('set') == '0'
            elif m.group('esc') is not None:
                self.esc(m.group('esc'))
            elif m.group('ctl') is not None:
                self.control(m.group('ctl'))

    def write(self, text):
        if self.line_drawing:
            text = text.translate(_LINE_DRAWING)
        for ch in text:
            if self.pending_wrap:
                self.pending_wrap = False
                self.x = 0
                self.index()
            self.grid[self.y][self.x] = ch
            if self.x == self.cols - 1:
                self.pending_wrap = True
            else:
                self.x += 1

    def index(self):
        if self.y == self.bottom:
            self.scroll_up(1)
        elif self.y < self.rows - 1:
            self.y += 1

    def scroll_up(self, n):
        for _ in range(n):
            del self.grid[self.top]
            self.grid.insert(self.bottom, [' '] * self.cols)

    def scroll_down(self, n):
        for _ in range(n):
            del self.grid[self.bottom]
            self.grid.insert(self.top, [' '] * self.cols)

    def control(self, c):
        if c == '\r':
            self.x, self.pending_wrap = 0, False
        elif c in '\n\x0b\x0c':
            self.index()
        elif c == '\b':
            self.x, self.pending_wrap = max(0, self.x - 1), False
        elif c == '\t':
            self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)

    def esc(self, c):
        if c == 'M':
            if self.y == self.top:
                self.scroll_down(1)
            elif self.y > 0:
                self.y -= 1
        elif c == 'D':
            self.index()
        elif c == 'E':
            self.x = 0
            self.index()
        elif c == '7':
            self.saved = (self.x, self.y)
        elif c == '8':
            self.x, self.y = self.saved
        elif c == 'c':
            self.__init__(self.rows, self.cols)

    def csi(self, priv, params, f):
        args = [int(a) if a.isdigit() else 0 for a in params.split(';')] if params else []
        a = args[0] if args else 0
        n = a or 1
        if priv == '?':
            if f in 'hl' and 1 in args:
                self.app_cursor = f == 'h'
            if f in 'hl' and (1049 in args or 47 in args or 1047 in args):
                self.grid = [[' '] * self.cols for _ in range(self.rows)]
            return
        if priv:
            return
        self.pending_wrap = False
        if f in 'Hf':
            col = args[1] if len(args) > 1 else 0
            self.y = min(self.rows, a or 1) - 1
            self.x = min(self.cols, col or 1) - 1
        elif f == 'A':
            self.y = max(0, self.y - n)
        elif f in 'Be':
            self.y = min(self.rows - 1, self.y + n)
        elif f in 'Ca':
            self.x = min(self.cols - 1, self.x + n)
        elif f == 'D':
            self.x = max(0, self.x - n)
        elif f in 'G`':
            self.x = min(self.cols, n) - 1
        elif f == 'd':
            self.y = min(self.rows, n) - 1
        elif f == 'K':
            row = self.grid[self.y]
            lo, hi = {0: (self.x, self.cols), 1: (0, self.x + 1)}.get(a, (0, self.cols))
            row[lo:hi] = [' '] * (hi - lo)
        elif f == 'J':
            if a == 0:
                self.grid[self.y][self.x:] = [' '] * (self.cols - self.x)
                rows = range(self.y + 1, self.rows)
            elif a == 1:
                self.grid[self.y][:self.x + 1] = [' '] * (self.x + 1)
                rows = range(0, self.y)
            else:
                rows = range(self.rows)
            for r in rows:
                self.grid[r] = [' '] * self.cols
        elif f == 'r':
            self.top = (a or 1) - 1
            self.bottom = (args[1] if len(args) > 1 and args[1] else self.rows) - 1
            self.x = self.y = 0
        elif f in 'LM' and self.top <= self.y <= self.bottom:
            top, self.top = self.top, self.y
            (self.scroll_down if f == 'L' else self.scroll_up)(min(n, self.bottom - self.y + 1))
            self.top = top
        elif f == 'S':
            self.scroll_up(n)
        elif f == 'T':
            self.scroll_down(n)
        elif f == '@':
            row = self.grid[self.y]
            row[self.x:self.x] = [' '] * n
            del row[self.cols:]
        elif f == 'P':
            row = self.grid[self.y]
            del row[self.x:self.x + n]
            row.extend([' '] * (self.cols - len(row)))
        elif f == 'X':
            row = self.grid[self.y]
            hi = min(self.cols, self.x + n)
            row[self.x:hi] = [' '] * (hi - self.x)
        elif f == 'b' and self.x > 0:
            self.write(self.grid[self.y][self.x - 1] * n)


# ---------------------------------------------------------------------------
# A program on a pseudo-terminal.

KEYS = {'<Down>': ('\x1b[B', '\x1bOB'), '<Up>': ('\x1b[A', '\x1bOA'),
        '<Home>': ('\x1b[H', '\x1bOH'), '<End>': ('\x1b[F', '\x1bOF'), '<PgDn>': ('\x1b[6~',) * 2,
        '<Enter>': ('\r',) * 2, '<Esc>': ('\x1b',) * 2}


def encode(keys, app_cursor):
    for name, codes in KEYS.items():
        keys = keys.replace(name, codes[app_cursor])
    return keys.encode('latin-1')


class Child:
    def __init__(self, argv, env, rows, cols):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', rows, cols, 0, 0))
        name = os.ttyname(slave)
        self.screen = Screen(rows, cols)
        self.decoder_carry = b''
        self.chunks = []           # (time, bytes) not yet given to the screen model
        self.nbytes = 0
        self.t_last = self.t_write = self.t_spawn = now()
        # setsid before the file actions: opening the terminal makes it the controlling one.
        self.pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
            (os.POSIX_SPAWN_CLOSE, 0), (os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)])
        os.close(slave)
        self.pidfd = os.pidfd_open(self.pid)
        self.status = None
        self.t_exit = None
        os.set_blocking(self.master, False)

    def send(self, data):
        self.t_write = now()
        view = memoryview(data)
        while view:
            try:
                view = view[os.write(self.master, view):]
            except BlockingIOError:
                self.pump(0.001, parse=False)
        return self.t_write

    def pump(self, timeout, parse=True):
        """Reads what has arrived within timeout; False once the program has gone."""
        ready, _, _ = select.select([self.master, self.pidfd], [], [], max(0.0, timeout))
        if self.master in ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                data = b''
            if data:
                self.t_last = now()
                self.nbytes += len(data)
                self.chunks.append(data)
                if parse:
                    self.parse()
                return True
        if self.pidfd in ready and self.status is None:
            self.t_exit = now()
            _, self.status = os.waitpid(self.pid, 0)
        return self.status is None

    def parse(self):
        data = self.decoder_carry + b''.join(self.chunks)
        self.chunks = []
        text = data.decode('utf-8', errors='ignore')
        # Keep a UTF-8 sequence cut by the end of a read for the next one.
        cut = len(data)
        while cut > 0 and cut > len(data) - 4 and (data[cut - 1] & 0xC0) == 0x80:
            cut -= 1
        if cut > 0 and data[cut - 1] >= 0xC0:
            self.decoder_carry = data[cut - 1:]
            text = data[:cut - 1].decode('utf-8', errors='ignore')
        else:
            self.decoder_carry = b''
        self.screen.feed(text)
        for query in re.findall(r'\x1b\[[0-9]*n|\x1b\[>?c', text):
            self.send(self.answer(query).encode())

    def answer(self, query):
        if query.endswith('6n'):
            return '\x1b[%d;%dR' % (self.screen.y + 1, self.screen.x + 1)
        if query.endswith('n'):
            return '\x1b[0n'
        return '\x1b[?1;2c'

    def wait_for(self, pattern, deadline):
        """Reads until pattern is on the screen; the time of the read that put it there."""
        while not re.search(pattern, self.screen.text(), re.M):
            if now() > deadline or not self.pump(deadline - now()):
                return None
        return self.t_last

    def settle(self, quiet, deadline, first_byte_by=None):
        """Reads until quiet; with first_byte_by, gives up (False) when nothing comes by then."""
        start = self.nbytes
        while True:
            t = now()
            if first_byte_by is not None and self.nbytes == start:
                if t > first_byte_by:
                    return False
                self.pump(first_byte_by - t, parse=False)
                continue
            end = max(self.t_last, self.t_write) + quiet
            if t >= end or t > deadline:
                break
            if not self.pump(end - t, parse=False):
                break
        self.parse()
        return True

    def peak_memory_kib(self):
        try:
            with open('/proc/%d/status' % self.pid) as f:
                return int(re.search(r'VmHWM:\s*(\d+)', f.read()).group(1))
        except (OSError, AttributeError):
            return None

    def wait_exit(self, deadline):
        while self.status is None and now() < deadline:
            self.pump(deadline - now(), parse=False)
        return self.status is not None

    def close(self):
        if self.status is None:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.pidfd)
        os.close(self.master)


# ---------------------------------------------------------------------------
# The programs and one measured session.


class Program:
    def __init__(self, name, argv, env, ready, keys, search, notfound):
        self.name, self.argv, self.env, self.ready = name, argv, env, ready
        self.keys, self.search, self.notfound = keys, search, notfound


def less_program(doc, pattern, env):
    env = dict(env, LESSHISTFILE='-')
    for name in ('LESS', 'LESSOPEN', 'LESSCLOSE', 'LESSKEYIN'):
        env.pop(name, None)
    path = subprocess.run(['sh', '-c', 'command -v less'], capture_output=True,
                          text=True).stdout.strip()
    if not path:
        raise SystemExit('ptybench: less is not installed')
    return Program('less', [path, doc], env, re.escape(os.path.basename(doc)),
                   {'pgdn': '<PgDn>', 'down': '<Down>', 'home': 'g', 'quit': 'q'},
                   ['/' + pattern + '<Enter>'], 'Pattern not found')


def tome_program(name, reader, pattern, env):
    return Program(name, [reader], env, r'L:\s+23',
                   {'pgdn': '<PgDn>', 'down': '<Down>', 'home': '<Home>', 'quit': 'q'},
                   ['f', ('wait', 'Text to find:'), pattern + '<Enter>',
                    ('wait', r'search\?'), '<Enter>'], 'Global search unsuccessful')


# The least any program can take here: a static C program that only puts the terminal in raw
# mode and writes one frame with the ready marker. Its start-up is the harness, the kernel's
# exec and the C library's own start, which every program pays.
FLOOR_SOURCE = r"""
#include <string.h>
#include <termios.h>
#include <unistd.h>
int main(void) {
    struct termios t;
    char frame[1800], key;
    tcgetattr(0, &t);
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
    memset(frame, ' ', sizeof frame);
    memcpy(frame, "\033[H L:   23 ", 13);
    write(1, frame, sizeof frame);
    while (read(0, &key, 1) == 1 && key != 'q')
        ;
    return 0;
}
"""


def floor_program(work, env):
    """The floor program built with the system's C compiler; None without one."""
    source, binary = os.path.join(work, 'floor.c'), os.path.join(work, 'floor')
    with open(source, 'w') as f:
        f.write(FLOOR_SOURCE)
    for cc in ('cc', 'gcc', 'clang'):
        try:
            if subprocess.run([cc, '-O2', '-static', '-o', binary, source],
                              capture_output=True).returncode == 0:
                return Program('floor', [binary], env, r'L:\s+23', {'quit': 'q'}, [], '')
        except OSError:
            continue
    return None


def time_startup(program, o):
    """One start-up alone: spawn to the end of the first frame, then quit."""
    child = Child(program.argv, program.env, o.rows, o.cols)
    try:
        if child.wait_for(program.ready, now() + o.timeout) is None:
            return None
        child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
        spent = (child.t_last - child.t_spawn) * 1000
        child.send(encode(program.keys['quit'], child.screen.app_cursor))
        child.wait_exit(now() + o.timeout)
        return spent
    finally:
        child.close()


def run_session(program, o, expected, warmup):
    """Runs every measurement once; figures that could not be taken are missing."""
    quiet = o.quiet_ms / 1000.0
    figures, problems = {}, []
    child = Child(program.argv, program.env, o.rows, o.cols)

    def keys(name):
        return encode(program.keys[name], child.screen.app_cursor)

    try:
        if child.wait_for(program.ready, now() + o.timeout) is None:
            raise RuntimeError('the first frame never showed ' + program.ready)
        child.settle(quiet, now() + o.timeout)
        figures['startup_ms'] = (child.t_last - child.t_spawn) * 1000

        for phase, count in o.phases:
            child.send(keys('home'))
            child.settle(quiet, now() + o.timeout, first_byte_by=now() + 0.3)
            start_bytes = child.nbytes
            if o.mode == 'pipelined' and not warmup:
                t0 = child.send(keys(phase) * count)
                child.settle(quiet, now() + o.timeout)
                spent = child.t_last - t0
            else:
                spent = 0.0
                for _ in range(count):
                    t0 = child.send(keys(phase))
                    if child.settle(quiet, now() + o.timeout, first_byte_by=now() + 1.0):
                        spent += child.t_last - t0
            screen = child.screen.text()
            if warmup:
                expected[(program.name, phase)] = screen
            elif expected.get((program.name, phase)) != screen:
                problems.append('%s: the screen after %d keys is not the warm-up\'s'
                                % (phase, count))
                continue
            figures[phase + '_ms_key'] = spent * 1000 / count
            figures[phase + '_bytes_key'] = (child.nbytes - start_bytes) / count

        child.send(keys('home'))
        child.settle(quiet, now() + o.timeout, first_byte_by=now() + 0.3)
        # Timed from the key that starts the scan: the dialog before it is not the search.
        t0 = now()
        for step in program.search:
            if isinstance(step, tuple):
                if child.wait_for(step[1], now() + o.timeout) is None:
                    raise RuntimeError('search: %s never showed' % step[1])
            else:
                t0 = child.send(encode(step, child.screen.app_cursor))
        t_found = child.wait_for(program.notfound, now() + o.timeout)
        if t_found is None:
            raise RuntimeError('search: the failure message never showed')
        figures['search_ms'] = (t_found - t0) * 1000
        figures['vmhwm_kib'] = child.peak_memory_kib()
        t0 = child.send(keys('quit'))
        if child.wait_exit(now() + o.timeout):
            figures['after_miss_ms'] = (child.t_exit - t0) * 1000
            if os.waitstatus_to_exitcode(child.status) != 0:
                problems.append('exit status %d' % os.waitstatus_to_exitcode(child.status))
        else:
            problems.append('still running after q')
    except RuntimeError as problem:
        problems.append(str(problem))
        if o.verbose:
            print(child.screen.text(), file=sys.stderr)
    finally:
        child.close()
    return figures, problems


# ---------------------------------------------------------------------------
# The table.

ROWS = [('startup_ms', 'start-up to the end of the first frame, ms'),
        ('search_ms', 'failing search of the whole text, ms'),
        ('vmhwm_kib', 'peak memory (VmHWM), KiB'),
        ('down_bytes_key', 'Down: bytes written per key'),
        ('down_ms_key', 'Down: time per key, ms'),
        ('pgdn_bytes_key', 'PgDn: bytes per key'),
        ('pgdn_ms_key', 'PgDn: time per key, ms'),
        ('after_miss_ms', 'q after a failing search: until it is answered, ms')]


def number(v):
    if v is None:
        return '-'
    if abs(v) >= 100:
        return '%.0f' % v
    if abs(v) >= 10:
        return '%.1f' % v
    return '%.3g' % v


def print_table(names, results, modes, o, statistic=statistics.median, title='median'):
    tomes = [n for n in names if n != 'less']
    header = ['figure (%s of %d)' % (title, o.repeat)]
    for mode in modes:
        header += ['%s %s' % (mode, n) for n in tomes] + ['%s less' % mode]
        header += ['%s/less' % n for n in tomes]
    table = [header]
    for key, label in ROWS:
        row = [label]
        for mode in modes:
            medians = {}
            for n in names:
                values = [f[key] for f in results[mode][n] if f.get(key) is not None]
                medians[n] = statistic(values) if values else None
            row += [number(medians[n]) for n in tomes] + [number(medians['less'])]
            for n in tomes:
                ok = medians[n] is not None and medians['less']
                row.append('%.2f' % (medians[n] / medians['less']) if ok else '-')
        table.append(row)
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    for r in table:
        print('  '.join([r[0].ljust(widths[0])] +
                        [c.rjust(w) for c, w in zip(r[1:], widths[1:])]))


def parse_widths(text):
    low, _, high = text.partition('-')
    if not (low.isdigit() and high.isdigit() and 1 <= int(low) <= int(high)):
        raise argparse.ArgumentTypeError('widths are MIN-MAX, e.g. 60-75')
    return int(low), int(high)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    if argv is None:
        argv = sys.argv[1:]
    if argv[:1] == ['gendoc']:
        g = argparse.ArgumentParser(prog='ptybench.py gendoc')
        g.add_argument('out')
        g.add_argument('--lines', type=int, default=1500)
        g.add_argument('--width', type=parse_widths, default=(60, 75))
        go = g.parse_args(argv[1:])
        with open(go.out, 'w') as f:
            f.write(generate_text(go.lines, widths=go.width))
        return 0
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--tome', action='append', metavar='LABEL=BUILD_DIR')
    ap.add_argument('--lines', type=int, default=1500)
    ap.add_argument('--width', type=parse_widths, default=(60, 75), metavar='MIN-MAX',
                    help='line widths of the text (60-75; 3-6 lets 16,800 lines fit)')
    ap.add_argument('--mode', choices=('pipelined', 'lockstep', 'both'), default='both')
    ap.add_argument('--repeat', type=int, default=5)
    ap.add_argument('--phase', action='append', metavar='NAME:COUNT',
                    help='key phases (default pgdn:60 down:500 pipelined, '
                         'pgdn:30 down:100 lockstep)')
    ap.add_argument('--quiet-ms', type=float, default=20.0)
    ap.add_argument('--extra-startups', type=int, default=3,
                    help='start-ups timed alone after each run, for the start-up median')
    ap.add_argument('--pattern', default='zqxjvk')
    ap.add_argument('--rows', type=int, default=25)
    ap.add_argument('--cols', type=int, default=80)
    ap.add_argument('--timeout', type=float, default=30.0)
    ap.add_argument('-v', '--verbose', action='store_true')
    o = ap.parse_args(argv)
    builds = [t.partition('=') for t in (o.tome or ['tome=' + os.path.join(here, '..', 'build')])]
    env = dict(os.environ, TERM='xterm-256color', LINES=str(o.rows), COLUMNS=str(o.cols))
    work = tempfile.mkdtemp(prefix='ptybench-')
    try:
        doc = os.path.join(work, 'text.txt')
        with open(doc, 'w') as f:
            f.write(generate_text(o.lines, widths=o.width))
        programs = []
        for label, _, build in builds:
            reader = os.path.join(work, 'reader-' + label)
            subprocess.run([os.path.join(build, 'tome-pack'), doc, '-o', reader], check=True,
                           stdout=subprocess.DEVNULL)
            programs.append(tome_program(label, reader, o.pattern, env))
        programs.append(less_program(doc, o.pattern, env))
        names = [p.name for p in programs]
        modes = ['pipelined', 'lockstep'] if o.mode == 'both' else [o.mode]
        print('%d lines, %d bytes (packed reader %s bytes), %dx%d, quiet %g ms, median of %d'
              % (o.lines, os.path.getsize(doc),
                 ' / '.join(str(os.path.getsize(os.path.join(work, 'reader-' + b[0])))
                            for b in builds), o.cols, o.rows, o.quiet_ms, o.repeat))
        floor = floor_program(work, env)
        floor_times = []
        results = {}
        for mode in modes:
            o.mode = mode
            default = ['pgdn:60', 'down:500'] if mode == 'pipelined' else ['pgdn:30', 'down:100']
            o.phases = [(p.partition(':')[0], int(p.partition(':')[2]))
                        for p in (o.phase or default)]
            print('%s: %s' % (mode, ', '.join('%s x%d' % p for p in o.phases)))
            expected = {}
            results[mode] = {n: [] for n in names}
            for p in programs:
                _, problems = run_session(p, o, expected, warmup=True)
                for problem in problems:
                    print('  %s warm-up: %s' % (p.name, problem), file=sys.stderr)
            for _ in range(o.repeat):
                for p in programs:
                    figures, problems = run_session(p, o, expected, warmup=False)
                    results[mode][p.name].append(figures)
                    # Start-up varies most from run to run: a few more samples of it alone.
                    for _ in range(o.extra_startups):
                        results[mode][p.name].append({'startup_ms': time_startup(p, o)})
                    for problem in problems:
                        print('  %s: %s' % (p.name, problem), file=sys.stderr)
                if floor:
                    floor_times += [time_startup(floor, o) for _ in range(1 + o.extra_startups)]
        print()
        print_table(names, results, modes, o)
        # On a busy machine the fastest run shows the program's own cost best.
        print()
        print_table(names, results, modes, o, min, 'fastest')
        floor_times = [t for t in floor_times if t is not None]
        less_startups = [r.get('startup_ms') for m in modes for r in results[m]['less']]
        less_startups = [t for t in less_startups if t is not None]
        if floor_times and less_startups:
            print()
            print('floor: a static C program that only writes one frame starts in %s ms '
                  '(median; fastest %s ms), %s of less\'s median start-up'
                  % (number(statistics.median(floor_times)), number(min(floor_times)),
                     number(statistics.median(floor_times) / statistics.median(less_startups))))
    finally:
        for name in os.listdir(work):
            os.unlink(os.path.join(work, name))
        os.rmdir(work)
    return 0


if __name__ == '__main__':
    sys.exit(main())

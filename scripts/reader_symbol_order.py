#!/usr/bin/env python3
"""Writes the list of functions a reading session runs, for the linker to place side by side.

The static reader is linked with lld's --symbol-ordering-file=cmake/reader_symbol_order.txt:
the functions named there come first and together, so that reading a document maps a few
pages of the program instead of most of it (every page touched brings its neighbours in). A
name the program no longer has is passed over, so a stale list costs pages, never
correctness.

The list is taken from a reader with symbols, run under valgrind's callgrind in tmux through
start-up, the contents menu, scrolling, the info and help boxes, a failing and a finding search, and Q. To it are
added what valgrind's emulated processor hides: the resolvers that pick each string function
at start-up, and the AVX-512/EVEX forms of the string functions that this machine's processor
chooses where valgrind chose AVX2. Then the same session runs on the processor itself under
gdb, with a breakpoint on every function not yet listed, and each one it reaches is added:
the C library's start takes other paths outside valgrind (the static program's link map, its
locks), and a terminal answers some keys otherwise. One such function left far out costs a
large part of the program in memory: the page cache holds a file written at once in large
folios, and a fault in one beyond the first 2 MiB maps all of it.

Usage (from the repository):
  cmake -S . -B build-order -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \\
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O3 -g -DNDEBUG" -DTOME_BENCHMARKS=OFF
  cmake --build build-order --target tome
  scripts/reader_symbol_order.py build-order/tome > cmake/reader_symbol_order.txt
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def tmux(*args):
    return subprocess.run(['tmux', *args], check=True, capture_output=True, text=True).stdout


def run_session(work, command, slow=1.0):
    """Runs command in tmux through the reading session's keys, until it has ended."""
    socket = os.path.join(work, 'tmux')
    try:
        tmux('-S', socket, 'new-session', '-d', '-x', '80', '-y', '25',
             'TERM=xterm-256color LANG=C.UTF-8 ' + command)

        def keys(*k, wait=0.6):
            tmux('-S', socket, 'send-keys', '-t', '0', *k)
            time.sleep(wait * slow)

        time.sleep(4 * slow)
        # The contents menu of a document with sections first: move in it and pick.
        for k in ('Down', 'Up', 'Enter'):
            keys(k)
        for k in ('PgDn', 'PgDn', 'Down', 'Down', 'Up', 'PgUp', 'End', 'Home', 'Right', 'Left'):
            keys(k)
        keys('I')
        keys('Escape')
        keys('M')
        keys('Escape')
        keys('F1')
        keys('Escape')
        keys('F')
        keys('-l', 'zqxjvk')
        keys('Enter')
        keys('Enter', wait=2.5)
        keys('F')
        keys('-l', 'the')
        keys('Enter')
        keys('Enter', wait=1.5)
        keys('R', wait=1.5)
        keys('q', wait=4)
    finally:
        subprocess.run(['tmux', '-S', socket, 'kill-server'], capture_output=True)


def session_functions(reader):
    """The mangled names of every function callgrind saw run."""
    work = tempfile.mkdtemp(prefix='tome-order-')
    out = os.path.join(work, 'callgrind.out')
    try:
        run_session(work, 'valgrind --tool=callgrind --demangle=no --callgrind-out-file=%s %s '
                    '2>%s/valgrind.log' % (out, reader, work))
        with open(out) as f:
            text = f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    names = []
    for match in re.finditer(r'^c?fn=\(\d+\) (\S+)$', text, re.M):
        name = match.group(1)
        if name not in names and not name.startswith('0x'):
            names.append(name)
    return names


# Run by gdb: a breakpoint on each address of TOME_ORDER_ADDRESSES that writes the address to
# TOME_ORDER_HITS when it is first reached and then steps aside, so the session runs at speed.
GDB_SCRIPT = r"""
import gdb, os
hits = open(os.environ['TOME_ORDER_HITS'], 'w')
class Reached(gdb.Breakpoint):
    def stop(self):
        hits.write(self.location[1:] + '\n')
        hits.flush()
        self.enabled = False
        return False
gdb.execute('set pagination off')
gdb.execute('starti', to_string=True)
for address in open(os.environ['TOME_ORDER_ADDRESSES']).read().split():
    Reached('*' + address, internal=True)
gdb.execute('continue')
"""


def native_functions(reader, listed):
    """The functions not in listed that the session reaches when it runs on the processor."""
    if shutil.which('gdb') is None:
        sys.stderr.write('reader_symbol_order.py: no gdb, so the list holds only what '
                         'valgrind saw\n')
        return []
    addresses = {}
    for line in subprocess.run(['nm', reader], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in 'tTW':
            addresses.setdefault('0x' + parts[0].lstrip('0'), []).append(parts[2])
    work = tempfile.mkdtemp(prefix='tome-order-')
    try:
        unlisted = os.path.join(work, 'addresses')
        with open(unlisted, 'w') as f:
            f.write(''.join(a + '\n' for a, names in addresses.items()
                            if not any(name in listed for name in names)))
        script, hits = os.path.join(work, 'reached.py'), os.path.join(work, 'hits')
        with open(script, 'w') as f:
            f.write(GDB_SCRIPT)
        run_session(work, 'TOME_ORDER_ADDRESSES=%s TOME_ORDER_HITS=%s gdb -q -batch -x %s '
                    '--args %s 2>%s/gdb.log' % (unlisted, hits, script, reader, work), slow=2)
        with open(hits) as f:
            return [addresses[a][0] for a in f.read().split() if a in addresses]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def program_symbols(reader):
    """Every function symbol of the reader, and which of them are resolvers."""
    listing = subprocess.run(['nm', reader], check=True, capture_output=True,
                             text=True).stdout
    functions, resolvers = set(), []
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) != 3:
            continue
        kind, name = parts[1], parts[2]
        if kind in 'tTiW':
            functions.add(name)
        if kind == 'i' or name.endswith('_ifunc'):
            resolvers.append(name)
    return functions, sorted(resolvers)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    reader = argv[1]
    functions, resolvers = program_symbols(reader)
    order = []

    def add(name):
        if name in functions and name not in order:
            order.append(name)

    for name in session_functions(reader):
        add(name)
        variant = re.match(r'(__\w+?)_(avx2|sse2|sse42|ssse3)', name)
        if variant:
            for other in sorted(functions):
                if re.match(re.escape(variant.group(1)) + r'_(evex|avx512)', other):
                    add(other)
    for name in resolvers:
        add(name)
    for name in sorted(functions):
        if re.match(r'__(memmove|memcpy|mempcpy|memset)_(avx512|evex)', name):
            add(name)
    for name in native_functions(reader, set(order)):
        add(name)
    sys.stdout.write(''.join(name + '\n' for name in order))


if __name__ == '__main__':
    main(sys.argv)

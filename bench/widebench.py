#!/usr/bin/env python3
"""Times tome FILE, tome --follow and wide documents against their peers, side by side.

Every figure runs tome and its peer in turn in a pseudo-terminal of 80 x 25 on the same file,
with the screen model and the pseudo-terminal of ptybench.py beside this file. The peers are
less as the system ships it, run with LESS= and LESSOPEN= empty, and lowdown -tterm piped into
less -R for Markdown. Figures:

  first frame  tome FILE against less FILE: GPL-3, a 1,900-line text of about 125 KB and a
               1,000,000-line text of about 60 MB (spawn to the end of the first frame: the
               ready marker is on the screen and the output has gone quiet); beside them a
               text of about 8.3 MB, just under the size that opens before it is read whole
  End          End on the 1,000,000-line text just after the first frame against less's G, to
               the end of the frame that shows the last line and the prompt after it (tome's
               bar with the last line's number, less's (END)); then VmHWM of both, and the CPU
               time each spends in the next --idle-s seconds
  search       a failing search of the whole 1,000,000-line text: less -i, keys g, /WORD,
               Enter, until "Pattern not found", against tome's F, WORD, Enter, G until
               "unsuccessful"; "pipelined" writes all the keys at once and times from that
               write, "lockstep" waits for each prompt and times from the last key; then a
               search of the word on the last line, which shows whether a search reads it all
  compressed   tome FILE.gz on a gzip file of about 1 MB (a text of about 4 MB) against less
               with LESSOPEN="|gzip -dc %s", which shows the first page as soon as it has it
  Markdown     tome FILE.md on a 100 KB Markdown file against lowdown -tterm FILE | less -R
               (without lowdown, the figure has no peer), and on a 30 KB one beside
  follow       tome --follow against less --follow-name +F on GPL-3 and the 1,900-line text:
               one line appended (tome at End first), from the write to the end of the frame
               that shows it; then the CPU time of both while idle for --idle-s seconds.
               A further row times tome's new frame after a save that changes a line on the
               screen, which shows whether tome reads the save even when it shows no new line
  stdin        seq 1 N | tome against seq 1 N | less (N = --seq-lines, 2,000,000): spawn to
               the first page (line 23 on the screen), while seq still writes; then the CPU time of each reader in --idle-s seconds while its
               input waits (a writer that has written 100 lines and sleeps)
  packed       a packed reader carrying the 1,000,000-line text: --packed-reader PATH (the
               text of "widebench.py gendoc OUT --lines 1000000"), else one tome-pack --wide
               or tome-pack makes; skipped with a message when neither can
  tome-pack    the packing of the 60 MB text (time, peak memory, size against zstd -19), when
               tome-pack can pack it
  classic      ptybench.py as it runs on its own (the packed classic reader against less)

Figures with a single key (End) or none are the same in both modes. Every figure is the median
of --repeat runs (first frames also of --extra-startups more per run); the runs of tome and its
peer are interleaved. The table gives each figure with tome's value, the peer's, their ratio,
the bound it should keep and whether it holds. --smoke runs every figure once on tiny files and
fails only when a figure could not be taken at all (never on a time).

Usage:
  bench/widebench.py [--build DIR] [--repeat 5] [--only GROUP,...] [--packed-reader PATH]
  bench/widebench.py --smoke [--build DIR]
  bench/widebench.py gendoc OUT [--lines N]          # just write the 1,000,000-line text
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptybench as pb  # noqa: E402  (the screen model and the pseudo-terminal)

now = pb.now
GROUPS = ('startup', 'compressed', 'end', 'search', 'markdown', 'follow', 'stdin', 'packed',
          'pack', 'classic')
# The 1,000,000-line text: lines of 52 to 72 characters, about 60 MB.
BIG_WIDTHS = (52, 72)
TOME_READY = r'L:\s*\d+'
PATTERN = 'zqxjvk'
# A word on the last line of the large text alone: a search that finds it has read it all.
LAST_WORD = 'qzvxkw'


class Failure(Exception):
    """A figure that could not be taken: the program did not show what it should."""


# ---------------------------------------------------------------------------
# Files.


def generate_markdown(size, seed=3):
    """A Markdown document of about size bytes: headings, paragraphs, lists, code, tables."""
    lines = pb.generate_text(max(40, size // 50), seed=seed).split('\n')
    out, i, section = ['# Benchmark document', ''], 0, 0
    while sum(len(s) + 1 for s in out) < size:
        if i + 12 > len(lines):
            i = 0
        kind = section % 5
        if kind == 0:
            out += ['## Section %d' % (section + 1), '']
        elif kind == 1:
            out += ['### Part of section %d' % section, '']
        out += [' '.join(lines[i:i + 5]), '']
        out += ['- ' + lines[i + 5], '- *' + lines[i + 6] + '*',
                '- `' + lines[i + 7][:30] + '`', '']
        if kind == 2:
            out += ['```', lines[i + 8], lines[i + 9], '```', '']
        elif kind == 3:
            out += ['| a | b |', '|---|---|',
                    '| %s | %s |' % (lines[i + 8][:20], lines[i + 9][:20]), '']
        elif kind == 4:
            out += ['> ' + lines[i + 10], '', '**' + lines[i + 11] + '**', '']
        i += 12
        section += 1
    return '\n'.join(out) + '\n'


def big_text(lines):
    """The large text: generated lines, the last of them holding LAST_WORD."""
    text = pb.generate_text(lines - 1, widths=BIG_WIDTHS)
    return text + 'The last line of the text holds %s alone.\n' % LAST_WORD


def last_line(path):
    with open(path, 'rb') as f:
        f.seek(max(0, os.path.getsize(path) - 400))
        return f.read().decode('utf-8', 'replace').rstrip('\n').split('\n')[-1]


def package_version(name):
    done = subprocess.run(['dpkg-query', '-W', '-f=${Version}', name], capture_output=True,
                          text=True)
    return done.stdout.strip() if done.returncode == 0 and done.stdout.strip() else None


def program_version(argv):
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=10)
    except OSError:
        return None
    return (done.stdout or done.stderr).split('\n')[0].strip() or None


# ---------------------------------------------------------------------------
# Programs and one session.


class Peer:
    """How to start a program on a file and what says its first frame is up."""

    def __init__(self, argv, ready, env):
        self.argv, self.ready, self.env = argv, ready, env


def less_env(env):
    env = dict(env, LESS='', LESSOPEN='', LESSHISTFILE='-')
    for name in ('LESSCLOSE', 'LESSKEYIN'):
        env.pop(name, None)
    return env


def spawn(peer, o):
    """The program with its first frame up (ready marker on the screen, output quiet)."""
    child = pb.Child(peer.argv, peer.env, o.rows, o.cols)
    if child.wait_for(peer.ready, now() + o.timeout) is None:
        child.parse()
        screen = child.screen.text()
        said = [line.strip() for line in screen.split('\n') if line.strip()]
        status = child.status
        child.close()
        if status is not None:
            raise Failure('exited with status %d before its first frame%s' % (
                os.waitstatus_to_exitcode(status), (': ' + said[-1]) if said else ''))
        raise Failure('the first frame never showed %s%s' % (
            peer.ready, ('\n' + screen) if o.verbose else ''))
    child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
    return child


def quit_child(child, o):
    child.send(b'q')
    child.wait_exit(now() + 2.0)
    child.close()


def cpu_ms(pid):
    """utime + stime of pid in ms, from /proc."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rpartition(')')[2].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf('SC_CLK_TCK')


def idle_cpu_ms(child, seconds):
    """The CPU time the program spends while nothing is asked of it for seconds."""
    before, end = cpu_ms(child.pid), now() + seconds
    while now() < end and child.pump(end - now(), parse=False):
        pass
    child.parse()
    return cpu_ms(child.pid) - before


def startup_ms(peer, o):
    child = spawn(peer, o)
    try:
        return (child.t_last - child.t_spawn) * 1000
    finally:
        quit_child(child, o)


def end_figures(peer, key, tail, prompt, o, idle):
    """End after the first frame, to the end of the frame with the last line and the prompt
    that follows it (less shows the last lines at once, but its (END) only once it has read
    the whole file); then VmHWM, and the CPU time while idle."""
    child = spawn(peer, o)
    try:
        t0 = child.send(pb.encode(key, child.screen.app_cursor))
        for pattern, what in ((re.escape(tail.strip()), 'the last line'), (prompt, prompt)):
            if child.wait_for(pattern, now() + o.timeout) is None:
                raise Failure('End: %s never showed' % what)
        child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
        figures = {'end_ms': (child.t_last - t0) * 1000, 'hwm_kib': child.peak_memory_kib()}
        if idle:
            figures['idle_ms'] = idle_cpu_ms(child, o.idle_s)
        return figures
    finally:
        quit_child(child, o)


def search_ms(peer, steps, done, mode, o, found=None):
    """A failing search: steps are keys and ('wait', PATTERN) or ('settle',) between them.
    With found, a search that should succeed: done is then found or the failure message, and
    found must be what is on the screen."""
    child = spawn(peer, o)
    try:
        if mode == 'pipelined':
            keys = ''.join(s for s in steps if isinstance(s, str))
            t0 = child.send(pb.encode(keys, child.screen.app_cursor))
        else:
            t0 = now()
            for step in steps:
                if isinstance(step, str):
                    t0 = child.send(pb.encode(step, child.screen.app_cursor))
                elif step[0] == 'wait':
                    if child.wait_for(step[1], now() + o.timeout) is None:
                        raise Failure('search: %s never showed' % step[1])
                else:
                    child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
        t_done = child.wait_for(done if found is None else found + '|' + done,
                                now() + o.timeout)
        if t_done is None:
            raise Failure('search: %s never showed' % (done if found is None else found))
        if found is not None and not re.search(found, child.screen.text()):
            raise Failure('search: the word on the last line was not found')
        return (t_done - t0) * 1000
    finally:
        quit_child(child, o)


def pipe_reader_pid(child, name):
    """The pid of the program called name that the pipeline's shell (child) runs."""
    end = now() + 5.0
    while now() < end:
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open('/proc/%s/stat' % entry) as f:
                    comm, _, rest = f.read().partition('(')[2].rpartition(')')
            except OSError:
                continue
            if comm == name and int(rest.split()[1]) == child.pid:
                return int(entry)
        child.pump(0.01, parse=False)
    raise Failure('no %s under the pipeline' % name)


def close_pipeline(child, o):
    """Quits the reader, then ends what is left of its pipeline (the writer's sleep)."""
    child.send(b'q')
    try:
        os.killpg(child.pid, 9)
    except ProcessLookupError:
        pass
    child.wait_exit(now() + 2.0)
    child.close()


def stdin_figures(peer, o, idle_name=None):
    """The first page of a pipe's text; with idle_name, the CPU time of that reader while its
    input waits."""
    child = pb.Child(peer.argv, peer.env, o.rows, o.cols)
    try:
        shown = child.wait_for(peer.ready, now() + o.timeout)
        if shown is None:
            raise Failure('the first page never showed')
        if idle_name is None:
            # The page is up when its last text row is: later frames only count the input.
            return {'first_ms': (shown - child.t_spawn) * 1000}
        pid = pipe_reader_pid(child, idle_name)
        child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
        before, end = cpu_ms(pid), now() + o.idle_s
        while now() < end and child.pump(end - now(), parse=False):
            pass
        return {'idle_ms': cpu_ms(pid) - before}
    finally:
        close_pipeline(child, o)


def follow_figures(peer, source, copy, end_key, o, idle, change=False):
    """One line appended to copy (or, with change, a line on the screen rewritten): from the
    write to the end of the frame that shows it; then the CPU time while idle."""
    shutil.copyfile(source, copy)
    child = spawn(peer, o)
    try:
        if end_key:
            child.send(pb.encode(end_key, child.screen.app_cursor))
            child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
        mark = 'Appended line zqwv %d' % os.getpid()
        if change:
            with open(copy) as f:
                lines = f.read().split('\n')
            lines[-4] = mark  # the third line from the end: on the screen at End
            t0 = now()
            with open(copy, 'w') as f:
                f.write('\n'.join(lines))
        else:
            t0 = now()
            with open(copy, 'a') as f:
                f.write(mark + '\n')
        figures = {}
        if child.wait_for(re.escape(mark), now() + o.follow_timeout) is None:
            figures['problem'] = ('the %s line is not on the screen %g s after the save'
                                  % ('changed' if change else 'new', o.follow_timeout))
        else:
            child.settle(o.quiet_ms / 1000.0, now() + o.timeout)
            figures['follow_ms'] = (child.t_last - t0) * 1000
        if idle:
            figures['idle_ms'] = idle_cpu_ms(child, o.idle_s)
        return figures
    finally:
        quit_child(child, o)


# ---------------------------------------------------------------------------
# Figures: each run gives tome's value and the peer's, kept under one row.


class Row:
    def __init__(self, label, bound, unit='ms', ratio=True):
        self.label, self.bound, self.unit, self.ratio = label, bound, unit, ratio
        self.tome, self.peer, self.problems, self.skip, self.note = [], [], [], None, None

    def add(self, side, value):
        if value is not None:
            (self.tome if side == 'tome' else self.peer).append(value)


class Bench:
    def __init__(self, o):
        self.o, self.rows = o, {}

    def row(self, key, label, bound, **kw):
        if key not in self.rows:
            self.rows[key] = Row(label, bound, **kw)
        return self.rows[key]

    def take(self, key, side, measure):
        """Runs measure(); its value (or its dict of values) goes into the rows."""
        try:
            value = measure()
        except Failure as problem:
            self.rows[key].problems.append('%s: %s' % (side, problem))
            return None
        if isinstance(value, dict):
            return value
        self.rows[key].add(side, value)
        return value


def ratio_bound(bound):
    """'<= 1.5 x' as the number 1.5; None for a bound that is not a ratio."""
    m = re.match(r'<= ([0-9.]+) x', bound or '')
    return float(m.group(1)) if m else None


def print_table(bench, o):
    header = ['figure (median of %d)' % o.repeat, 'tome', 'peer', 'ratio', 'bound', 'holds']
    table = [header]
    notes = []
    for key, row in bench.rows.items():
        tome = statistics.median(row.tome) if row.tome else None
        peer = statistics.median(row.peer) if row.peer else None
        ratio = tome / peer if tome is not None and peer and row.ratio else None
        holds = '-'
        limit = ratio_bound(row.bound)
        if row.skip:
            holds = 'skipped'
            notes.append(row.skip)
        elif row.problems:
            holds = 'FAILED'
        elif limit is not None and ratio is not None:
            holds = 'yes' if ratio <= limit else 'no'
        elif row.bound == '0 ms' and tome is not None:
            holds = 'yes' if max(row.tome) == 0 else 'no'
        elif (row.bound or '').startswith('<= ') and tome is not None and not row.ratio:
            value = float(row.bound.split()[1])
            holds = 'yes' if tome <= value else 'no'
        if row.note:
            notes.append(row.note)
        for problem in dict.fromkeys(row.problems):
            notes.append('%s: %s' % (row.label, problem))
        unit = ' ' + row.unit if row.unit else ''
        table.append([row.label + (',' + unit if unit else ''), pb.number(tome),
                      pb.number(peer), '%.2f' % ratio if ratio is not None else '-',
                      row.bound or '-', holds])
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    for r in table:
        print('  '.join([r[0].ljust(widths[0])] +
                        [c.rjust(w) for c, w in zip(r[1:], widths[1:])]))
    if notes:
        print()
        for note in dict.fromkeys(notes):
            print('  ' + note)


# ---------------------------------------------------------------------------
# The groups of figures.


def pack_reader(o, work, big):
    """A packed reader carrying the big text: the given one, else one tome-pack makes."""
    if o.packed_reader:
        return o.packed_reader, None
    out = os.path.join(work, 'reader-big')
    why = []
    for extra in (['--wide'], []):
        done = subprocess.run([o.tome_pack] + extra + [big, '-o', out], capture_output=True,
                              text=True)
        if done.returncode == 0:
            return out, None
        why.append('tome-pack %s: %s' % (' '.join(extra) or '(plain)',
                                         done.stderr.strip().split('\n')[0]))
    return None, '; '.join(why)


def run_groups(bench, o, work, files, env, groups):
    less = shutil.which('less')
    tome = o.tome
    gpl, big = files['gpl'], files['big']
    big_tail = last_line(big)
    # The prompt that completes the frame at the end: tome's bar with the last line's number.
    tome_end, less_end = r'L:\s*%d\b' % o.big_lines, r'\(END\)'
    names = {'gpl': 'GPL-3', 'mid': '%s-line text' % o.mid_name, 'big': '%s-line text' % o.big_name,
             'near': '%s-line text of %.1f MB' % ('{:,}'.format(o.near_lines),
                                                   os.path.getsize(files['near']) / 1e6)}
    tome_env = dict(env)
    peer_env = less_env(env)

    def tome_on(path, *extra):
        return Peer([tome] + list(extra) + [path], TOME_READY, tome_env)

    def less_on(path, *extra):
        return Peer([less] + list(extra) + [path], re.escape(os.path.basename(path)), peer_env)

    packed, packed_why = (None, None)
    if 'packed' in groups:
        packed, packed_why = pack_reader(o, work, big)

    def tome_steps(word):
        return ['F', ('wait', 'Text to find:'), word + '<Enter>', ('wait', r'search\?'), 'G']

    def less_steps(word):
        return ['g', ('settle',), '/', ('wait', r'(?m)^/'), word, ('settle',), '<Enter>']
    modes = ['pipelined', 'lockstep']

    # The rows in the order of the table.
    if 'startup' in groups:
        for f in ('gpl', 'mid', 'big'):
            bench.row('start_' + f, 'tome FILE first frame, %s, vs less FILE' % names[f],
                      '<= 1.5 x')
        # Beside them a text just under the size that opens at once, which is read whole first.
        bench.row('start_near', 'tome FILE first frame, %s, vs less FILE' % names['near'], None)
    if 'compressed' in groups:
        bench.row('compressed', 'tome FILE.gz first frame, %.1f MB of gzip (%.1f MB of text), '
                  'vs less, LESSOPEN="|gzip -dc %%s"' % (os.path.getsize(files['gz']) / 1e6,
                                                         o.gz_text_bytes / 1e6), '<= 1.5 x')
    if 'end' in groups:
        bench.row('end', 'End, %s, vs less G' % names['big'], '<= 1.0 x')
        bench.row('end_hwm', 'VmHWM after End / G', '<= 1.5 x', unit='KiB')
        bench.row('end_idle', 'CPU while idle %g s after End / G' % o.idle_s, '0 ms',
                  ratio=False)
    if 'search' in groups:
        for mode in modes:
            bench.row('search_' + mode, 'failing search, %s, %s, vs less -i'
                      % (names['big'], mode), '<= 0.5 x')
        bench.row('search_last', 'search of the word on its last line, lockstep, vs less -i',
                  None)
    if 'markdown' in groups:
        # A smaller file beside: one that a classic document holds, however the large one fares.
        for key, bound in (('md', '<= 1.0 x'), ('md_small', None)):
            row = bench.row(key, 'tome FILE.md first frame, %d KB, vs lowdown -tterm | less -R'
                            % (os.path.getsize(files[key]) // 1000), bound)
            if not shutil.which('lowdown'):
                row.note = ('Markdown: lowdown is not installed, so that figure has no peer '
                            '(scripts/setup-debian.sh installs it with TOME_SETUP_TESTS=1)')
    if 'follow' in groups:
        for f in ('gpl', 'mid'):
            bench.row('follow_' + f, '--follow, one line appended, %s, vs less --follow-name +F'
                      % names[f], '<= 2 x')
            bench.row('follow_idle_' + f, 'CPU while idle %g s under --follow, %s'
                      % (o.idle_s, names[f]), '0 ms', ratio=False)
        bench.row('follow_change', '--follow, a line on the screen changed, GPL-3 '
                  '(peer: its append)', None)
    if 'stdin' in groups:
        bench.row('stdin_first', 'first page of seq 1 %s | tome, vs | less'
                  % '{:,}'.format(o.seq_lines), '<= 1.0 x')
        bench.row('stdin_idle', 'CPU while idle %g s waiting for input, vs less' % o.idle_s,
                  '0 ms', ratio=False)
    if 'packed' in groups:
        keys = [('pk_start', 'packed reader first frame, %s, vs less FILE' % names['big'],
                 '<= 1.0 x'),
                ('pk_end', 'packed reader End, %s, vs less G' % names['big'], '<= 1.0 x'),
                ('pk_hwm', 'packed reader VmHWM after End / G', '<= 1.5 x'),
                ('pk_search', 'packed reader failing search, %s, lockstep, vs less -i'
                 % names['big'], '<= 0.5 x'),
                ('pk_last', 'packed reader search of the word on its last line, vs less -i',
                 None)]
        for key, label, bound in keys:
            row = bench.row(key, label, bound, unit='KiB' if key == 'pk_hwm' else 'ms')
            if packed is None:
                row.skip = ('packed reader figures skipped: %s (give one with --packed-reader '
                            'PATH)' % packed_why)

    lowdown = shutil.which('lowdown')

    def md_peers(path):
        # A Markdown document with sections opens on its contents menu, one without on its text.
        yield 'tome', Peer([tome, path], TOME_READY + '|Use arrow keys', tome_env)
        if lowdown:
            yield 'peer', Peer(['/bin/sh', '-c', 'lowdown -tterm "$1" | less -R', 'sh', path],
                               r'Benchmark document', peer_env)

    def startups(key, peers):
        for _ in range(1 + o.extra_startups):
            for side, peer in peers:
                bench.take(key, side, lambda: startup_ms(peer, o))

    for run in range(o.repeat):
        first = run == 0
        if 'startup' in groups:
            for f in ('gpl', 'mid', 'big', 'near'):
                startups('start_' + f, [('tome', tome_on(files[f])), ('peer', less_on(files[f]))])
        if 'compressed' in groups:
            gz = files['gz']
            gunzip = Peer([less, gz], re.escape(os.path.basename(gz)),
                          dict(peer_env, LESSOPEN='|gzip -dc %s'))
            startups('compressed', [('tome', tome_on(gz)), ('peer', gunzip)])
        if 'end' in groups:
            for side, peer, key, prompt in (('tome', tome_on(big), '<End>', tome_end),
                                            ('peer', less_on(big), 'G', less_end)):
                got = bench.take('end', side,
                                 lambda: end_figures(peer, key, big_tail, prompt, o, first))
                if got:
                    bench.rows['end'].add(side, got['end_ms'])
                    bench.rows['end_hwm'].add(side, got['hwm_kib'])
                    if 'idle_ms' in got:
                        bench.rows['end_idle'].add(side, got['idle_ms'])
        if 'search' in groups:
            for mode in modes:
                for side, peer, steps, done in (
                        ('tome', tome_on(big), tome_steps(PATTERN), 'unsuccessful'),
                        ('peer', less_on(big, '-i'), less_steps(PATTERN), 'Pattern not found')):
                    bench.take('search_' + mode, side,
                               lambda: search_ms(peer, steps, done, mode, o))
            # The failing search only means something if a search reaches the last line.
            for side, peer, steps, done in (
                    ('tome', tome_on(big), tome_steps(LAST_WORD), 'unsuccessful'),
                    ('peer', less_on(big, '-i'), less_steps(LAST_WORD), 'Pattern not found')):
                bench.take('search_last', side, lambda: search_ms(
                    peer, steps, done, 'lockstep', o, found=re.escape(big_tail.strip())))
        if 'markdown' in groups:
            for key in ('md', 'md_small'):
                startups(key, list(md_peers(files[key])))
        if 'follow' in groups:
            for f in ('gpl', 'mid'):
                copy = os.path.join(work, 'follow-' + f)
                for side, argv, key in (('tome', [tome, '--follow'], '<End>'),
                                        ('peer', [less, '--follow-name', '+F'], None)):
                    ready = TOME_READY if side == 'tome' else r'Waiting for data'
                    peer = Peer(argv + [copy], ready, tome_env if side == 'tome' else peer_env)
                    got = bench.take('follow_' + f, side,
                                     lambda: follow_figures(peer, files[f], copy, key, o, first))
                    if got:
                        bench.rows['follow_' + f].add(side, got.get('follow_ms'))
                        if 'problem' in got:
                            bench.rows['follow_' + f].problems.append(
                                '%s: %s' % (side, got['problem']))
                        if 'idle_ms' in got:
                            bench.rows['follow_idle_' + f].add(side, got['idle_ms'])
            copy = os.path.join(work, 'follow-change')
            peer = Peer([tome, '--follow', copy], TOME_READY, tome_env)
            got = bench.take('follow_change', 'tome', lambda: follow_figures(
                peer, gpl, copy, '<End>', o, False, change=True))
            if got:
                bench.rows['follow_change'].add('tome', got.get('follow_ms'))
                if 'problem' in got:
                    bench.rows['follow_change'].problems.append('tome: ' + got['problem'])
        if 'stdin' in groups:
            seq = 'seq 1 %d | "$0"' % o.seq_lines
            waits = '(seq 1 100; exec sleep %d) | "$0"' % int(o.idle_s + 30)
            for side, program, env in (('tome', tome, tome_env), ('peer', less, peer_env)):
                page = Peer(['/bin/sh', '-c', seq, program], r'(?m)^23\s*$', env)
                got = bench.take('stdin_first', side, lambda: stdin_figures(page, o))
                if got:
                    bench.rows['stdin_first'].add(side, got['first_ms'])
                if first:
                    waiting = Peer(['/bin/sh', '-c', waits, program], r'(?m)^23\s*$', env)
                    got = bench.take('stdin_idle', side, lambda: stdin_figures(
                        waiting, o, os.path.basename(program)))
                    if got:
                        bench.rows['stdin_idle'].add(side, got['idle_ms'])
        if 'packed' in groups and packed:
            reader = Peer([packed], TOME_READY, tome_env)
            startups('pk_start', [('tome', reader), ('peer', less_on(big))])
            for side, peer, key, prompt in (('tome', reader, '<End>', tome_end),
                                            ('peer', less_on(big), 'G', less_end)):
                got = bench.take('pk_end', side,
                                 lambda: end_figures(peer, key, big_tail, prompt, o, False))
                if got:
                    bench.rows['pk_end'].add(side, got['end_ms'])
                    bench.rows['pk_hwm'].add(side, got['hwm_kib'])
            for side, peer, steps, done in (
                    ('tome', reader, tome_steps(PATTERN), 'unsuccessful'),
                    ('peer', less_on(big, '-i'), less_steps(PATTERN), 'Pattern not found')):
                bench.take('pk_search', side,
                           lambda: search_ms(peer, steps, done, 'lockstep', o))
            for side, peer, steps, done in (
                    ('tome', reader, tome_steps(LAST_WORD), 'unsuccessful'),
                    ('peer', less_on(big, '-i'), less_steps(LAST_WORD), 'Pattern not found')):
                bench.take('pk_last', side, lambda: search_ms(
                    peer, steps, done, 'lockstep', o, found=re.escape(big_tail.strip())))
    last = bench.rows.get('search_last')
    if last and any(p.startswith('tome:') for p in last.problems):
        for mode in modes:
            bench.rows['search_' + mode].problems.append(
                'tome: its search does not reach the last line, so this is not the time of a '
                'search of the whole text')
    # The peer of the changed line is less's append: the same row would otherwise be empty.
    if 'follow' in groups:
        bench.rows['follow_change'].peer = list(bench.rows['follow_gpl'].peer)


def run_pack(bench, o, work, big):
    """tome-pack of the big text: time and peak memory, its size against zstd -19."""
    out = os.path.join(work, 'packed-big')
    rows = [bench.row('pack_s', 'tome-pack of the %s-line text, time' % o.big_name, '<= 10 s',
                      unit='s', ratio=False),
            bench.row('pack_rss', 'tome-pack peak memory', '<= 300 MB', unit='MB', ratio=False),
            bench.row('pack_zstd', 'compressed text (reader - tome) vs zstd -19', '<= 1.25 x',
                      unit='bytes'),
            bench.row('pack_size', 'packed reader vs zstd -19 + 3 MB', '<= 1.0 x', unit='bytes')]
    for extra in (['--wide'], []):
        t0 = now()
        pid = os.posix_spawn(o.tome_pack, [o.tome_pack] + extra + [big, '-o', out], os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                           (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
        _, status, usage = os.wait4(pid, 0)
        if os.waitstatus_to_exitcode(status) == 0:
            break
    else:
        for row in rows:
            row.skip = 'tome-pack figures skipped: tome-pack cannot pack the %s-line text' \
                % o.big_name
        return
    spent = now() - t0
    zstd = shutil.which('zstd')
    compressed = os.path.getsize(out) - os.path.getsize(o.tome)
    rows[0].add('tome', spent)
    rows[1].add('tome', usage.ru_maxrss / 1024.0)
    if not zstd:
        rows[2].skip = rows[3].skip = 'zstd is not installed'
        return
    done = subprocess.run([zstd, '-19', '-T0', '-c', big], capture_output=True)
    rows[2].add('tome', compressed)
    rows[2].add('peer', len(done.stdout))
    rows[3].add('tome', os.path.getsize(out))
    rows[3].add('peer', len(done.stdout) + 3 * 1024 * 1024)


def run_classic(o, here):
    """ptybench.py as it runs alone: the classic figures, unchanged."""
    args = ['--tome', 'tome=' + o.build]
    if o.smoke:
        args += ['--lines', '60', '--repeat', '1', '--extra-startups', '0',
                 '--phase', 'pgdn:2', '--phase', 'down:3']
    else:
        args += ['--repeat', str(o.repeat)]
    print()
    print('classic (ptybench.py %s):' % ' '.join(args))
    sys.stdout.flush()
    return subprocess.run([sys.executable, os.path.join(here, 'ptybench.py')] + args).returncode


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    argv = sys.argv[1:] if argv is None else argv
    if argv[:1] == ['gendoc']:
        g = argparse.ArgumentParser(prog='widebench.py gendoc')
        g.add_argument('out')
        g.add_argument('--lines', type=int, default=1000000)
        go = g.parse_args(argv[1:])
        with open(go.out, 'w') as f:
            f.write(big_text(go.lines))
        return 0
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default=os.path.join(here, '..', 'build'),
                    help='the build with tome and tome-pack (default: build beside this folder)')
    ap.add_argument('--repeat', type=int, default=5)
    ap.add_argument('--extra-startups', type=int, default=3)
    ap.add_argument('--only', default=','.join(GROUPS),
                    help='groups to run, of: ' + ', '.join(GROUPS))
    ap.add_argument('--packed-reader', metavar='PATH',
                    help='a packed reader carrying the text of "gendoc OUT --lines 1000000"')
    ap.add_argument('--big-lines', type=int, default=1000000)
    ap.add_argument('--mid-lines', type=int, default=1900)
    ap.add_argument('--near-lines', type=int, default=138000,
                    help='a text of about 8.3 MB, just under the size that opens at once')
    ap.add_argument('--md-bytes', type=int, default=100000)
    ap.add_argument('--gz-lines', type=int, default=66000,
                    help='the text of the gzip file: about 4 MB, about 1 MB compressed')
    ap.add_argument('--seq-lines', type=int, default=2000000)
    ap.add_argument('--idle-s', type=float, default=2.0)
    ap.add_argument('--quiet-ms', type=float, default=20.0)
    ap.add_argument('--timeout', type=float, default=60.0)
    ap.add_argument('--follow-timeout', type=float, default=3.0)
    ap.add_argument('--rows', type=int, default=25)
    ap.add_argument('--cols', type=int, default=80)
    ap.add_argument('--smoke', action='store_true',
                    help='every figure once on tiny files; fails only when one cannot be taken')
    ap.add_argument('-v', '--verbose', action='store_true')
    o = ap.parse_args(argv)
    if o.smoke:
        # Beyond what a classic document holds, so that the wide path runs, but small.
        o.big_lines, o.mid_lines, o.near_lines, o.md_bytes = 20000, 50, 17000, 8000
        o.gz_lines = 2000
        o.seq_lines = 20000
        o.repeat, o.extra_startups, o.idle_s, o.timeout, o.follow_timeout = 1, 0, 0.2, 20.0, 0.5
    groups = [g for g in o.only.split(',') if g]
    unknown = [g for g in groups if g not in GROUPS]
    if unknown:
        ap.error('unknown group %s' % ', '.join(unknown))
    o.build = os.path.abspath(o.build)
    o.tome, o.tome_pack = os.path.join(o.build, 'tome'), os.path.join(o.build, 'tome-pack')
    o.big_name, o.mid_name = '{:,}'.format(o.big_lines), '{:,}'.format(o.mid_lines)
    for path in (o.tome, o.tome_pack):
        if not os.access(path, os.X_OK):
            raise SystemExit('widebench: no %s (build first)' % path)
    if not shutil.which('less'):
        print('widebench: less is not installed', file=sys.stderr)
        return 77 if o.smoke else 1
    env = dict(os.environ, TERM='xterm-256color', LINES=str(o.rows), COLUMNS=str(o.cols))
    work = tempfile.mkdtemp(prefix='widebench-')
    status = 0
    try:
        files = {'gpl': os.path.join(work, 'GPL-3'), 'mid': os.path.join(work, 'text.txt'),
                 'big': os.path.join(work, 'big.txt'), 'md': os.path.join(work, 'doc.md'),
                 'md_small': os.path.join(work, 'small.md'), 'near': os.path.join(work, 'near.txt'),
                 'gz': os.path.join(work, 'changes.txt.gz')}
        shutil.copyfile(os.path.join(here, 'data', 'GPL-3'), files['gpl'])
        with open(files['mid'], 'w') as f:
            f.write(pb.generate_text(o.mid_lines))
        with open(files['big'], 'w') as f:
            f.write(big_text(o.big_lines))
        with open(files['near'], 'w') as f:
            f.write(pb.generate_text(o.near_lines, widths=BIG_WIDTHS))
        with open(files['md'], 'w') as f:
            f.write(generate_markdown(o.md_bytes))
        gz_text = pb.generate_text(o.gz_lines, widths=BIG_WIDTHS).encode()
        o.gz_text_bytes = len(gz_text)
        with open(files['gz'], 'wb') as f:
            f.write(subprocess.run(['gzip', '-6', '-c'], input=gz_text, capture_output=True,
                                   check=True).stdout)
        with open(files['md_small'], 'w') as f:
            f.write(generate_markdown(o.md_bytes * 3 // 10))
        lowdown = package_version('lowdown') if shutil.which('lowdown') else None
        print('less %s (%s), lowdown %s; LESS= LESSOPEN= empty; %dx%d, quiet %g ms'
              % (package_version('less') or '?', program_version(['less', '--version']) or '?',
                 lowdown or 'not installed', o.cols, o.rows, o.quiet_ms))
        print('files: GPL-3 %d bytes, %s lines %d bytes, %s lines %d bytes, %s lines %d bytes, '
              'Markdown %d and %d bytes'
              % (os.path.getsize(files['gpl']), o.mid_name, os.path.getsize(files['mid']),
                 o.big_name, os.path.getsize(files['big']), '{:,}'.format(o.near_lines),
                 os.path.getsize(files['near']), os.path.getsize(files['md']),
                 os.path.getsize(files['md_small'])))
        sys.stdout.flush()
        bench = Bench(o)
        run_groups(bench, o, work, files, env, groups)
        if 'pack' in groups:
            run_pack(bench, o, work, files['big'])
        print()
        print_table(bench, o)
        # A figure the harness itself could not take fails the smoke run: a peer that did not
        # answer, or a program whose first frame never showed. What tome shows is reported only.
        broken = [p for r in bench.rows.values() for p in r.problems
                  if p.startswith('peer:') or 'first frame never showed' in p]
        if o.smoke and broken:
            status = 1
        sys.stdout.flush()
        if 'classic' in groups and run_classic(o, here) != 0:
            status = 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == '__main__':
    sys.exit(main())

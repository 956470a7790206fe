"""tome FILE: the installed reader shows a document it does not carry (a packed reader, which
it only reads, a raw image, a source, a plain text), refuses what holds no document, and with
--follow shows a source again each time it is saved.

The screens of `tome FILE` are compared cell by cell, colours included, with the screens the
packed reader itself shows for the same keys."""

import os
import platform
import pty
import select
import shutil
import signal
import stat
import struct
import subprocess
import time

from fixtures import pack
from tmux_harness import (BEFORE_MARK, EXIT_MARK, Pane, Suite, reader_path, same_screens,
                          scratch_folder, settled_screens)

READER = reader_path()
TOOL = os.path.join(os.path.dirname(READER), "tome-pack")

SOURCE = (
    "@title Sent document\n"
    "@scheme 3\n"
    "@margin 2\n"
    "@heading What it holds\n"
    "@info Sent by someone else\n"
    "@section First part\n"
    "The first part starts here, with a {b}bold{/b} word.\n"
    + "".join("First part line %d\n" % n for n in range(2, 40))
    + "@section Second part\n"
    "The second part holds the Needle.\n"
    + "".join("Second part line %d\n" % n for n in range(2, 20))
)


# Each step: the keys to send and a text the screen then shows.
MENU_STEPS = [
    ("", "Use arrow keys or type letters:"),  # the contents menu
    ("Enter", "First part line 23"),           # the first page
    ("f", "Text to find:"),
    ("NEEDLE", "NEEDLE"),
    ("Enter", "<G>lobal or <L>ocal search?"),
    ("g", "Needle"),                            # the page of the hit
]


def sent_reader():
    """A packed reader, copied as a mail attachment is saved: mode 0644."""
    doc = pack(READER, SOURCE, name="sent")
    copy = os.path.join(scratch_folder(), "manual")
    shutil.copyfile(doc, copy)
    os.chmod(copy, 0o644)
    return doc, copy


def test_a_reader_an_image_and_a_source_show_the_readers_own_screens():
    doc, copy = sent_reader()
    reference = settled_screens(doc, MENU_STEPS)
    image = os.path.join(scratch_folder(), "sent.img")
    with open(image, "wb") as f:
        subprocess.run([TOOL, "--dump-image", doc], stdout=f, check=True)
    source = doc + ".tome"
    for path in (copy, image, source):
        same_screens("%s %s" % (READER, path), reference, MENU_STEPS)
    # The colour given after the file, or before it, applies as it does to the reader itself.
    steps = MENU_STEPS[:2]
    coloured = settled_screens(doc + " 12", steps)
    same_screens("%s %s 12" % (READER, copy), coloured, steps)
    same_screens("%s 12 %s" % (READER, copy), coloured, steps)


def test_a_plain_text_opens_titled_by_its_file_name():
    text = "".join("A note, line %d.\n" % n for n in range(1, 31)) + "\tand a tab\n"
    doc = pack(READER, text, name="notes")  # packed from notes.tome: titled "notes"
    folder = scratch_folder()
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write(text)
    steps = [("", "A note, line 23."), ("End", "and a tab")]
    reference = settled_screens(doc, steps)
    same_screens(READER + " notes.txt", reference, steps, cwd=folder)
    # "--" ends the options: a file called 12 is a file, not a colour.
    shutil.copyfile(os.path.join(folder, "notes.txt"), os.path.join(folder, "12"))
    reference12 = settled_screens(pack(READER, text, name="12"), [steps[0]])
    same_screens(READER + " -- 12", reference12, [steps[0]], cwd=folder)


COMPRESSORS = [("gz", ["gzip", "-c"]), ("xz", ["xz", "-c"]), ("lzma", ["xz", "--format=lzma", "-c"]),
               ("zst", ["zstd", "-q", "-c"]), ("bz2", ["bzip2", "-c"])]


def compressed_copies(path):
    """path compressed by each tool beside it, as path.gz and so on; gives their names."""
    names = []
    for suffix, command in COMPRESSORS:
        if shutil.which(command[0]) is None:
            continue
        with open(path, "rb") as source, open(path + "." + suffix, "wb") as target:
            subprocess.run(command, stdin=source, stdout=target, check=True)
        names.append(os.path.basename(path) + "." + suffix)
    return names


def test_a_compressed_file_shows_the_text_within():
    folder = scratch_folder()
    text = "".join("Changelog entry %d: a fix.\n" % n for n in range(1, 200))
    with open(os.path.join(folder, "changes"), "w") as f:
        f.write(text)
    steps = [("", "Changelog entry 23: a fix."), ("End", "Changelog entry 199: a fix.")]
    reference = settled_screens(READER + " changes", steps, cwd=folder)
    names = compressed_copies(os.path.join(folder, "changes"))
    assert "changes.gz" in names, names
    for name in names:
        same_screens(READER + " " + name, reference, steps, cwd=folder)
    # A text large enough to open as it is opens so from the memory it is decompressed into.
    with open(os.path.join(folder, "big"), "w") as f:
        f.write("".join("Large log line %d of a day.\n" % n for n in range(1, 30001)))
    steps = [("", "Large log line 23 of a day."), ("End", "Large log line 30000 of a day.")]
    reference = settled_screens(READER + " big", steps, cwd=folder)
    for name in compressed_copies(os.path.join(folder, "big")):
        same_screens(READER + " " + name, reference, steps, cwd=folder)
    # A compressed Markdown file is Markdown by the name within.
    markdown = "# Release notes\n\nThe *first* release.\n\n## Changes\n\n- one\n- two\n"
    with open(os.path.join(folder, "NEWS.md"), "w") as f:
        f.write(markdown)
    steps = [("", "Changes"), ("Enter", "The first release.")]
    reference = settled_screens(READER + " NEWS.md", steps, cwd=folder)
    for name in compressed_copies(os.path.join(folder, "NEWS.md")):
        same_screens(READER + " " + name, reference, steps, cwd=folder)


PLAIN_TEXT = (
    "Notes on the build\n"
    "\n"
    "name\tsize\tkind\n"
    "ab\t12\tfile\r\n"
    "longer name\t1234567\tfolder\n"
    "\n"
    "@@ -489 +489 @@\n"
    "@{u} is the upstream of the branch\n"
    "{{rl,hs}tech and {b}not bold{/b} ~ as written ~\n"
    "@todo is no directive\ra lone CR ends a line\n"
    "\fSecond page\n"
    "\tindented by a tab\n"
)

PLAIN_TEXT_SCREEN = [
    "notes                                                                    <I>nfo",
    "Notes on the build",
    "",
    "name    size    kind",
    "ab      12      file",
    "longer name     1234567 folder",
    "",
    "@@ -489 +489 @@",
    "@{u} is the upstream of the branch",
    "{{rl,hs}tech and {b}not bold{/b} ~ as written ~",
    "@todo is no directive",
    "a lone CR ends a line",
    "─" * 80,
    "Second page",
    "        indented by a tab",
] + [""] * 9 + [
    " L:   14 100% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit",
]


def test_a_plain_text_is_shown_as_it_is_written():
    """No directive, no style mark: tabs to their stops, @ lines, braces and tildes as
    written, CR LF and a lone CR ending a line, a form feed as a rule across the text; the
    same text goes to the pipe, and a search finds a line by its blanks."""
    folder = scratch_folder()
    with open(os.path.join(folder, "notes.txt"), "w", newline="") as f:
        f.write(PLAIN_TEXT)
    with Pane(READER + " notes.txt", cwd=folder) as pane:
        pane.wait_screen(PLAIN_TEXT_SCREEN, what="the plain text as it is written")
        cells = pane.cells()
        text = cells[9][0][1:]
        assert all(cell[1:] == text for cell in cells[9]), "the braces are no style marks"
        pane.type("f")
        pane.wait_text("Text to find:")
        pane.type("name     1234567")
        pane.keys("Enter")
        pane.wait_text("<G>lobal or <L>ocal search?")
        pane.type("g")
        # The hit is marked where the blanks of the tab stand, columns 8 to 23 of row 6.
        pane.wait_cells(lambda c: c[5][7][1:] != c[5][0][1:] and c[5][22][1:] == c[5][7][1:]
                        and c[5][23][1:] == c[5][0][1:], what="the hit marked")
        pane.type("q")
        assert pane.exit_status() == 0
    piped = subprocess.run([READER, "notes.txt"], cwd=folder, capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="C.UTF-8"), check=True).stdout
    assert piped.splitlines() == [row for row in PLAIN_TEXT_SCREEN[1:15]], piped


def test_a_pagers_text_shows_its_styles_and_no_control():
    """What man and programs with colours write: overstrike and SGR as the style colour, other
    escapes dropped, a control as ^X, Latin-1 read as Windows-1252; nothing reaches the
    terminal raw."""
    folder = scratch_folder()
    with open(os.path.join(folder, "page.txt"), "wb") as f:
        f.write(b"N\bNA\bAM\bME\bE\n"
                b"\x1b[1mls\x1b[0m -l \x1b[31mred\x1b[39m\x1b]0;title\x07\x1b[2J\n"
                b"S\xf6ren\n"
                b"a bell \x07 here\n")
    with Pane(READER + " page.txt", cwd=folder) as pane:
        screen = pane.wait_for(lambda s: s[1].rstrip() == "NAME", what="the text")
        assert [row.rstrip() for row in screen[1:6]] == [
            "NAME", "ls -l red", "Sören", "a bell ^G here", ""], screen[1:6]
        cells = pane.cells()
        text, style = cells[3][0][1:], cells[1][0][1:]
        assert style != text, "overstrike shows in the style colour"
        assert all(cell[1:] == style for cell in cells[1][:4]), cells[1][:4]
        assert [cell[1:] == style for cell in cells[2][:6]] == [True] * 2 + [False] * 4
        pane.type("q")
        assert pane.exit_status() == 0


def test_version_names_the_files_own_title():
    doc, copy = sent_reader()
    image = os.path.join(scratch_folder(), "sent.img")
    with open(image, "wb") as f:
        subprocess.run([TOOL, "--dump-image", doc], stdout=f, check=True)
    folder = scratch_folder()
    notes = os.path.join(folder, "notes.txt")
    with open(notes, "w") as f:
        f.write("A note without a title\n")
    readme = os.path.join(folder, "readme.md")
    with open(readme, "w") as f:
        f.write("# Пример\n\nA wide Markdown file.\n")
    guide = subprocess.run([READER, "--version"], capture_output=True, text=True)
    assert guide.returncode == 0, guide
    head = guide.stdout.split("\n")[0]
    cases = [
        ([copy, "--version"], "Sent document"),
        (["--version", image], "Sent document"),
        ([doc + ".tome", "--version", "12"], "Sent document"),
        ([notes, "--version"], "notes"),
        ([readme, "--version"], "Пример"),
        (["--follow", doc + ".tome", "--version"], "Sent document"),
    ]
    # A packed reader names its own document, of either kind.
    wide = pack(READER, "@title Заметки\nСтрока 1\n", name="wide-notes")
    cases += [([doc, "--version"], "Sent document"), ([wide, "--version"], "Заметки")]
    for arguments, title in cases:
        program = [] if arguments[0] in (doc, wide) else [READER]
        done = subprocess.run(program + arguments, capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
        assert (done.returncode, done.stdout, done.stderr) == (0, head + "\n" + title + "\n", ""), \
            (arguments, done)
    # A FILE that is missing or holds no document is refused as when it is shown.
    missing = subprocess.run([READER, os.path.join(folder, "absent"), "--version"],
                             capture_output=True, text=True)
    assert missing.returncode == 2 and missing.stdout == "", missing
    binary = os.path.join(folder, "binary")
    with open(binary, "wb") as f:
        f.write(b"\0\1\2" * 100)
    refused = subprocess.run([READER, binary, "--version"], capture_output=True, text=True)
    assert refused.returncode == 1 and refused.stdout == "", refused


def test_the_info_box_of_a_file_says_what_the_reader_knows():
    folder = scratch_folder()
    with open(os.path.join(folder, "notes.tome"), "w") as f:
        f.write("".join("A note, line %d.\n" % n for n in range(1, 41)))
    with Pane(READER + " notes.tome", cwd=folder) as pane:
        pane.wait_text("A note, line 23.")
        pane.type("i")
        screen = pane.wait_text("notes.tome")
        rows = [row[9:70].strip() for row in screen[7:14]]
        assert rows == ["File          notes.tome",
                        "Kind          tome source",
                        "Encoding      UTF-8",
                        "Lines         40",
                        "Sections      0",
                        "Lines folded  0",
                        "Image         classic"], screen
        pane.keys("Escape")
        pane.wait_for(lambda s: "notes.tome" not in "".join(s[1:24]))
        pane.type("q")
        assert pane.exit_status() == 0
    # A wide document packed without info lines: the reader's facts of itself.
    wide = pack(READER, "@title Заметки\n" + "".join("Строка %d\n" % n for n in range(1, 41)),
                name="notes-wide")
    with Pane("./notes-wide", cwd=os.path.dirname(wide)) as pane:
        pane.wait_text("Строка 23")
        pane.type("i")
        screen = pane.wait_text("packed reader")
        text = "\n".join(screen)
        for fact in ("File          ./notes-wide", "Encoding      UTF-8", "Lines         40",
                     "Image         wide"):
            assert fact in text, screen
        assert "Lines folded" not in text, screen
        pane.keys("Escape")
        pane.type("q")
        assert pane.exit_status() == 0


def run_in_a_terminal(arguments, timeout=20):
    """Runs the reader on a pseudo-terminal of its own: gives the status and every byte it
    wrote there. A reader that touched the terminal would have written escape sequences."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(READER, [READER] + arguments)
    output, status = b"", None
    end = time.time() + timeout
    while time.time() < end and status is None:
        ready, _, _ = select.select([fd], [], [], 0.1)
        chunk = None
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # EIO: the reader ended and closed its side
                chunk = b""
            output += chunk
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(code)
        elif chunk == b"":
            time.sleep(0.05)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        raise AssertionError("the reader hung on %r" % arguments)
    # What it wrote before it ended is still in the terminal's buffer.
    while select.select([fd], [], [], 0.2)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    os.close(fd)
    return status, output


def damaged_copy(doc):
    """A copy whose image has no line end in its body: line 1 has none."""
    with open(doc, "rb") as f:
        data = bytearray(f.read())
    # Where the image stands, as tome-pack finds it (a debug build holds the marker's text
    # in its debug information too).
    image = subprocess.run([TOOL, "--dump-image", doc], capture_output=True, check=True).stdout
    start = data.index(image)
    header = 36946  # the header's size; the body of 64,512 bytes follows
    data[start + header:start + header + 64512] = b"x" * 64512
    path = os.path.join(scratch_folder(), "damaged")
    with open(path, "wb") as f:
        f.write(data)
    return path


def test_what_holds_no_document_is_refused_before_the_terminal_is_touched():
    folder = scratch_folder()
    doc, _ = sent_reader()
    source = os.path.join(folder, "bad.tome")
    with open(source, "w") as f:
        f.write("@title Fine\nline one\n@scheme 99\n")
    fifo = os.path.join(folder, "pipe")
    os.mkfifo(fifo)
    damaged = damaged_copy(doc)
    cut = os.path.join(folder, "cut.gz")
    with open(cut, "wb") as f:
        f.write(subprocess.run(["gzip", "-c"], input=b"a text\n" * 1000, capture_output=True,
                               check=True).stdout[:40])
    # A bomb: a file of 150 KB that inflates past the 144 MiB a document file may hold.
    bomb = os.path.join(folder, "bomb.gz")
    with open(bomb, "wb") as f:
        subprocess.run("head -c 151000000 /dev/zero | gzip -1", shell=True, stdout=f, check=True)
    binary = os.path.join(folder, "photo.png")
    with open(binary, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR")
    cases = [
        ([binary], 1, "tome: %s: looks like a binary file, not a text" % binary),
        ([cut], 1, "tome: %s: the gzip data is damaged: it ends before the data does" % cut),
        ([bomb], 1, "tome: %s: more than 150,994,944 bytes once decompressed" % bomb),
        ([source], 1, source + ":3: @scheme takes a number from 0 to 18, not '99'"),
        ([damaged], 1, "tome: the document in %s is damaged: line 1 has no end" % damaged),
        ([folder], 1, "tome: %s: is a folder, not a document" % folder),
        ([fifo], 1, "tome: %s: is a named pipe, not a document file" % fifo),
        (["/dev/zero"], 1, "tome: /dev/zero: is a device, not a document file"),
        (["/bin/true"], 1,
         "tome: /bin/true: it holds no document image marker; is it a tome reader?"),
        ([os.path.join(folder, "abc")], 2,
         "tome: %s: no such file\nValid colours 0..18\n"
         "Try 'tome --help' for more information." % os.path.join(folder, "abc")),
        (["--follow"], 2, "tome: --follow needs the SOURCE file to show\nValid colours 0..18\n"
         "Try 'tome --help' for more information."),
        ([doc, source], 2, "tome: one file at most: %s and %s\nValid colours 0..18\n"
         "Try 'tome --help' for more information." % (doc, source)),
    ]
    for arguments, status, message in cases:
        got, output = run_in_a_terminal(arguments)
        assert (got, output) == (status, message.replace("\n", "\r\n").encode() + b"\r\n"), (
            arguments, got, output)
    # The named pipe was never opened: a writer still finds no reader.
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        raise AssertionError("the pipe has a reader")
    except OSError as error:
        assert error.errno == 6, error  # ENXIO
    # On the shell's screen the source error stands right below the wrapper's mark.
    with Pane("%s %s" % (READER, source), cwd=folder) as pane:
        assert pane.exit_status() == 1
        text = pane.text()
        assert text[:3] == [BEFORE_MARK, source + ":3: @scheme takes a number from 0 to 18, "
                            "not '99'", EXIT_MARK + "1"], text[:3]


def entry_point_offset(data):
    """Where the ELF entry point lies in the file."""
    assert data[:4] == b"\x7fELF" and data[4] == 2, "a 64-bit ELF program"
    entry, = struct.unpack_from("<Q", data, 0x18)
    table, = struct.unpack_from("<Q", data, 0x20)
    size, count = struct.unpack_from("<HH", data, 0x36)
    for k in range(count):
        kind, _, offset, address, _, filesz = struct.unpack_from("<IIQQQQ", data, table + k * size)
        if kind == 1 and address <= entry < address + filesz:
            return entry - address + offset
    raise AssertionError("no segment holds the entry point")


def test_a_reader_file_is_never_run():
    doc, _ = sent_reader()
    with open(doc, "rb") as f:
        data = bytearray(f.read())
    at = entry_point_offset(data)
    # Instructions that stop the program at once: ud2 on x86-64, udf on arm64.
    trap = b"\x0f\x0b" if platform.machine() == "x86_64" else b"\x00\x00\x00\x00"
    data[at:at + 64] = trap * (64 // len(trap))
    trapped = os.path.join(scratch_folder(), "trapped")
    with open(trapped, "wb") as f:
        f.write(data)
    os.chmod(trapped, 0o755)
    # Run, the file dies on its first instruction ...
    done = subprocess.run([trapped, "--version"], capture_output=True)
    assert done.returncode < 0, done
    # ... yet tome shows its document, so it only read it.
    reference = settled_screens(doc, MENU_STEPS[:2])
    same_screens("%s %s" % (READER, trapped), reference, MENU_STEPS[:2])


def test_a_document_without_rights_keeps_them_when_opened():
    for rights in ("none", "print", "file"):
        doc = pack(READER, "@output %s\nsecret text\nmore\n" % rights, name="rights")
        copy = os.path.join(scratch_folder(), "rights")
        shutil.copyfile(doc, copy)
        if rights == "none":
            # T and P do nothing, as in the reader itself, and the bar offers neither.
            steps = [("", "secret text"), ("t", "secret text"), ("p", "secret text")]
            reference = settled_screens(doc, steps)
            same_screens("%s %s" % (READER, copy), reference, steps)
        # Into a pipe the text comes out only where the document allows saving it.
        piped = subprocess.run([READER, copy], capture_output=True, stdin=subprocess.DEVNULL)
        itself = subprocess.run([doc], capture_output=True, stdin=subprocess.DEVNULL)
        assert (piped.returncode, piped.stdout, piped.stderr) == (
            itself.returncode, itself.stdout, itself.stderr), rights
        assert (piped.returncode == 0) == (rights == "file"), (rights, piped)


def reader_pid(pane):
    shell = pane.tmux("list-panes", "-F", "#{pane_pid}").stdout.split()[0]
    end = time.time() + 5
    while time.time() < end:
        out = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout
        if out.split():
            return int(out.split()[0])
        time.sleep(0.05)
    raise AssertionError("no reader process")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def save_in_place(path, text):
    with open(path, "w") as f:
        f.write(text)


def save_by_rename(path, text):
    temporary = os.path.join(os.path.dirname(path), ".doc.tome.swp")
    with open(temporary, "w") as f:
        f.write(text)
    os.rename(temporary, path)


def version(word, count=60):
    return "@title Draft\n" + "".join("%s line %d\n" % (word, n) for n in range(1, count + 1))


def test_follow_shows_each_save():
    folder = scratch_folder()
    path = os.path.join(folder, "doc.tome")
    save_in_place(path, version("First"))
    with Pane("%s --follow doc.tome 5" % READER, cwd=folder) as pane:
        pane.wait_text("First line 23")
        pane.keys("PgDn")
        pane.keys("Right")
        pane.wait_for(lambda s: s[1].startswith("irst line 23"), what="line 23 on top")
        colours = pane.cells()[1][0][1:]
        bar = pane.text()[24]
        pid = reader_pid(pane)
        # Asleep while nothing changes: no CPU time at all over two seconds.
        before = cpu_ticks(pid)
        time.sleep(2)
        assert cpu_ticks(pid) == before, "the reader used CPU time while idle"

        save_in_place(path, version("Second"))
        pane.wait_for(lambda s: s[1].startswith("econd line 23"), what="the in-place save")
        save_by_rename(path, version("Third"))
        pane.wait_for(lambda s: s[1].startswith("hird line 23"), what="the renamed save")
        assert pane.cells()[1][0][1:] == colours, "the scheme changed"

        save_in_place(path, version("Broken") + "@margin x\n")
        message = "doc.tome:62: @margin takes a number from 0 to 80, not 'x'"
        pane.wait_for(lambda s: s[24].rstrip() == message, what="the error on the bottom row")
        assert pane.text()[1].startswith("hird line 23"), "the last good text stays"
        pane.keys("Down")
        pane.wait_for(lambda s: s[1].startswith("hird line 24"), what="a key after the error")
        assert pane.text()[24].rstrip() == message, "the error stays until the next save"
        prompt = pane.cells()[24][0][1:]
        assert prompt != pane.cells()[1][0][1:], "the error is in the prompt colour"

        save_by_rename(path, version("Fourth"))
        pane.wait_for(lambda s: s[1].startswith("ourth line 24"), what="the good save")
        assert pane.text()[24].rstrip() != message
        assert pane.text()[24][14:] == bar[14:], (pane.text()[24], bar)
        pane.type("q")
        assert pane.exit_status() == 0


def test_follow_waits_for_a_folder_that_goes_and_comes_back():
    # A checkout: a folder on the way renamed away, then made again with a new version; the
    # file's own folder, and one two levels above it.
    cases = [
        ("docs/doc.tome", "docs"),
        ("top/docs/doc.tome", "top"),
    ]
    for name, away in cases:
        folder = scratch_folder()
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path))
        save_in_place(path, version("First"))
        with Pane("%s --follow %s" % (READER, name), cwd=folder) as pane:
            pane.wait_text("First line 23")
            bar = pane.text()[24]
            os.rename(os.path.join(folder, away), os.path.join(folder, away + ".old"))
            notice = name + ": gone; waiting for it to come back"
            pane.wait_for(lambda s: s[24].rstrip() == notice, what="the notice on the bottom row")
            assert pane.text()[1].startswith("First line 1"), "the last good text stays"
            assert pane.cells()[24][0][1:] != pane.cells()[1][0][1:], "in the prompt colour"
            pid = reader_pid(pane)
            before = cpu_ticks(pid)
            time.sleep(2)
            assert cpu_ticks(pid) == before, "the reader used CPU time while waiting"

            os.makedirs(os.path.dirname(path))
            save_in_place(path, version("Second"))
            pane.wait_for(lambda s: s[1].startswith("Second line 1"), what="the new version")
            assert pane.text()[24] == bar, (pane.text()[24], bar)
            save_by_rename(path, version("Third"))
            pane.wait_for(lambda s: s[1].startswith("Third line 1"), what="a save after it")
            pane.type("q")
            assert pane.exit_status() == 0


if __name__ == "__main__":
    Suite("open_e2e").run([
        test_a_reader_an_image_and_a_source_show_the_readers_own_screens,
        test_a_plain_text_opens_titled_by_its_file_name,
        test_a_compressed_file_shows_the_text_within,
        test_a_plain_text_is_shown_as_it_is_written,
        test_a_pagers_text_shows_its_styles_and_no_control,
        test_version_names_the_files_own_title,
        test_the_info_box_of_a_file_says_what_the_reader_knows,
        test_what_holds_no_document_is_refused_before_the_terminal_is_touched,
        test_a_reader_file_is_never_run,
        test_a_document_without_rights_keeps_them_when_opened,
        test_follow_shows_each_save,
        test_follow_waits_for_a_folder_that_goes_and_comes_back,
    ])

"""The reader among other Unix programs: text into a pipe, keys from the terminal when input
is a pipe, --help, --version, bad arguments, and the T file in each locale."""

import os
import signal
import subprocess

from fixtures import numbered_lines, pack
from tmux_harness import Pane, Suite, reader_path, scratch_folder

READER = reader_path()
SECONDS = 60  # a reader that runs longer without a terminal has hung
UTF8 = {"LC_ALL": "C.UTF-8"}
PLAIN = {"LC_ALL": "C"}

# Margin, styles, tabs, words that pack into phrases, hidden marks, box drawing, accents.
SOURCE = """@title Pipe ║ test
@margin 3
╔══════╗
║ {b}bold{/b} ║ and {i}the{/i} {u}other{/u} styles
╚══════╝
\ttabbed{~} line ~ with a hidden mark, trailing blanks  
the reading of the packing of the reading of the packing
Ça coûte 5 € — no, £5
"""
EXPECTED_UTF8 = """╔══════╗
║ bold ║ and the other styles
╚══════╝
        tabbed line ~ with a hidden mark, trailing blanks  
the reading of the packing of the reading of the packing
""".encode()
# "€" and "—" are not in code page 437; the source gets the line that can be stored.
SOURCE = SOURCE.replace("Ça coûte 5 € — no, £5", "Ça coûte £5, ½ of ß")
EXPECTED_UTF8 += "Ça coûte £5, ½ of ß\n".encode()
EXPECTED_CP437 = EXPECTED_UTF8.decode().encode("cp437")


def run(command, env=None, stdin=subprocess.DEVNULL):
    return subprocess.run(command, stdin=stdin, capture_output=True,
                          env=dict(os.environ, **(env or {})), timeout=SECONDS)


def test_text_into_a_pipe_in_both_locales():
    doc = pack(READER, SOURCE, name="pipedoc")
    for env, expected in ((UTF8, EXPECTED_UTF8), (PLAIN, EXPECTED_CP437)):
        done = run([doc], env)
        assert done.returncode == 0, done.stderr
        assert done.stdout == expected, (env, done.stdout)
        assert done.stderr == b""
    # Into a file too, with a terminal as standard input.
    out = os.path.join(scratch_folder(), "guide.txt")
    with Pane("%s > %s" % (doc, out), env=UTF8) as pane:
        assert pane.exit_status() == 0
    with open(out, "rb") as f:
        assert f.read() == EXPECTED_UTF8


def test_a_full_disk_is_a_write_error():
    tool = os.path.join(os.path.dirname(READER), "tome-pack")
    reader_fault = b"tome: write error: No space left on device\n"
    pack_fault = b"tome-pack: write error on standard output\n"
    cases = [([READER], reader_fault), ([READER, "--help"], reader_fault),
             ([READER, "--version"], reader_fault), ([tool, "--help"], pack_fault),
             ([tool, "--version"], pack_fault)]
    for args, fault in cases:
        with open("/dev/full", "wb") as full:
            done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=full,
                                  stderr=subprocess.PIPE, env=dict(os.environ, **UTF8),
                                  timeout=SECONDS)
        assert done.returncode == 1, args
        assert done.stderr == fault, done.stderr
    # The help ends its last line, as every text a tool writes does.
    done = subprocess.run([tool, "--help"], capture_output=True, timeout=SECONDS)
    assert done.returncode == 0 and done.stdout.endswith(b"was.\n"), done.stdout[-20:]
    # Without TERM the text still goes into a pipe: no terminal is needed for it.
    env = dict(os.environ, **UTF8)
    env.pop("TERM", None)
    done = subprocess.run([READER], stdin=subprocess.DEVNULL, capture_output=True, env=env,
                          timeout=SECONDS)
    assert done.returncode == 0 and b"tome-pack" in done.stdout


def test_a_pipe_that_stops_reading_ends_the_reader_quietly():
    # More text than a pipe holds, read by a program that stops at the first line, as
    # head does: the reader ends by SIGPIPE, as cat does, without a message.
    doc = pack(READER, numbered_lines(8000), name="long")
    for args in ([doc], [doc, "--help"]):
        reader = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=dict(os.environ, **UTF8))
        reader.stdout.readline()
        reader.stdout.close()
        error = reader.stderr.read()
        status = reader.wait(SECONDS)
        assert error == b"", (args, error)
        assert status in (0, -signal.SIGPIPE), (args, status)
    # With SIGPIPE ignored, the broken pipe is a write error, as it is for cat.
    done = subprocess.run("trap '' PIPE; %s | head -1 >/dev/null; echo ${PIPESTATUS[0]}" % doc,
                          shell=True, executable="/bin/bash", capture_output=True,
                          env=dict(os.environ, **UTF8), timeout=SECONDS)
    assert done.stdout == b"1\n", done.stdout
    assert done.stderr == b"tome: write error: Broken pipe\n", done.stderr


def test_a_document_that_forbids_copying_writes_nothing():
    for rights in ("print", "none"):
        doc = pack(READER, "@output %s\nsecret text\n" % rights, name="secret")
        done = run([doc], UTF8)
        assert done.returncode == 1
        assert done.stdout == b""
        assert done.stderr == b"tome: this document does not allow its text to be copied\n"


def test_keys_come_from_the_terminal_when_input_is_a_pipe():
    doc = pack(READER, "".join("Line %d\n" % n for n in range(1, 60)), name="piped")
    with Pane("echo x | %s" % doc) as pane:
        pane.wait_text("Line 23")
        pane.keys("Down")
        pane.wait_text("Line 24")
        pane.type("q")
        assert pane.exit_status() == 0
    # With no controlling terminal at all, the reader says so.
    with Pane("setsid -w %s < /dev/null" % doc) as pane:
        assert pane.exit_status() == 1
        pane.wait_text("tome: standard input and output must be a terminal")


def test_help_and_version():
    done = run([READER, "--help"])
    assert done.returncode == 0 and done.stderr == b""
    help_text = done.stdout.decode()
    assert help_text.startswith("Usage: tome [FILE] [SCHEME]\n")
    for word in ("TOME_PRINTER", "NO_COLOR", "LPDEST", "PRINTER", "Exit status:", "Alt-C"):
        assert word in help_text, word
    assert run([READER, "-h"]).stdout.decode() == help_text
    assert run([READER, "7", "--help"]).stdout.decode() == help_text
    # On a terminal as well, and without touching its screen.
    with Pane(READER + " --help") as pane:
        assert pane.exit_status() == 0
        pane.wait_text("128+N  signal N")

    version = run([READER, "--version"], UTF8)
    assert version.returncode == 0 and version.stderr == b""
    lines = version.stdout.decode().split("\n")
    assert lines[0].startswith("tome ") and lines[0][5:7] != "" and lines[2:] == [""], lines
    assert lines[1] == "tome: the reader's guide"
    doc = pack(READER, "@title Pipe ║ test\ntext\n", name="titled")
    assert run([doc, "--version"], UTF8).stdout.decode() == lines[0] + "\nPipe ║ test\n"
    assert run([doc, "--version"], PLAIN).stdout == (lines[0] + "\nPipe ║ test\n").encode("cp437")


def test_bad_arguments_fail_with_status_2():
    # "abc" is no colour, so it is a file name, and no file has that name.
    for argument, first in (("abc", b"tome: abc: no such file\n"), ("19", b""), ("-x", b"")):
        done = subprocess.run([READER, argument], stdin=subprocess.DEVNULL,
                              capture_output=True, cwd=scratch_folder(), timeout=SECONDS)
        assert done.returncode == 2, argument
        assert done.stdout == b""
        assert done.stderr == first + (b"Valid colours 0..18\n"
                                       b"Try 'tome --help' for more information.\n"), done.stderr
    with Pane(READER + " 19") as pane:
        assert pane.exit_status() == 2
        pane.wait_text("Try 'tome --help' for more information.")


def send_to_file(doc, env, name):
    folder = scratch_folder()
    with Pane(doc, env=env, cwd=folder) as pane:
        pane.wait_text("<Q>uit")
        pane.type("t")
        pane.wait_text("<W>hole manuscript")
        pane.type("w")
        pane.wait_text("Filename to send to:")
        pane.type(name)
        pane.keys("Enter")
        pane.wait_text("<Q>uit")
        pane.type("q")
        assert pane.exit_status() == 0
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def test_the_file_of_t_follows_the_locale():
    doc = pack(READER, SOURCE, name="tdoc")
    styled = EXPECTED_UTF8.decode().replace("bold", "<bold>").replace(
        "the other", "<the> <other>")
    lines = ["", ""] + ["   " + line for line in styled.split("\n")[:-1]]
    assert send_to_file(doc, UTF8, "utf8.txt") == "".join(l + "\n" for l in lines).encode()
    assert send_to_file(doc, PLAIN, "cp437.txt") == "".join(
        l + "\r\n" for l in lines).encode("cp437")


def first_control(data, env):
    """Where bytes written in env's locale first hold what a terminal takes for a control
    (C0 but the line end, DEL, C1), or None."""
    if env is PLAIN:
        codes = list(data)  # code page 437: bytes 128 to 159 are C1 to an 8-bit terminal
    else:
        try:
            codes = [ord(c) for c in data.decode("utf-8")]
        except UnicodeDecodeError as error:
            return error.start
    for at, code in enumerate(codes):
        if (code < 0x20 and code != 0x0A) or 0x7F <= code < 0xA0:
            return at
    return None


def test_messages_show_controls_as_escapes_in_both_locales():
    folder = scratch_folder()
    hostile = "\x1b]0;HACKED\x07"
    sources = {
        "glyphs.tome": "@output ←]0;HACKED•\nx\n",
        "directive.tome": "@" + hostile + "\nx\n",
        "number.tome": "@margin \x1b[2J\x7f\nx\n",
        "name" + hostile + "\u009b.tome": "@scheme 99\nx\n",
        "plain.tome": "x\n",
    }
    for name, text in sources.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    os.mkdir(os.path.join(folder, "folder" + hostile))

    def run_here(command, env):
        return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                              cwd=folder, env=dict(os.environ, **env), timeout=SECONDS)

    commands = [[READER, name] for name in sources if name != "plain.tome"] + [
        [READER, "missing" + hostile + "\u009b\udcff"],
        [READER, "folder" + hostile],
        [READER, "glyphs.tome", "second" + hostile],
        [READER, "--follow", "folder" + hostile],
    ]
    for command in commands:
        for env in (UTF8, PLAIN):
            done = run_here(command, env)
            assert done.returncode != 0 and done.stderr, (command, env)
            assert first_control(done.stderr, env) is None, (command, env, done.stderr)
    message = b"glyphs.tome:1: @output takes print, file, both or none, not '%s'\n"
    for env, shown in ((UTF8, "←]0;HACKED•".encode()), (PLAIN, b"^[]0;HACKED^G")):
        assert run_here([READER, "glyphs.tome"], env).stderr == message % shown, env

    # The title of --version, and the summary of tome-pack, which names its OUTPUT.
    doc = pack(READER, "@title ←]0;HACKED• ¢2J\ntext\n", name="hostile")
    tool = os.path.join(os.path.dirname(READER), "tome-pack")
    output = "out" + hostile + "ñ"
    for env, title, name in ((UTF8, "←]0;HACKED• ¢2J".encode(), "out^[]0;HACKED^Gñ".encode()),
                             (PLAIN, b"^[]0;HACKED^G \\x9b2J", b"out^[]0;HACKED^G\xa4")):
        done = run_here([doc, "--version"], env)
        assert done.returncode == 0 and done.stdout.split(b"\n")[1] == title, (env, done.stdout)
        assert first_control(done.stdout, env) is None
        done = run_here([tool, "number.tome", "-o", output, "--reader", READER], env)
        assert done.returncode == 1 and first_control(done.stderr, env) is None, done.stderr
        done = run_here([tool, "plain.tome", "-o", output, "--reader", READER], env)
        assert done.returncode == 0 and done.stdout.startswith(name + b": "), done.stdout
        assert first_control(done.stdout, env) is None, done.stdout


if __name__ == "__main__":
    Suite("unix_e2e").run([
        test_text_into_a_pipe_in_both_locales,
        test_a_full_disk_is_a_write_error,
        test_a_pipe_that_stops_reading_ends_the_reader_quietly,
        test_a_document_that_forbids_copying_writes_nothing,
        test_keys_come_from_the_terminal_when_input_is_a_pipe,
        test_help_and_version,
        test_messages_show_controls_as_escapes_in_both_locales,
        test_bad_arguments_fail_with_status_2,
        test_the_file_of_t_follows_the_locale,
    ])

"""The aarch64 reader under the emulator, beside the x86-64 one: the same keys give the same
screens cell by cell, the x86-64 tome-pack packs documents into it with --arch=aarch64, each
reader opens the other's documents with tome FILE, both hold the same image, and a reader of
the other architecture is refused.

The emulator is run by name (qemu-aarch64-static), not through binfmt_misc, which these
machines do not mount. Where it is missing or cannot run the reader, the suite is skipped
(status 77) with the reason."""

import os
import shutil
import subprocess
import sys
import time

from tmux_harness import Pane, Suite, scratch_folder

SKIP = 77
READER = os.path.abspath(sys.argv[1])
ARM_READER = os.path.abspath(sys.argv[2])
TOOL = os.path.join(os.path.dirname(READER), "tome-pack")
EMULATOR = shutil.which("qemu-aarch64-static")
MENU_PROMPT = "Use arrow keys or type letters:"
# The emulator starts the reader and redraws more slowly than the machine runs it.
SLOW = 60.0


def skip(reason):
    print("skipped: %s" % reason)
    sys.exit(SKIP)


def emulated(path):
    return "%s %s" % (EMULATOR, path)


def settled(pane, predicate, what):
    """Waits for predicate, then until two captures in a row are the same; gives the text."""
    pane.wait_for(predicate, SLOW, what)
    end = time.time() + SLOW
    before = pane.text()
    while True:
        time.sleep(0.3)
        now = pane.text()
        if now == before:
            return now
        assert time.time() < end, "the screen at %s never settled" % what
        before = now


def same_cells(native, arm, what):
    """Waits until the emulated pane shows the native pane's screen, text and colours."""
    arm.wait_same_cells(native.settled_cells(SLOW), "the aarch64 reader's screen at " + what, SLOW)


def both(panes, *keys, text=None):
    """Sends the same keys (or typed text) to both panes."""
    for pane in panes:
        if text is not None:
            pane.type(text)
        else:
            pane.keys(*keys)


def pack(source, *options, name="doc"):
    folder = scratch_folder()
    path = os.path.join(folder, name + ".tome")
    with open(path, "w", encoding="utf-8") as f:
        f.write(source)
    output = os.path.join(folder, name)
    result = subprocess.run([TOOL, path, "-o", output] + list(options), capture_output=True,
                            text=True)
    return output, result


def dumped(path):
    result = subprocess.run([TOOL, "--dump-image", path], capture_output=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_the_guide_shows_the_same_screens_on_both():
    with Pane(READER) as native, Pane(emulated(ARM_READER)) as arm:
        panes = [native, arm]
        native.wait_text(MENU_PROMPT)
        same_cells(native, arm, "the contents menu")
        both(panes, "Escape")
        native.wait_for(lambda s: s[24].startswith(" L:"), what="the first page")
        first = settled(native, lambda s: True, "the first page")
        same_cells(native, arm, "the first page")
        both(panes, "PgDn")
        settled(native, lambda s: s[24] != first[24], "the page after PgDn")
        same_cells(native, arm, "the page after PgDn")
        both(panes, text="f")
        native.wait_text("Text to find:")
        both(panes, text="spooler")
        both(panes, "Enter")
        native.wait_text("<G>lobal or <L>ocal search?")
        both(panes, text="g")
        settled(native, lambda s: "<Q>uit" in s[24] and any("spooler" in r for r in s[1:24]),
                "the search hit")
        same_cells(native, arm, "the search hit")
        both(panes, text="I")
        native.wait_text("Press any key to close this box.")
        same_cells(native, arm, "the info box")
        both(panes, "Escape")
        both(panes, text="q")
        assert native.exit_status() == 0
        assert arm.exit_status(SLOW) == 0


def test_a_document_packed_for_aarch64_shows_its_first_page():
    source = "@title Packed for arm64\n" + "".join("Line %d\n" % n for n in range(1, 41))
    arm_doc, result = pack(source, "--arch=aarch64", name="manual-arm64")
    assert result.returncode == 0, result.stderr
    # The reader beside tome-pack was taken, and the summary says which.
    assert result.stdout.startswith(arm_doc + ": aarch64 reader, 40 lines,"), result.stdout
    native_doc, result = pack(source, name="manual")
    assert result.stdout.startswith(native_doc + ": x86_64 reader, 40 lines,"), result.stdout
    with Pane(native_doc) as native, Pane(emulated(arm_doc)) as arm:
        panes = [native, arm]
        screen = native.wait_text("Line 23")
        assert "Packed for arm64" in screen[0], screen[0]
        same_cells(native, arm, "the first page of a packed document")
        both(panes, text="q")
        assert arm.exit_status(SLOW) == 0
    # tome FILE only reads the file, so each reader opens the other's document: the
    # aarch64 file in the x86-64 reader, the x86-64 file in the emulated aarch64 one.
    with Pane("%s %s" % (READER, arm_doc)) as native, \
            Pane("%s %s" % (emulated(ARM_READER), native_doc)) as arm:
        panes = [native, arm]
        screen = native.wait_text("Line 23")
        assert "Packed for arm64" in screen[0], screen[0]
        same_cells(native, arm, "the first page of the other reader's document")
        both(panes, text="q")
        assert native.exit_status() == 0
        assert arm.exit_status(SLOW) == 0


def test_dump_image_gives_the_same_image_from_both_readers():
    assert dumped(READER) == dumped(ARM_READER)
    source = "@title Same image\n@section One\n{b}bold{/b} text\n@section Two\nmore\n"
    native_doc, _ = pack(source)
    arm_doc, result = pack(source, "--arch", "aarch64")
    assert result.returncode == 0, result.stderr
    native_image = dumped(native_doc)
    assert len(native_image) == 102418 and native_image == dumped(arm_doc)


def test_a_reader_of_the_other_architecture_is_refused():
    cases = [
        (["--arch=x86_64", "--reader", ARM_READER],
         "it is a reader for aarch64, not x86_64 (--arch=x86_64)"),
        (["--arch=aarch64", "--reader", READER],
         "it is a reader for x86_64, not aarch64 (--arch=aarch64)"),
    ]
    for options, message in cases:
        output, result = pack("text\n", *options)
        assert result.returncode == 1, (options, result.stdout)
        assert message in result.stderr, result.stderr
        assert not os.path.exists(output), options
    # A tome-pack with only the x86-64 reader beside it says where the aarch64 one belongs.
    folder = scratch_folder()
    shutil.copy2(TOOL, folder)
    shutil.copy2(READER, folder)
    lonely = os.path.join(folder, "tome-pack")
    source = os.path.join(folder, "doc.tome")
    with open(source, "w") as f:
        f.write("text\n")
    result = subprocess.run([lonely, "--arch=aarch64", source, "-o", source + ".out"],
                            capture_output=True, text=True)
    assert result.returncode == 1, result.stdout
    assert result.stderr == (
        "tome-pack: %s/tome: it is a reader for x86_64, not aarch64 (--arch=aarch64); put the "
        "aarch64 reader beside tome-pack as tome-aarch64, or name one with --reader\n" % folder
    ), result.stderr
    assert sorted(os.listdir(folder)) == ["doc.tome", "tome", "tome-pack"]


if __name__ == "__main__":
    if not os.path.exists(ARM_READER):
        skip("%s was not built" % ARM_READER)
    if EMULATOR is None:
        skip("qemu-aarch64-static is not installed (scripts/setup-debian.sh installs "
             "qemu-user-static)")
    probe = subprocess.run([EMULATOR, ARM_READER, "--version"], capture_output=True)
    if probe.returncode != 0:
        skip("qemu-aarch64-static cannot run the aarch64 reader here (status %d): %s" %
             (probe.returncode, probe.stderr.decode(errors="replace").strip()))
    Suite("aarch64").run([
        test_the_guide_shows_the_same_screens_on_both,
        test_a_document_packed_for_aarch64_shows_its_first_page,
        test_dump_image_gives_the_same_image_from_both_readers,
        test_a_reader_of_the_other_architecture_is_refused,
    ])

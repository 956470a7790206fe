"""Wide documents in the real reader: Russian, Greek and Chinese text, combining marks and
emoji, wide characters across both edges of the window, and a text of 1,000,000 lines that
shows its first page at once. Every screen is compared whole, row by row."""

import os
import random
import shutil
import subprocess

from tmux_harness import Pane, Suite, reader_path, scratch_folder

READER = reader_path()
TOOL = os.path.join(os.path.dirname(READER), "tome-pack")
ARM_READER = os.path.join(os.path.dirname(READER), "tome-aarch64")
EMULATOR = shutil.which("qemu-aarch64-static")
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
# The emulator starts the reader and redraws more slowly than the machine runs it.
SLOW = 60.0


def readers(path):
    """The commands that show the text at path: tome FILE, then the text packed into a wide
    reader of each architecture (the aarch64 one under the emulator, where there is one)."""
    commands = [("tome FILE", "%s %s" % (READER, path), 10.0)]
    stem = os.path.splitext(path)[0]
    packed = stem
    out = subprocess.run([TOOL, path, "-o", packed], capture_output=True, text=True, check=True)
    assert "wide image" in out.stdout, out.stdout
    commands.append(("x86-64 reader", packed, 10.0))
    if EMULATOR and os.path.exists(ARM_READER):
        arm = os.path.join(os.path.dirname(path), "arm-" + os.path.basename(stem))
        subprocess.run([TOOL, path, "--arch=aarch64", "-o", arm], capture_output=True,
                       check=True)
        commands.append(("aarch64 reader", "%s %s" % (EMULATOR, arm), SLOW))
    return commands

KEYS_ROW = " L:    %s ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"


def text_file(name, text):
    path = os.path.join(scratch_folder(), name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def screen(top, lines, bottom, height=25):
    rows = [top] + lines
    rows += [""] * (height - 1 - len(rows))
    return rows + [bottom]


def top_bar(title, width=80):
    return title.ljust(width - 16) + "         <I>nfo "


def test_russian_and_greek_text():
    text = ("Привет, мир! Это русский текст.\n"
            "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
            "Γειά σου, κόσμε! Ελληνικά γράμματα: αβγδεζηθ ΑΒΓΔ.\n")
    path = text_file("письмо.txt", text)
    for what, command, wait in readers(path):
        with Pane(command, env=UTF8) as pane:
            pane.wait_screen(screen(top_bar("письмо"), text.splitlines(),
                                    KEYS_ROW % "3 100%"), wait, "the page in the " + what)


def test_wide_characters_never_show_half_at_either_edge():
    han = "中文字符"
    lines = ["x" * 79 + "中", han * 30, "e\u0301t\u00e9 nai\u0308ve", "emoji 😀 🎉 done"]
    path = text_file("wide.txt", "\n".join(lines) + "\n")
    # 中 would take columns 80 and 81: a blank in column 80.
    first = ["x" * 79, han * 10, "été naïve", "emoji 😀 🎉 done"]
    # One column to the right: 中 fits again on the first line; the second line's first
    # character is cut by the left edge (a blank), its last one by the right edge.
    moved = ["x" * 78 + "中", " " + (han * 10)[1:40], "té naïve", "moji 😀 🎉 done"]
    for what, command, wait in readers(path):
        with Pane(command, env=UTF8) as pane:
            pane.wait_screen(screen(top_bar("wide"), first, KEYS_ROW % "4 100%"), wait,
                             "the first page in the " + what)
            pane.keys("Right")
            pane.wait_screen(screen(top_bar("wide"), moved, KEYS_ROW % "4 100%"), wait,
                             "the page one column to the right in the " + what)


def search(pane, wait):
    """A whole-document search of the million lines that finds line 765,432 (case-blind), shown
    on the twelfth row, then one that finds nothing."""
    row = lambda n: "Line %07d of the long text, with some words after it." % n
    keys = " ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint,<T>o file,<Q>uit"
    for step in ("f", "LINE 0765432", "Enter"):
        pane.send(step)
    pane.wait_text("<G>lobal or <L>ocal search?", wait)
    pane.send("g")
    pane.wait_screen(screen(top_bar("million"), [row(n) for n in range(765422, 765445)],
                            " L: 765444  77%" + keys), wait, "the line found")
    for step in ("f", "zebra", "Enter"):
        pane.send(step)
    pane.wait_text("<G>lobal or <L>ocal search?", wait)
    pane.send("g")
    pane.wait_text("- Global search unsuccessful -", wait)


def test_a_million_lines_show_their_first_page_and_their_end():
    count = 1_000_000
    path = os.path.join(scratch_folder(), "million.txt")
    with open(path, "w") as f:
        f.write("".join("Line %07d of the long text, with some words after it.\n" % n
                        for n in range(1, count + 1)))
    row = lambda n: "Line %07d of the long text, with some words after it." % n
    with Pane("%s %s" % (READER, path), env=UTF8) as pane:
        pane.wait_screen(screen(top_bar("million"), [row(n) for n in range(1, 24)],
                                " L:     23   0% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, "
                                "<P>rint,<T>o file,<Q>uit"), what="the first page")
        search(pane, 10.0)
        pane.send("End")
        # End shows the last line on the last text row, as for a classic document.
        pane.wait_screen(screen(top_bar("million"), [row(n) for n in range(count - 22, count + 1)],
                                " L:1000000 100% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, "
                                "<P>rint,<T>o file,<Q>uit"), what="the end")
        pane.tmux("resize-window", "-t", "e2e", "-x", "100", "-y", "30")
        pane.width, pane.height = 100, 30
        pane.wait_screen(screen(top_bar("million", 100),
                                [row(n) for n in range(count - 22, count + 1)],
                                " L:1000000 100% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, "
                                "<P>rint, <T>o file, <Q>uit", height=30),
                         what="the end at 100 x 30")
    # Packed, the line count is known at once.
    keys = ", PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint,<T>o file,<Q>uit"
    for what, command, wait in readers(path)[1:]:
        with Pane(command, env=UTF8) as pane:
            pane.wait_screen(screen(top_bar("million"), [row(n) for n in range(1, 24)],
                                    " L:     23   0% ↑/↓" + keys), wait,
                             "the first page in the " + what)
            search(pane, wait)
            pane.send("End")
            pane.wait_screen(screen(top_bar("million"),
                                    [row(n) for n in range(count - 22, count + 1)],
                                    " L:1000000 100% ↑/↓" + keys), wait, "the end in the " + what)


def book():
    """A Markdown book in Russian: 40 chapters of three sections, each second section with a
    point whose heading is too long for the menu; 300 entries in three levels."""
    parts = []
    for a in range(1, 41):
        parts.append("# Глава %d: часть книги\n\nТекст главы %d.\n" % (a, a))
        for b in range(1, 4):
            parts.append("## Раздел %d.%d\n\nТекст раздела %d.%d, довольно длинный, чтобы "
                         "занять строку или две на экране читателя.\n" % (a, b, a, b))
            if b == 2:
                parts.append("### Пункт %d.%d.1 с очень длинным названием, которое не "
                             "помещается в меню целиком никак\n\nТекст пункта.\n" % (a, b))
    return "\n".join(parts)


# The levelled menu of the book: the first entries, the last after End, the entries about the
# one that typed letters pick (the selection is in the highlight colour), and its page.
MENU_FIRST = [
    '┌──────────────────────────────────────────────────────────────────────────────┐',
    '│                                                                              │',
    '│                                                                              │',
    '│                                                                              │',
    '│ Глава 1: часть книги                                                         │',
    '│   Раздел 1.1                                                                 │',
    '│   Раздел 1.2                                                                 │',
    '│     Пункт 1.2.1 с очень длинным названием, которое не помещается в меню цел… │',
    '│   Раздел 1.3                                                                 │',
    '│ Глава 2: часть книги                                                         │',
    '│   Раздел 2.1                                                                 │',
    '│   Раздел 2.2                                                                 │',
    '│     Пункт 2.2.1 с очень длинным названием, которое не помещается в меню цел… │',
    '│   Раздел 2.3                                                                 │',
    '│ Глава 3: часть книги                                                         │',
    '│   Раздел 3.1                                                                 │',
    '│   Раздел 3.2                                                                 │',
    '│     Пункт 3.2.1 с очень длинным названием, которое не помещается в меню цел… │',
    '│   Раздел 3.3                                                                 │',
    '│ Глава 4: часть книги                                                         │',
    '│   Раздел 4.1                                                                 │',
    '│   Раздел 4.2                                                                ▼│',
    '│                                                                              │',
    '│                Use arrow keys or type letters:                               │',
    '└──────────────────────────────────────────────────────────────────────────────┘',
]

MENU_END = [
    '┌──────────────────────────────────────────────────────────────────────────────┐',
    '│                                                                              │',
    '│                                                                              │',
    '│                                                                              │',
    '│   Раздел 37.2                                                               ▲│',
    '│     Пункт 37.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 37.3                                                                │',
    '│ Глава 38: часть книги                                                        │',
    '│   Раздел 38.1                                                                │',
    '│   Раздел 38.2                                                                │',
    '│     Пункт 38.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 38.3                                                                │',
    '│ Глава 39: часть книги                                                        │',
    '│   Раздел 39.1                                                                │',
    '│   Раздел 39.2                                                                │',
    '│     Пункт 39.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 39.3                                                                │',
    '│ Глава 40: часть книги                                                        │',
    '│   Раздел 40.1                                                                │',
    '│   Раздел 40.2                                                                │',
    '│     Пункт 40.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 40.3                                                                │',
    '│                                                                              │',
    '│                Use arrow keys or type letters:                               │',
    '└──────────────────────────────────────────────────────────────────────────────┘',
]

MENU_TYPED = [
    '┌──────────────────────────────────────────────────────────────────────────────┐',
    '│                                                                              │',
    '│                                                                              │',
    '│                                                                              │',
    '│     Пункт 13.2.1 с очень длинным названием, которое не помещается в меню це…▲│',
    '│   Раздел 13.3                                                                │',
    '│ Глава 14: часть книги                                                        │',
    '│   Раздел 14.1                                                                │',
    '│   Раздел 14.2                                                                │',
    '│     Пункт 14.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 14.3                                                                │',
    '│ Глава 15: часть книги                                                        │',
    '│   Раздел 15.1                                                                │',
    '│   Раздел 15.2                                                                │',
    '│     Пункт 15.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 15.3                                                                │',
    '│ Глава 16: часть книги                                                        │',
    '│   Раздел 16.1                                                                │',
    '│   Раздел 16.2                                                                │',
    '│     Пункт 16.2.1 с очень длинным названием, которое не помещается в меню це… │',
    '│   Раздел 16.3                                                                │',
    '│ Глава 17: часть книги                                                       ▼│',
    '│                                                                              │',
    '│                Use arrow keys or type letters: Глава 17                      │',
    '└──────────────────────────────────────────────────────────────────────────────┘',
]

CHAPTER_17 = [
    'Глава 1: часть книги           §-Глава 17: часть книги           <I>nfo, <M>enu',
    '  Глава 17: часть книги',
    '  ═════════════════════',
    '',
    '  Текст главы 17.',
    '',
    '  Раздел 17.1',
    '  ───────────',
    '',
    '  Текст раздела 17.1, довольно длинный, чтобы занять строку или две на экране',
    '  читателя.',
    '',
    '  Раздел 17.2',
    '  ───────────',
    '',
    '  Текст раздела 17.2, довольно длинный, чтобы занять строку или две на экране',
    '  читателя.',
    '',
    '  Пункт 17.2.1 с очень длинным названием, которое не помещается в меню целиком',
    '  никак',
    '',
    '  Текст пункта.',
    '',
    '  Раздел 17.3',
    ' L:  471  42% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit',
]


def test_the_levelled_menu_of_a_large_markdown_document_scrolls():
    path = text_file("book.md", book())
    for what, command, wait in readers(path):
        with Pane(command, env=UTF8) as pane:
            pane.wait_screen(MENU_FIRST, wait, "the menu's first entries in the " + what)
            pane.send("End")
            pane.wait_screen(MENU_END, wait, "the menu's last entries in the " + what)
            pane.type("Глава 17")
            pane.wait_screen(MENU_TYPED, wait, "the entry typed in the " + what)
            pane.send("Enter")
            pane.wait_screen(CHAPTER_17, wait, "the chapter's page in the " + what)


def random_words(rng, count):
    letters = "abcdefghijklmnopqrstuvwxyz0123456789"
    return " ".join("".join(rng.choice(letters) for _ in range(rng.randint(3, 9)))
                    for _ in range(count))


def test_a_text_the_classic_body_cannot_hold_shows_as_its_packed_reader_does():
    """tome FILE shows a text at once, its phrases unchosen; when the full choice then finds
    the classic body too small, the page turns to the one tome-pack's wide reader shows (the
    contents menu too, open at the start)."""
    rng = random.Random(7)
    plain = "".join(random_words(rng, 9) + "\n" for _ in range(1800))
    markdown = "".join("# Part %d\n\n%s\n\n" % (k, random_words(rng, 300))
                       for k in range(1, 41))
    for name, text, keys in (("noise.txt", plain, ["End"]),
                             ("noise.md", markdown, ["End", "Enter"])):
        path = text_file(name, text)
        packed = os.path.splitext(path)[0]
        out = subprocess.run([TOOL, path, "-o", packed], capture_output=True, text=True,
                             check=True)
        assert "wide image (too large for the classic body)" in out.stdout, out.stdout
        wanted = []
        with Pane(packed, env=UTF8) as pane:
            pane.wait_for(lambda s: s[0].strip() != "", what="the first frame")
            pane.settled_cells()
            wanted.append(pane.text())
            for key in keys:
                pane.send(key)
                pane.wait_for(lambda s, b=wanted[-1]: s != b, what=key)
                pane.settled_cells()
                wanted.append(pane.text())
        with Pane("%s %s" % (READER, path), env=UTF8) as pane:
            pane.wait_screen(wanted[0], 10.0, "the packed reader's first screen for " + name)
            for key, want in zip(keys, wanted[1:]):
                pane.send(key)
                pane.wait_screen(want, 10.0, "the packed reader's screen after %s for %s" %
                                 (key, name))


if __name__ == "__main__":
    Suite("wide").run([
        test_russian_and_greek_text,
        test_wide_characters_never_show_half_at_either_edge,
        test_a_million_lines_show_their_first_page_and_their_end,
        test_the_levelled_menu_of_a_large_markdown_document_scrolls,
        test_a_text_the_classic_body_cannot_hold_shows_as_its_packed_reader_does,
    ])

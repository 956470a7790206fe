"""A Markdown README packed with tome-pack and read in a real terminal; tome README.md and
tome --follow README.md show the same screens, cell by cell, without packing a file."""

import os
import subprocess

from tmux_harness import Pane, Suite, reader_path, same_screens, scratch_folder, settled_screens

READER = reader_path()

README = """\
# Widget Tool

A tool for widgets. It reads **any** input and writes *every* output, see
[the site](https://widget.example.org).

## Install

- Download it
- Run `make`
  1. then `make install`

## Options

| Option | Default | Meaning |
|:-------|:-------:|--------:|
| `-v` | off | verbose |
| `-o FILE` | stdout | output |

## Example

```sh
widget -v input.txt
```
"""


def pack_readme(text, folder=None):
    """Writes text as README.md into folder (a new one by default) and packs it; gives the
    source and the packed reader."""
    folder = folder or scratch_folder()
    source = os.path.join(folder, "README.md")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    output = os.path.join(folder, "readme")
    tool = os.path.join(os.path.dirname(READER), "tome-pack")
    done = subprocess.run([tool, source, "--reader", READER, "-o", output], check=True,
                          capture_output=True, text=True)
    assert done.stderr == "" and done.stdout.startswith(output + ":"), done
    return source, output


def packed_readme():
    return pack_readme(README)[1]


def open_section(pane, typed):
    pane.wait_text("Use arrow keys or type letters:")
    pane.type(typed)
    pane.keys("Enter")
    return pane.wait_for(lambda s: s[24].startswith(" L:"), what="the bottom bar")


def test_contents_menu_lists_the_headings():
    with Pane(packed_readme()) as pane:
        screen = pane.wait_text("Use arrow keys or type letters:")
        menu = "\n".join(screen)
        for label in ("Widget Tool", "Install", "Options", "Example"):
            assert label in menu, menu
        assert menu.index("Widget Tool") < menu.index("Install") < menu.index("Options")


def test_first_page_title_heading_paragraph_and_list():
    with Pane(packed_readme()) as pane:
        screen = open_section(pane, "w")
        assert screen[0].startswith("Widget Tool"), screen[0]
        rows = [row.rstrip() for row in screen[1:15]]
        assert rows == [
            "  Widget Tool",
            "  " + "\u2550" * 11,
            "",
            "  A tool for widgets. It reads any input and writes every output, see the site",
            "  <https://widget.example.org>.",
            "",
            "  Install",
            "  " + "\u2500" * 7,
            "",
            "  \u2219 Download it",
            "  \u2219 Run make",
            "    1. then make install",
            "",
            "  Options",
        ], "\n".join(rows)


def test_table_cell_by_cell():
    with Pane(packed_readme()) as pane:
        screen = open_section(pane, "op")
        assert "Options" in screen[0], screen[0]
        table = [
            "\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252c"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252c"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510",
            "\u2502 Option  \u2502 Default \u2502 Meaning \u2502",
            "\u251c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253c"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253c"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2524",
            "\u2502 -v      \u2502   off   \u2502 verbose \u2502",
            "\u2502 -o FILE \u2502 stdout  \u2502  output \u2502",
            "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2534"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2534"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518",
        ]
        assert screen[1].rstrip() == "  Options", screen[1]
        for k, want in enumerate(table):
            row = screen[4 + k]
            for column, char in enumerate("  " + want):
                assert row[column] == char, (k, column, row)
            assert row[2 + len(want):].strip() == "", row
        cells = pane.cells()
        header, plain, code = cells[5][4], cells[7][16], cells[7][4]  # "O", "o" of off, "-"
        assert (header[0], plain[0], code[0]) == ("O", "o", "-")
        assert header[1:3] != plain[1:3], (header, plain)  # bold: the style colour
        assert code[1:3] == header[1:3], (code, header)    # code: underlined, the same colour
        # The code block of the next section: indented by 4 inside the margin.
        assert screen[14].rstrip() == "      widget -v input.txt", screen[14]


# Each step: the keys to send and a text the screen then shows. The contents menu, the first
# page, the menu again and the section that holds the table.
STEPS = [
    ("", "Use arrow keys or type letters:"),
    ("Enter", "A tool for widgets."),
    ("m", "Use arrow keys or type letters:"),
    ("op", "Use arrow keys or type letters:"),
    ("Enter", "\u2502 -o FILE \u2502 stdout  \u2502  output \u2502"),
]


def test_tome_readme_shows_the_packed_readers_screens():
    source, packed = pack_readme(README)
    reference = settled_screens(packed, STEPS)
    folder = os.path.dirname(source)
    for command, cwd in (("%s README.md" % READER, folder), ("%s %s" % (READER, source), None)):
        same_screens(command, reference, STEPS, cwd)
    # No reader was written beside the source.
    assert sorted(os.listdir(folder)) == ["README.md", "readme"], os.listdir(folder)


def saved(path, text):
    """Saves as editors do: a new file renamed over the old one."""
    temporary = path + ".swp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.rename(temporary, path)


def test_follow_shows_each_markdown_save():
    folder = scratch_folder()
    source = os.path.join(folder, "README.md")
    with open(source, "w", encoding="utf-8") as f:
        f.write(README)
    second = README.replace("A tool for widgets.", "A tool for gadgets and widgets.").replace(
        "| `-o FILE` | stdout | output |", "| `-o FILE` | stdout | output |\n| `-q` | on | quiet |")
    third = second.replace("## Example", "## Usage")
    # What tome-pack makes of each version, on its first page.
    references = []
    for text in (second, third):
        _, packed = pack_readme(text)
        with Pane(packed) as pane:
            pane.wait_text("Use arrow keys or type letters:")
            pane.keys("Enter")
            pane.wait_text("A tool for gadgets")
            references.append(pane.settled_cells())
            pane.type("q")
            assert pane.exit_status() == 0
    with Pane("%s --follow README.md" % READER, cwd=folder) as pane:
        pane.wait_text("Use arrow keys or type letters:")
        pane.keys("Enter")
        pane.wait_text("A tool for widgets.")
        saved(source, second)
        pane.wait_same_cells(references[0], "the first save")
        # A control character no document can hold: the error on the bottom row, the text
        # stays. (A character code page 437 lacks makes the document wide instead.)
        with open(source, "w", encoding="utf-8") as f:
            f.write(second.replace("for gadgets", "for \u0085 gadgets"))
        message = ("README.md:3: column 12: U+0085 is a control character, which no document "
                   "can hol")
        pane.wait_for(lambda s: s[24] == message, what="the error on the bottom row")
        assert pane.cells()[1:24] == references[0][1:24], "the last good text stays"
        saved(source, third)
        pane.wait_same_cells(references[1], "the save after the error")
        pane.type("q")
        assert pane.exit_status() == 0


if __name__ == "__main__":
    Suite("markdown_e2e").run([
        test_contents_menu_lists_the_headings,
        test_first_page_title_heading_paragraph_and_list,
        test_table_cell_by_cell,
        test_tome_readme_shows_the_packed_readers_screens,
        test_follow_shows_each_markdown_save,
    ])

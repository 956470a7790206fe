"""A Markdown README packed with tome-pack and read in a real terminal."""

import os
import subprocess

from tmux_harness import Pane, Suite, reader_path, scratch_folder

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


def packed_readme():
    folder = scratch_folder()
    source = os.path.join(folder, "README.md")
    with open(source, "w", encoding="utf-8") as f:
        f.write(README)
    output = os.path.join(folder, "readme")
    tool = os.path.join(os.path.dirname(READER), "tome-pack")
    done = subprocess.run([tool, source, "--reader", READER, "-o", output], check=True,
                          capture_output=True, text=True)
    assert done.stderr == "" and done.stdout.startswith(output + ":"), done
    return output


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


if __name__ == "__main__":
    Suite("markdown_e2e").run([
        test_contents_menu_lists_the_headings,
        test_first_page_title_heading_paragraph_and_list,
        test_table_cell_by_cell,
    ])

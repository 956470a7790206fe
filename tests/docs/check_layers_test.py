#!/usr/bin/env python3
"""The layer check finds what it is for: climbing includes (from sub-folders too), system
headers outside platform, a layer graph out of order, and a layer table out of step with
src/layers.txt. Each case builds a small source tree or page and names the fault expected."""
import pathlib
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import check_layers  # noqa: E402  (the script, loaded as a module)

LAYERS = """\
# layer  folder        kind     links
support  src/support   library
screen   src/screen    library  support
platform src/platform  library  screen
headless src/headless  tests    screen
pack     tools/pack    program  support
"""


def tree_faults(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as work:
        root = pathlib.Path(work)
        (root / "src").mkdir()
        (root / "src/layers.txt").write_text(layers)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        return list(check_layers.faults(root))


class IncludeCheck(unittest.TestCase):
    CASES = [
        # (what, file, its text, a word of the fault expected or None)
        ("same layer", "src/screen/a.h", '#include "screen/b.h"\n', None),
        ("a layer below", "src/platform/a.cpp", '#include "support/b.h"\n', None),
        ("a layer above", "src/screen/a.h", '#include "platform/b.h"\n', "above"),
        ("above, from a sub-folder", "src/screen/x/a.h", '#include "platform/t/b.h"\n', "above"),
        ("beside, not below", "src/headless/a.h", '#include "platform/b.h"\n', "above"),
        ("a relative path", "src/screen/a.h", '#include "../support/b.h"\n', "relative"),
        ("POSIX in a platform sub-folder", "src/platform/terminal/a.cpp",
         "#include <termios.h>\n", None),
        ("POSIX in the test doubles", "src/headless/a.cpp", "#include <unistd.h>\n", "system"),
        ("the terminal in tome-pack", "tools/pack/a.cpp", "#include <term.h>\n", "only"),
        ("POSIX in tome-pack", "tools/pack/a.cpp", "#include <fcntl.h>\n", None),
        ("the standard library", "src/support/a.h", "#include <vector>\n", None),
    ]

    def test_cases(self):
        for what, path, text, expected in self.CASES:
            with self.subTest(what):
                found = tree_faults({path: text})
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])

    def test_a_layer_links_only_lines_above_it(self):
        found = tree_faults({}, LAYERS.replace("screen   src/screen    library  support",
                                               "screen   src/screen    library  platform"))
        self.assertTrue(any("not on a line above" in fault for fault in found), found)


TABLE = """\
| layer | library | links directly | owns |
|---|---|---|---|
| support | `tome_support` | nothing | basics |
| screen | `tome_screen` | support | cells |
| platform | `tome_platform` | screen | Linux |
| headless | `tome_headless` | screen | doubles |
| pack | `tome_pack_lib` | support | tome-pack |
"""


class TableCheck(unittest.TestCase):
    def faults(self, table):
        with tempfile.TemporaryDirectory() as work:
            (pathlib.Path(work) / "src").mkdir()
            (pathlib.Path(work) / "src/layers.txt").write_text(LAYERS)
            layers = check_layers.read_layers(pathlib.Path(work))
        return list(check_layers.table_faults(layers, "Before.\n\n" + table + "\nAfter.\n"))

    def test_cases(self):
        cases = [
            ("in step", TABLE, None),
            ("a layer missing", TABLE.replace("| headless | `tome_headless` | screen | doubles |\n", ""),
             "headless"),
            ("a layer twice", TABLE + "| screen | `tome_screen` | support | cells |\n", "2 times"),
            ("a layer the file lacks", TABLE + "| extra | `tome_extra` | nothing | - |\n", "extra"),
            ("other links", TABLE.replace("| screen | Linux", "| support | Linux"), "platform"),
            ("links where there are none", TABLE.replace("| nothing |", "| screen |"), "support"),
            ("another library", TABLE.replace("`tome_screen`", "`tome_cells`"), "tome_cells"),
            ("no table", "No table here.\n", "no table"),
        ]
        for what, table, expected in cases:
            with self.subTest(what):
                found = self.faults(table)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(found and all(expected in fault for fault in found), found)


if __name__ == "__main__":
    sys.exit(unittest.main())

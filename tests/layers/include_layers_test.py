"""The check of the layers finds what it is there to find, in a small tree of its own."""

import tempfile
import unittest
from pathlib import Path

import include_layers

# A tree in the shape of src/: the files each case adds are checked along with these.
BASE = {
    "model/viewer_state.h": "",
    "process/signals.h": "",
    "document/line_reader.h": '#include "model/viewer_state.h"\n#include "process/signals.h"\n',
    "screen/console_device.h": '#include "process/signals.h"\n',
    "screen/text_screen.h": '#include "screen/console_device.h"\n#include "model/viewer_state.h"\n',
    "terminal/terminal_device.h": '#include "screen/console_device.h"\n',
    "viewer/run_viewer.cpp": '#include "document/line_reader.h"\n#include "screen/text_screen.h"\n',
    "main.cpp": '#include "viewer/run_viewer.cpp"\n#include "terminal/terminal_device.h"\n',
}


def check(extra):
    """The problems found in BASE with `extra` files added, as "file:line" strings."""
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder) / "src"
        for name, text in {**BASE, **extra}.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        return [f"{name}:{line}" for name, line, _ in include_layers.problems(src)]


class IncludeLayersTest(unittest.TestCase):
    def test_allowed_trees_pass(self):
        self.assertEqual(check({}), [])
        self.assertEqual(
            check({
                "screen/text_screen_test.cpp": '#include "test_support.h"\n',
                "document/line_reader.cpp": '#include "line_reader.h"\n  #  include "document/line_reader.h"\n',
                "viewer/note.h": '// #include "terminal/terminal_device.h" in a comment\n',
            }),
            [],
        )

    def test_edges_against_the_table_are_named_by_file_and_line(self):
        cases = [
            # an edge upwards, the kind that made the circle
            ({"model/page_window.h": '\n#include "document/line_reader.h"\n'}, ["src/model/page_window.h:2"]),
            ({"document/page.cpp": '#include "model/viewer_state.h"\n#include "viewer/run_viewer.cpp"\n'},
             ["src/document/page.cpp:2"]),
            # sideways, between the two layers under the key loop
            ({"screen/view.cpp": '#include "document/line_reader.h"\n'}, ["src/screen/view.cpp:1"]),
            # the terminal sees only the console's interface of the screens
            ({"terminal/device.cpp": '#include "screen/console_device.h"\n#include "screen/text_screen.h"\n'},
             ["src/terminal/device.cpp:2"]),
            # the bottom includes nothing of ours
            ({"process/signals.cpp": '#include "process/signals.h"\n#include "screen/console_device.h"\n'},
             ["src/process/signals.cpp:2"]),
            # the test support is for tests only
            ({"screen/box.cpp": '#include "test_support.h"\n'}, ["src/screen/box.cpp:1"]),
            # a header that is not there, by its folder or without one
            ({"viewer/keys.cpp": '#include "viewer/missing.h"\n#include "missing.h"\n'},
             ["src/viewer/keys.cpp:1", "src/viewer/keys.cpp:2"]),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                self.assertEqual(check(extra), expected)

    def test_a_folder_without_a_row_is_named(self):
        found = check({"errors/viewer_error.h": "", "screen/box.cpp": '#include "errors/viewer_error.h"\n'})
        self.assertEqual(found, ["src/errors/viewer_error.h:0", "src/screen/box.cpp:1"])


if __name__ == "__main__":
    unittest.main()

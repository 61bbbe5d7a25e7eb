#!/usr/bin/env python3
"""The layer check against small trees: each wrong-way include alone stops it,
the right forms all pass, and so does the repository itself."""
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "scripts", "check_layers.py")

LAYERS = """\
base: base
core: model pdf
kit: design
editor: editor
shell: shell
"""

# Files every tree has, so the quoted forms resolve as the compiler would.
BASE_TREE = {
    "app/base/clock.h": "#pragma once\n",
    "app/model/doc.h": "#pragma once\n",
    "app/editor/undo_journal.h": '#pragma once\n#include "app/model/doc.h"\n',
    "app/pdf/mupdf_guard.h": "#pragma once\n#include <mupdf/fitz.h>\n",
    "app/pdf/pdf_types.h": "#pragma once\n#include <QRectF>\n",
    "app/shell/app_main.h": '#pragma once\n#include "common/engine_api.h"\n',
    "common/engine_api.h": "#pragma once\n",
    "common/method_channel.h": '#pragma once\n#include "common/engine_api.h"\n',
    "host/host_window.h": '#pragma once\n#include "common/method_channel.h"\n',
    "tests/support/test_support.h": "#pragma once\n",
}

# (where, the include line): each must fail the check on its own.
WRONG = [
    ("app/model/a.h", '#include "app/editor/undo_journal.h"'),
    ("app/model/a.h", '#include "../editor/undo_journal.h"'),
    ("app/model/a.h", '#include "./../editor/undo_journal.h"'),
    ("app/model/a.h", '#include "app/model/../editor/undo_journal.h"'),
    ("app/model/a.h", "#include <app/editor/undo_journal.h>"),
    ("app/model/a.hpp", '#include "app/editor/undo_journal.h"'),
    ("app/model/a.cc", '#include "app/editor/undo_journal.h"'),
    ("app/model/a.h", "  #  include <app/editor/undo_journal.h>"),
    ("tests/model/a_test.cpp", '#include "app/editor/undo_journal.h"'),
    ("app/model/a.h", '#include "app/nowhere/x.h"'),
    ("app/nowhere/a.h", '#include "app/base/clock.h"'),
    ("app/model/a.h", '#include "../../../outside.h"'),
    # MuPDF outside app/pdf/, directly or through a header of app/pdf/.
    ("app/model/a.h", "#include <mupdf/fitz.h>"),
    ("app/model/a.h", '#include "mupdf/pdf.h"'),
    ("app/model/a.cpp", "#include </usr/include/mupdf/fitz.h>"),
    ("app/editor/a.cpp", "#include <mupdf/fitz.h>"),
    ("app/model/a.h", '#include "app/pdf/mupdf_guard.h"'),
    ("app/model/a.h", '#include "../pdf/mupdf_guard.h"'),
    ("tests/model/a_test.cpp", '#include "app/pdf/mupdf_guard.h"'),
    ("bench/a_bench.cpp", "#include <mupdf/fitz.h>"),
    ("fuzz/a_fuzz.cpp", '#include "app/pdf/mupdf_guard.h"'),
    # Widgets below the design kit and in the shared channel code.
    ("app/model/a.h", "#include <QWidget>"),
    ("app/model/a.h", '#include "QWidget"'),
    ("app/model/a.h", "#include <QtWidgets/QLabel>"),
    ("tests/model/a_test.cpp", "#include <QApplication>"),
    ("common/a.h", "#include <QWidget>"),
    # common/ includes only itself.
    ("common/a.h", '#include "app/base/clock.h"'),
    ("common/a.h", '#include "../app/base/clock.h"'),
    ("common/a.cpp", "#include <host/host_window.h>"),
    ("common/a.hpp", '#include "host/host_window.h"'),
    ("tests/common/a_test.cpp", '#include "app/shell/app_main.h"'),
    # host/ reaches the module only through common/.
    ("host/a.h", '#include "app/shell/app_main.h"'),
    ("host/a.cpp", "#include <app/base/clock.h>"),
    ("host/sub/a.cpp", '#include "../../app/base/clock.h"'),
    ("tests/host/a_test.cpp", '#include "app/base/clock.h"'),
    # The module neither includes the host nor test code.
    ("app/shell/a.cpp", '#include "host/host_window.h"'),
    ("app/base/a.cpp", '#include "../../host/host_window.h"'),
    ("app/base/a.cpp", '#include "tests/support/test_support.h"'),
    ("host/a.cpp", '#include "tests/support/test_support.h"'),
]

# All at once in one tree: none may fail.
RIGHT = {
    "app/model/b.h": '#include "doc.h"\n#include "app/base/clock.h"\n#include <QPointF>\n#include <vector>\n',
    "app/model/c.hpp": '#include "../base/clock.h"\n#include <app/model/doc.h>\n',
    "app/pdf/a.cpp": '#include <mupdf/fitz.h>\n#include "app/pdf/mupdf_guard.h"\n#include "mupdf_guard.h"\n',
    "app/pdf/b.h": '#include "app/model/doc.h"\n',
    "app/model/d.h": '#include "app/pdf/pdf_types.h"\n',
    "app/editor/a.cpp": '#include "../model/doc.h"\n#include "app/pdf/pdf_types.h"\n#include <QWidget>\n',
    "app/shell/a.cpp": '#include "app/shell/app_main.h"\n#include "common/method_channel.h"\n',
    "app/base/a.cpp": '#include "common/engine_api.h"\n#include <QString>\n',
    "tests/pdf/a_test.cpp": '#include "app/pdf/mupdf_guard.h"\n#include "tests/support/test_support.h"\n',
    "tests/editor/a_test.cpp": '#include "app/editor/undo_journal.h"\n#include <QApplication>\n',
    "tests/e2e/a_test.cpp": '#include "app/shell/app_main.h"\n#include "host/host_window.h"\n',
    "tests/host/a_test.cpp": '#include "host/host_window.h"\n#include "common/method_channel.h"\n',
    "tests/common/a_test.cpp": '#include "common/method_channel.h"\n',
    "common/a.cpp": '#include "common/method_channel.h"\n#include "engine_api.h"\n#include <QString>\n',
    "host/a.cpp": '#include "host/host_window.h"\n#include "common/engine_api.h"\n#include <QWidget>\n'
    "#include <xcb/xcb.h>\n",
    "host/sub/b.cpp": '#include "../host_window.h"\n',
    "bench/a_bench.cpp": '#include "app/editor/undo_journal.h"\n#include "tests/support/test_support.h"\n',
    "fuzz/a_fuzz.cpp": '#include "app/pdf/pdf_types.h"\n#include "host/host_window.h"\n',
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {"cmake/layers.txt": LAYERS, **BASE_TREE, **files}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    def test_base_tree_passes(self):
        code, err = run_check({})
        self.assertEqual(code, 0, err)

    def test_each_wrong_way_include_fails(self):
        for where, line in WRONG:
            with self.subTest(where=where, line=line):
                code, err = run_check({where: line + "\n"})
                self.assertEqual(code, 1, err)
                self.assertIn(where + ":", err)

    def test_right_forms_pass(self):
        code, err = run_check(RIGHT)
        self.assertEqual(code, 0, err)

    def test_repository_passes(self):
        done = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main()

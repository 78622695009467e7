#!/usr/bin/env python3
"""The layer check on small trees of its own: a sound tree passes, and each
kind of fault fails with a sentence that names it."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as stream:
        stream.write(text)


def library(root, name, uses, includes=(), links=""):
    uses_text = f"\n  USES {' '.join(uses)}" if uses else ""
    write(root, f"{name}/CMakeLists.txt",
          f"# {name}\norlantic_library({name}{uses_text}\n  SOURCES {name}.cpp {name}.h\n)\n{links}")
    write(root, f"{name}/{name}.h", "#pragma once\n")
    write(root, f"{name}/{name}.cpp",
          f'#include "{name}/{name}.h"\n' + "".join(f'#include "{header}"\n' for header in includes) +
          '\n#include <QString>\n#include "Version.h"\n')


def sound_tree(root):
    library(root, "Core", [])
    library(root, "Platform", ["Core"], ["Core/Core.h"])
    library(root, "Diagnostics", ["Core", "Platform"], ["Platform/Platform.h"])
    library(root, "Records", ["Core"], ["Core/Core.h"], "target_link_libraries(orlantic_records PRIVATE fmt::fmt)\n")
    library(root, "Inspection", ["Core", "Records", "Calculators"], ["Records/Records.h", "Calculators/Calculators.h"])
    library(root, "Calculators", ["Core"], ["Core/Core.h"])
    library(root, "Ui", ["Core", "Inspection"], ["Inspection/Inspection.h"])
    library(root, "App", ["Ui", "Inspection"], ["Ui/Ui.h", "Inspection/Inspection.h"],
            "target_link_libraries(orlantic_app PRIVATE orlantic_inspection_extra orlantic_version)\n")


def add_line(root, path, line):
    with open(os.path.join(root, path), "a", encoding="utf-8") as stream:
        stream.write(line)


class LayerCheck(unittest.TestCase):
    def run_case(self, change):
        with tempfile.TemporaryDirectory() as root:
            sound_tree(root)
            change(root)
            problems, _, _ = check_layers.check(root)
            return problems

    def test_a_sound_tree_passes(self):
        self.assertEqual(self.run_case(lambda root: None), [])

    def test_each_fault_is_named(self):
        cases = [
            ("an include of an undeclared library",
             lambda root: add_line(root, "Records/Records.cpp", '#include "Inspection/Inspection.h"\n'),
             'Records/Records.cpp:6: includes "Inspection/Inspection.h", but Records does not declare Inspection'),
            ("an undeclared include in a nested header, angle brackets and blanks",
             lambda root: write(root, "Calculators/detail/Table.h", '  #  include <Records/Records.h>\n'),
             "Calculators/detail/Table.h:1: includes <Records/Records.h>, but Calculators does not declare Records"),
            ("a link outside the declaration",
             lambda root: add_line(root, "Calculators/CMakeLists.txt",
                                   "target_link_libraries(orlantic_calculators PUBLIC orlantic_records)\n"),
             "links orlantic_records, but Calculators does not declare Records in USES"),
            ("a use up the layers",
             lambda root: library(root, "Records", ["Core", "Inspection"], ["Inspection/Inspection.h"]),
             "Records (layer 4) may not use Inspection (layer 5)"),
            ("a cycle beside each other",
             lambda root: library(root, "Calculators", ["Core", "Inspection"], ["Inspection/Inspection.h"]),
             "cycle: Inspection -> Calculators -> Inspection"),
            ("a folder outside the layer table",
             lambda root: library(root, "Gadgets", ["Core"]),
             "src/Gadgets: not a library of the layer table"),
            ("a folder without its declaration",
             lambda root: write(root, "Calculators/CMakeLists.txt", "add_library(orlantic_calculators STATIC x.cpp)\n"),
             "needs exactly one orlantic_library(Calculators USES ...) declaration, found 0"),
            ("a declaration under another name",
             lambda root: write(root, "Calculators/CMakeLists.txt", "orlantic_library(Calculator USES Core)\n"),
             "orlantic_library must name its folder, Calculators"),
            ("screens below the user interface",
             lambda root: library(root, "Screens", ["Core", "App"], ["App/App.h"]),
             "Screens (layer 8) may not use App (layer 9)"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                problems = self.run_case(change)
                self.assertTrue(any(expected in problem for problem in problems), problems)

    def test_screens_fit_between_the_user_interface_and_the_application(self):
        def add_screens(root):
            library(root, "Screens", ["Core", "Ui"], ["Ui/Ui.h"])
            library(root, "App", ["Ui", "Inspection", "Screens"], ["Screens/Screens.h"])
        self.assertEqual(self.run_case(add_screens), [])

    def test_a_commented_use_declares_nothing(self):
        def comment_out(root):
            write(root, "Ui/CMakeLists.txt", "orlantic_library(Ui\n  USES Core # Inspection\n  SOURCES Ui.cpp\n)\n")
        problems = self.run_case(comment_out)
        self.assertTrue(any("Ui does not declare Inspection" in problem for problem in problems), problems)


if __name__ == "__main__":
    unittest.main()

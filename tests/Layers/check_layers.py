#!/usr/bin/env python3
"""Checks the libraries of src against the layers they belong to.

Each folder src/<Library> is one library. Its CMakeLists.txt declares, once,
the libraries it may use:

    orlantic_library(<Library> USES <Library> ... SOURCES ...)

and links no other folder's library outside that declaration. This script
fails when
  - a source file of a library includes "<Other>/..." of a library it does
    not declare,
  - a CMakeLists.txt links another folder's library it does not declare,
  - a declared use goes up the layers, or across a layer whose libraries may
    not use each other,
  - the declared uses form a cycle,
  - a folder of src is no library of the layer table, or declares no uses.

Usage: check_layers.py <src folder>
"""

import os
import re
import sys

# Bottom to top. Libraries of one layer may use each other only where the
# layer says so (and only where declared); any library may use any library of
# a lower layer where declared.
LAYERS = [
    (["Core"], False),
    (["Platform", "Diagnostics"], True),
    (["Configuration"], False),
    (["Records"], False),
    (["Inspection", "Calculators", "Devices", "Documentation", "Reports", "Timesheets", "Sync", "Weather"], True),
    (["Ui"], False),
    (["FeatureUi"], False),
    (["Screens"], False),
    (["App"], False),
]

# Uses allowed against the layer order, with the reason. Keep it empty: an
# entry here is a debt to pay, not a way around the rules.
EXCEPTIONS = {
    # ("UserLibrary", "UsedLibrary"): "why it cannot go yet",
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"]([A-Za-z0-9_]+)/[^>"]*[>"])')
KEYWORDS = {"USES", "SOURCES"}


def layer_of(library):
    for index, (libraries, _) in enumerate(LAYERS):
        if library in libraries:
            return index
    return None


def side_by_side(index):
    return LAYERS[index][1]


def strip_cmake_comments(text):
    # A "#" starts a comment outside quotes and outside bracket arguments;
    # the project's CMake files use neither around a "#".
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def calls(text, command):
    """Arguments of every call of the command, as lists of words."""
    found = []
    for match in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, start, index = 1, match.end(), match.end()
        while index < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[index], 0)
            index += 1
        found.append(text[start:index - 1].split())
    return found


def declaration(folder, cmake_text):
    """The declared uses of the folder's library, or an error text."""
    declarations = calls(cmake_text, "orlantic_library")
    if len(declarations) != 1:
        return None, f"src/{folder}/CMakeLists.txt: needs exactly one orlantic_library({folder} USES ...) " \
                     f"declaration, found {len(declarations)}"
    words = declarations[0]
    if not words or words[0] != folder:
        return None, f"src/{folder}/CMakeLists.txt: orlantic_library must name its folder, {folder}"
    uses, keyword = [], None
    for word in words[1:]:
        if word in KEYWORDS:
            keyword = word
        elif keyword == "USES":
            uses.append(word)
    return uses, None


def target_folder(target, folders):
    """The src folder a target name such as orlantic_documentation_ui belongs to."""
    for folder in folders:
        stem = "orlantic_" + folder.lower()
        if target == stem or target.startswith(stem + "_"):
            return folder
    return None


def check(src):
    problems, notes = [], []
    folders = sorted(entry for entry in os.listdir(src)
                     if os.path.isdir(os.path.join(src, entry)) and not entry.startswith("."))
    uses = {}
    for folder in folders:
        if layer_of(folder) is None:
            problems.append(f"src/{folder}: not a library of the layer table; add it to LAYERS")
            continue
        cmake = os.path.join(src, folder, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            problems.append(f"src/{folder}: has no CMakeLists.txt")
            continue
        with open(cmake, encoding="utf-8") as stream:
            text = strip_cmake_comments(stream.read())
        declared, error = declaration(folder, text)
        if error:
            problems.append(error)
            continue
        for used in declared:
            if used == folder:
                problems.append(f"src/{folder}/CMakeLists.txt: a library does not use itself")
            elif layer_of(used) is None:
                problems.append(f"src/{folder}/CMakeLists.txt: uses {used}, which is no library of the layer table")
        uses[folder] = [used for used in declared if used != folder]
        # Link lines follow the declaration.
        for words in calls(text, "target_link_libraries"):
            for word in words[1:]:
                linked = target_folder(word, folders + [name for names, _ in LAYERS for name in names])
                if linked and linked != folder and linked not in declared:
                    problems.append(f"src/{folder}/CMakeLists.txt: links {word}, but {folder} does not "
                                    f"declare {linked} in USES")

    # Every include of another library's header is declared.
    for folder in uses:
        included = set()
        for root, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as stream:
                    for number, line in enumerate(stream, 1):
                        match = INCLUDE.match(line)
                        if not match or match.group(2) == folder or match.group(2) not in folders:
                            continue
                        other = match.group(2)
                        included.add(other)
                        if other not in uses[folder]:
                            shown = os.path.relpath(path, os.path.dirname(src))
                            problems.append(f"{shown}:{number}: includes {match.group(1)}, "
                                            f"but {folder} does not declare {other} in USES")
        for unused in sorted(set(uses[folder]) - included):
            notes.append(f"note: {folder} declares {unused} but includes none of its headers")

    # The declared uses follow the layers.
    for user, used_list in sorted(uses.items()):
        for used in used_list:
            if layer_of(used) is None or (user, used) in EXCEPTIONS:
                continue
            below, above = layer_of(used), layer_of(user)
            if below > above or (below == above and not side_by_side(above)):
                problems.append(f"{user} (layer {above + 1}) may not use {used} (layer {below + 1})")

    # And form no cycle.
    state = {}

    def visit(library, path):
        state[library] = "open"
        for used in uses.get(library, []):
            if (library, used) in EXCEPTIONS:
                continue
            if state.get(used) == "open":
                cycle = path[path.index(used):] + [used]
                problems.append("cycle: " + " -> ".join(cycle))
            elif used not in state:
                visit(used, path + [used])
        state[library] = "done"

    for library in sorted(uses):
        if library not in state:
            visit(library, [library])
    return problems, notes, uses


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems, notes, uses = check(os.path.abspath(argv[1]))
    for note in notes:
        print(note)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} layering problem(s).", file=sys.stderr)
        return 1
    for index, (libraries, _) in enumerate(LAYERS):
        for library in libraries:
            if library in uses:
                used = sorted(uses[library], key=lambda name: (layer_of(name), name))
                print(f"layer {index + 1}  {library}: {', '.join(used) or '-'}")
    for (user, used), reason in sorted(EXCEPTIONS.items()):
        print(f"exception: {user} uses {used}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

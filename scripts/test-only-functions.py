#!/usr/bin/env python3
"""Lists the functions declared in src/ that only tests call.

A function counts as used when its name appears, as a word, in a file of src/, bench/ or
fuzz/ that sees its header (the header itself or one it includes, directly or not), on a
line other than one of its own declarations or definitions. The names left over that a
file of tests/ seeing the header mentions are printed, one a line with the headers that
declare them, then their count. A name shared with another function of a header the file
also sees counts as used, so the list can miss a function, never name one the program calls.

Needs Universal Ctags. Run from anywhere: scripts/test-only-functions.py
"""

import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE_SUFFIXES = {".h", ".cpp"}


def tags(paths):
    command = [
        "ctags", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=+p",
        "--fields=+nKS", "--output-format=json", "-f", "-",
    ] + [str(p) for p in paths]
    out = subprocess.run(command, cwd=ROOT, check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag" and tag.get("kind") in ("prototype", "function"):
            yield tag


def files(folder):
    return sorted(p.relative_to(ROOT) for p in (ROOT / folder).rglob("*")
                  if p.suffix in SOURCE_SUFFIXES and p.is_file())


def code_lines(path):
    text = (ROOT / path).read_text(encoding="utf-8", errors="replace")
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return [re.sub(r"//.*", "", line) for line in text.splitlines()]


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def included(path):
    text = (ROOT / path).read_text(encoding="utf-8", errors="replace")
    for name in INCLUDE.findall(text):
        for candidate in (ROOT / "src" / name, ROOT / "tests" / name, (ROOT / path).parent / name):
            if candidate.is_file():
                yield str(candidate.resolve().relative_to(ROOT))
                break


closures = {}


def seen_headers(path):
    """The project headers a file sees: itself and what it includes, directly or not."""
    path = str(path)
    if path not in closures:
        seen, pending = {path}, [path]
        while pending:
            for header in included(pending.pop()):
                if header not in seen:
                    seen.add(header)
                    pending.append(header)
        closures[path] = seen
    return closures[path]


def main():
    src = files("src")
    declared = {}  # name -> set of (path, line) of its declarations and definitions
    headers = {}  # name -> header paths declaring it
    for tag in tags(src):
        name = tag["name"]
        scope = tag.get("scope", "").split("::")[-1]
        if name.startswith("~") or name.startswith("operator") or name == scope:
            continue
        declared.setdefault(name, set()).add((tag["path"], tag["line"]))
        if tag["path"].endswith(".h"):
            headers.setdefault(name, set()).add(tag["path"])

    words = {name: re.compile(r"\b" + re.escape(name) + r"\b") for name in headers}

    def mentioned(folder, skip=None):
        found = set()
        for path in files(folder):
            seen = seen_headers(path)
            visible = {name for name in words if headers[name] & seen}
            for number, line in enumerate(code_lines(path), start=1):
                for name in visible:
                    if name in found or name not in line:
                        continue
                    if skip and (str(path), number) in skip.get(name, ()):
                        continue
                    if words[name].search(line):
                        found.add(name)
        return found

    used = mentioned("src", declared) | mentioned("bench") | mentioned("fuzz")
    only_tests = sorted((set(headers) - used) & mentioned("tests"))
    for name in only_tests:
        print(f"{name}  {' '.join(sorted(headers[name]))}")
    print(f"{len(only_tests)} functions of src/ are called only by tests/")
    return 0


if __name__ == "__main__":
    sys.exit(main())

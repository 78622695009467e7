#!/usr/bin/env python3
"""Renders the sample construction drawings of assets-src/constructions into assets/constructions/.

The drawings are made in assets-src/constructions/construction_drawing.py as SVG and rendered by
rsvg-convert (Debian package librsvg2-bin) with the Liberation fonts (fonts-liberation) into
600 x 800 PNG pictures named by their code (A1.png to C9.png). The build never runs this; the
outputs are committed.

  scripts/render-construction-drawings.py          render every drawing into assets/constructions/
  scripts/render-construction-drawings.py --check  render into a scratch folder and list every
                                                   committed drawing that differs or is missing
"""

import argparse
import filecmp
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "assets-src" / "constructions"))

import construction_drawing  # noqa: E402


def render(target_folder):
    target_folder.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for code in construction_drawing.codes():
            svg = Path(scratch) / f"{code}.svg"
            svg.write_text(construction_drawing.drawing_svg(code), encoding="utf-8")
            subprocess.run(["rsvg-convert", "--format", "png", "-o", str(target_folder / f"{code}.png"), str(svg)],
                           check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    assets = ROOT / "assets" / "constructions"
    if not args.check:
        render(assets)
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        render(Path(scratch))
        names = [f"{code}.png" for code in construction_drawing.codes()]
        stale = [name for name in names
                 if not (assets / name).exists() or not filecmp.cmp(assets / name, Path(scratch) / name, shallow=False)]
    for name in stale:
        print(f"stale or missing: assets/constructions/{name}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Renders the two report forms of assets-src/reports into assets/reports/.

The forms are drawn in assets-src/reports/report_form.py as SVG and rendered by rsvg-convert
(Debian package librsvg2-bin) with the Liberation fonts (fonts-liberation) into 4200 x 2550
PNG pictures. The build never runs this; the outputs are committed.

  scripts/render-report-forms.py            render both forms into assets/reports/
  scripts/render-report-forms.py --check    render into a scratch folder and list every
                                            committed form that differs or is missing
  scripts/render-report-forms.py --svg DIR  also keep the SVG texts in DIR
"""

import argparse
import filecmp
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "assets-src" / "reports"))

import report_form  # noqa: E402

OUTPUTS = {"legacy": "report-background-legacy.png", "dvec": "report-background-dvec.png"}


def render(target_folder, svg_folder=None):
    target_folder.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for layout, name in OUTPUTS.items():
            svg = Path(scratch) / f"{layout}.svg"
            svg.write_text(report_form.form_svg(layout), encoding="utf-8")
            if svg_folder is not None:
                svg_folder.mkdir(parents=True, exist_ok=True)
                (svg_folder / f"{layout}.svg").write_text(svg.read_text(encoding="utf-8"), encoding="utf-8")
            subprocess.run(["rsvg-convert", "--format", "png", "--background-color", "white",
                            "-o", str(target_folder / name), str(svg)], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--svg", type=Path)
    args = parser.parse_args()
    assets = ROOT / "assets" / "reports"
    if not args.check:
        render(assets, args.svg)
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        render(Path(scratch), args.svg)
        stale = [name for name in OUTPUTS.values()
                 if not (assets / name).exists() or not filecmp.cmp(assets / name, Path(scratch) / name, shallow=False)]
    for name in stale:
        print(f"stale or missing: assets/reports/{name}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())

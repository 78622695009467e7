#!/usr/bin/env python3
"""Builds the program's icons from assets-src/icons and writes them under assets/.

Each row of assets-src/icons/icons.tsv names an output file, a glyph, a plate style and a
badge. The glyph (white line art on a 256 x 256 canvas) is put on the plate of its style,
struck through for "off", badged when asked, and written out: as a PNG rendered by
rsvg-convert (Debian package librsvg2-bin) for .png outputs, as the composed SVG itself for
.svg outputs. The build never runs this; the outputs are committed.

  scripts/render-icons.py                      render every icon into assets/
  scripts/render-icons.py --check              render into a scratch folder and list every
                                               committed icon that differs or is missing
  scripts/render-icons.py --contact-sheet F    also write a labelled overview picture F
                                               (needs ImageMagick's montage)
"""

import argparse
import filecmp
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "assets-src" / "icons"
ASSETS = ROOT / "assets"
SIZE = 256

# Glyph files draw in currentColor; details that must cut through the glyph down to the
# plate (a lens, the letters on a label) use this stand-in colour.
PLATE_TOKEN = "#FF00FF"

WHITE = "#FFFFFF"
GREY_GLYPH = "#68717A"
# style: (plate fill, plate edge, glyph colour)
STYLES = {
    "blue": ("#0067C0", "#004A8C", WHITE),
    "green": ("#147337", "#0C4F25", WHITE),
    "red": ("#BE0000", "#860000", WHITE),
    "slate": ("#3D4852", "#262E35", WHITE),
    "focus": ("#D9480F", "#9C3106", WHITE),
    "inactive": ("#D5D9DD", "#98A0A8", GREY_GLYPH),
    "off": ("#D5D9DD", "#98A0A8", GREY_GLYPH),
}
BADGES = ("-", "alert", "ok")


class ManifestError(Exception):
    pass


def read_manifest():
    rows = []
    seen = set()
    manifest = SOURCE / "icons.tsv"
    for number, line in enumerate(manifest.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 4:
            raise ManifestError(f"{manifest}:{number}: expected 4 TAB-separated fields")
        output, glyph, style, badge = fields
        where = f"{manifest}:{number}"
        if style not in STYLES:
            raise ManifestError(f"{where}: unknown style {style!r}")
        if badge not in BADGES:
            raise ManifestError(f"{where}: unknown badge {badge!r}")
        if not (SOURCE / "glyphs" / f"{glyph}.svg").is_file():
            raise ManifestError(f"{where}: no glyph file glyphs/{glyph}.svg")
        relative = Path(output)
        if relative.is_absolute() or ".." in relative.parts or relative.suffix not in (".png", ".svg"):
            raise ManifestError(f"{where}: output must be a relative .png or .svg path inside assets/")
        if output in seen:
            raise ManifestError(f"{where}: {output} is listed twice")
        seen.add(output)
        rows.append((relative, glyph, style, badge))
    return rows


def glyph_body(name):
    text = (SOURCE / "glyphs" / f"{name}.svg").read_text(encoding="utf-8")
    ET.fromstring(text)  # refuse a glyph file that is not well-formed
    match = re.search(r"<svg\b[^>]*>(.*)</svg>\s*$", text, re.S)
    if not match:
        raise ManifestError(f"glyphs/{name}.svg: no <svg> root element")
    return match.group(1)


def compose(glyph, style, badge):
    plate, edge, ink = STYLES[style]
    body = glyph_body(glyph).replace("currentColor", ink).replace(PLATE_TOKEN, plate)
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 256 256">',
        f'  <rect x="12" y="12" width="232" height="232" rx="44" fill="{plate}" stroke="{edge}" stroke-width="8"/>',
        "  " + body.strip(),
    ]
    if style == "off":
        # The strike keeps a plate-coloured margin so that it stays readable across the glyph.
        parts.append(
            f'  <path d="M60,60 L196,196" fill="none" stroke="{plate}" stroke-width="40" stroke-linecap="round"/>'
        )
        parts.append(
            f'  <path d="M60,60 L196,196" fill="none" stroke="{ink}" stroke-width="22" stroke-linecap="round"/>'
        )
    if badge != "-":
        parts.append(f'  <circle cx="198" cy="58" r="44" fill="{WHITE}" stroke="{edge}" stroke-width="8"/>')
        if badge == "alert":
            parts.append(
                f'  <path d="M198,34 V64" fill="none" stroke="{plate}" stroke-width="16" stroke-linecap="round"/>'
            )
            parts.append(f'  <circle cx="198" cy="84" r="9" fill="{plate}"/>')
        else:
            parts.append(
                f'  <path d="M176,60 L192,76 L220,44" fill="none" stroke="{plate}" stroke-width="14"'
                ' stroke-linecap="round" stroke-linejoin="round"/>'
            )
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def render(rows, target):
    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        sys.exit("rsvg-convert is missing: install the Debian package librsvg2-bin (scripts/install-deps.sh)")
    for relative, glyph, style, badge in rows:
        svg = compose(glyph, style, badge)
        out = target / relative
        out.parent.mkdir(parents=True, exist_ok=True)
        if relative.suffix == ".svg":
            out.write_text(svg, encoding="utf-8")
            continue
        subprocess.run(
            [rsvg, "--width", str(SIZE), "--height", str(SIZE), "--format", "png", "--output", str(out)],
            input=svg.encode("utf-8"),
            check=True,
        )


def check(rows):
    with tempfile.TemporaryDirectory() as scratch:
        render(rows, Path(scratch))
        stale = [
            str(relative)
            for relative, *_ in rows
            if not (ASSETS / relative).is_file() or not filecmp.cmp(Path(scratch) / relative, ASSETS / relative, shallow=False)
        ]
    for name in stale:
        print(f"out of date or missing: assets/{name}")
    return 1 if stale else 0


def contact_sheet(rows, sheet):
    montage = shutil.which("montage")
    if montage is None:
        sys.exit("montage is missing: install the Debian package imagemagick")
    command = [montage, "-background", "white", "-fill", "black", "-pointsize", "11"]
    with tempfile.TemporaryDirectory() as scratch:
        for index, (relative, *_) in enumerate(rows):
            picture = ASSETS / relative
            if relative.suffix == ".svg":
                # Show shipped SVGs the way rsvg draws them, like every other icon.
                picture = Path(scratch) / f"{index}.png"
                subprocess.run(["rsvg-convert", "--width", str(SIZE), "--height", str(SIZE),
                                "--output", str(picture), str(ASSETS / relative)], check=True)
            folder = relative.parent.parts[-2] if len(relative.parts) > 2 else "assets"
            command += ["-label", f"{folder}\n{relative.name}", str(picture)]
        command += ["-tile", "8x", "-geometry", "128x128+10+10", str(sheet)]
        subprocess.run(command, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare the committed icons with a fresh render")
    parser.add_argument("--contact-sheet", type=Path, metavar="FILE", help="write an overview picture of all icons")
    arguments = parser.parse_args()
    try:
        rows = read_manifest()
    except (ManifestError, ET.ParseError) as error:
        sys.exit(str(error))
    if arguments.check:
        return check(rows)
    render(rows, ASSETS)
    if arguments.contact_sheet:
        contact_sheet(rows, arguments.contact_sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())

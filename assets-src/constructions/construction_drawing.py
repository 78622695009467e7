"""Sample construction drawings as SVG: one 600 x 800 page per code, A1 to C9.

Each page is a plain line drawing of a pole top with the code lettered above it and the words
"Sample drawing" below. The pages show no construction detail (crossarms, insulators,
conductors): what each code means is the utility's, and an installation replaces these files
with the utility's own drawings of the same names. scripts/render-construction-drawings.py
turns them into the PNG files under assets/constructions/.
"""

WIDTH = 600
HEIGHT = 800
FONT = "Liberation Sans, Arial, sans-serif"
INK = "#1A1F26"
FAINT = "#5A6270"

FAMILIES = "ABC"
NUMBERS = range(1, 10)


def codes():
    return [f"{family}{number}" for family in FAMILIES for number in NUMBERS]


def drawing_svg(code):
    """The page of one code."""
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
        f'viewBox="0 0 {WIDTH} {HEIGHT}">',
        f'<rect x="0" y="0" width="{WIDTH}" height="{HEIGHT}" fill="#FFFFFF"/>',
        # Frame of the sheet.
        f'<rect x="16" y="16" width="{WIDTH - 32}" height="{HEIGHT - 32}" fill="none" '
        f'stroke="{INK}" stroke-width="4"/>',
        # The code.
        f'<text x="{WIDTH / 2}" y="150" font-family="{FONT}" font-size="120" font-weight="bold" '
        f'text-anchor="middle" fill="{INK}">{code}</text>',
        # The pole: slightly tapered, a rounded top, grain lines, and the ground line.
        f'<path d="M 282 250 Q 300 230 318 250 L 326 660 L 274 660 Z" fill="none" '
        f'stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>',
        f'<path d="M 294 300 L 292 420 M 306 470 L 309 600" fill="none" stroke="{FAINT}" '
        f'stroke-width="3" stroke-linecap="round"/>',
        f'<path d="M 150 660 L 450 660" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>',
        f'<path d="M 170 684 L 190 664 M 220 684 L 240 664 M 360 684 L 380 664 M 410 684 L 430 664" '
        f'stroke="{FAINT}" stroke-width="3" stroke-linecap="round"/>',
        f'<text x="{WIDTH / 2}" y="740" font-family="{FONT}" font-size="30" text-anchor="middle" '
        f'fill="{FAINT}">Sample drawing</text>',
        "</svg>",
    ]
    return "\n".join(parts) + "\n"

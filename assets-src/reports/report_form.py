"""The two report forms as SVG: rulings, boxes and titles on a 1008 x 612 point landscape page.

The program writes its texts and marks on top of a rendering of these forms, at fixed places
(the column bounds, row pitch and boxes below are the ones the page drawing uses). The forms
hold no data. scripts/render-report-forms.py turns them into the 4200 x 2550 pictures under
assets/reports/.
"""

from xml.sax.saxutils import escape

PAGE_WIDTH = 1008
PAGE_HEIGHT = 612
PIXEL_WIDTH = 4200
PIXEL_HEIGHT = 2550

# Column bounds b0 to b25, in points.
B = [113.2031, 148.6406, 293.8359, 315.4922, 338.1328, 361.7578, 396.2109, 432.6328, 454.2891,
     476.9297, 521.2266, 543.375, 565.5234, 594.5625, 609.3281, 622.6172, 636.3984, 650.1797,
     661.9922, 676.7578, 689.0625, 703.8281, 716.625, 730.8984, 748.125, 985.3594]

ROWS = 20
ROW_PITCH = 18.1488
FIRST_ROW_TOP = 168.9631
TABLE_LEFT = 103.2031          # the transformer mark column left of b0
TABLE_BOTTOM = FIRST_ROW_TOP + ROWS * ROW_PITCH
HEAD_TOP = 147                 # column titles of the text columns
TALL_HEAD_TOP = 97             # upright titles of the narrow mark columns (b13 to b24)
TOTALS_TOP = 533
TOTALS_HEIGHT = 17

FONT = "Liberation Sans, Arial, sans-serif"
INK = "#000000"
LABEL_INK = "#222222"
RULE_INK = "#555555"
SHADE = "#E6E6E6"

# Titles of the columns between two bounds; "|" breaks a line.
TEXT_COLUMNS = [
    (0, 1, "POLE|NO."), (1, 2, "LOCATION"), (2, 3, "YEAR"), (3, 4, "SPEC."), (4, 5, "PRES."),
    (6, 7, "CONST."), (7, 8, "ORIG|CIRC"), (8, 9, "EFF|CIRC"), (9, 10, "PREV|TREAT"),
    (10, 11, "DECAY|THIS"), (11, 12, "DECAY|LAST"), (24, 25, "REMARKS"),
]

MARK_TITLES = {
    "legacy": ["VISUAL", "SOUND &|BORE", "EXCAVATED|NO DECAY", "DECAY|FOUND", "REJECT /|DANGER",
               "INTERNAL|TREAT", "SUPERFUME", "BORON"],
    "dvec": ["VISUAL", "SOUND &|BORE", "PARTIAL|EXCAVATE", "PARTIAL W/|EFF CIRC", "FULL|EXCAVATE",
             "FULL W/|EFF CIRC", "REJECT /|DANGER", "INTERNAL|TREAT", "SUPERFUME", "BORON"],
}

SUBTITLES = {"legacy": "", "dvec": "w/ PARTIAL EXCAVATION"}


def num(value):
    return f"{value:.4f}".rstrip("0").rstrip(".")


class Svg:
    def __init__(self):
        self.parts = []

    def add(self, text):
        self.parts.append(text)

    def line(self, x1, y1, x2, y2, width=0.5, colour=INK):
        self.add(f'<line x1="{num(x1)}" y1="{num(y1)}" x2="{num(x2)}" y2="{num(y2)}" '
                 f'stroke="{colour}" stroke-width="{num(width)}"/>')

    def rect(self, x, y, w, h, width=0.5, fill="none", stroke=INK):
        stroke_text = f'stroke="{stroke}" stroke-width="{num(width)}"' if stroke else 'stroke="none"'
        self.add(f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{num(h)}" fill="{fill}" {stroke_text}/>')

    def text(self, x, y, content, size, anchor="start", bold=False, colour=LABEL_INK, rotate=False):
        weight = ' font-weight="bold"' if bold else ""
        turn = f' transform="rotate(-90 {num(x)} {num(y)})"' if rotate else ""
        self.add(f'<text x="{num(x)}" y="{num(y)}" font-family="{FONT}" font-size="{num(size)}"{weight} '
                 f'fill="{colour}" text-anchor="{anchor}" xml:space="preserve"{turn}>{escape(content)}</text>')

    def lines_centred(self, cx, top, bottom, title, size, rotate=False):
        """Centres the title's lines in a band: across x for upright text, across the band for turned text."""
        lines = title.split("|")
        if rotate and len(lines) > 1:
            size *= 0.88  # two turned lines share a column 12 to 15 points wide
        pitch = size * 1.12
        if rotate:
            # Read from the bottom up; the lines stack to the right.
            first = cx - (len(lines) - 1) * pitch / 2 + size * 0.35
            for i, line in enumerate(lines):
                self.text(first + i * pitch, bottom - 3, line, size, "start", True, rotate=True)
        else:
            block = len(lines) * pitch
            first = top + (bottom - top - block) / 2 + size * 0.85
            for i, line in enumerate(lines):
                self.text(cx, first + i * pitch, line, size, "middle", True)

    def document(self):
        body = "\n".join(self.parts)
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{PIXEL_WIDTH}" height="{PIXEL_HEIGHT}" '
                f'viewBox="0 0 {PAGE_WIDTH} {PAGE_HEIGHT}">\n{body}\n</svg>\n')


def labelled_box(svg, label, x, y, w, h, label_right=None, label_baseline=None, underline=False):
    if underline:
        svg.line(x, y + h + 0.5, x + w, y + h + 0.5, 0.5)
    else:
        svg.rect(x, y, w, h, 0.5)
    right = label_right if label_right is not None else x - 3
    baseline = label_baseline if label_baseline is not None else y + h / 2 + 2
    svg.text(right, baseline, label, 5.5, "end", True)


def page_header(svg, layout):
    svg.text(513, 26, "POLE INSPECTION REPORT", 13, "middle", True, INK)
    if SUBTITLES[layout]:
        svg.text(513, 36, SUBTITLES[layout], 6.5, "middle", True, INK)
    # Customer on a line of its own under the title.
    svg.line(343, 55.5, 683, 55.5, 0.5)
    svg.text(340, 52, "CUSTOMER", 5.5, "end", True)
    # One-line fields are underlined: the company header, drawn over the top
    # right corner of the page, reaches down beside the weather field.
    labelled_box(svg, "PAGE", 75, 74, 50, 14, underline=True)
    labelled_box(svg, "JOB NO.", 201, 74, 98, 14, underline=True)
    labelled_box(svg, "DATE", 336, 74, 87, 14, underline=True)
    labelled_box(svg, "WEATHER", 482, 74, 245, 14, underline=True)
    # The map number and legal description are written from x 115; their
    # frames leave a little room around the text.
    labelled_box(svg, "MAP", B[0], 89.5, B[2] - B[0], 30.5, 110, 99)
    labelled_box(svg, "LEGAL", B[0], 122, B[2] - B[0], 23.5, 110, 131)
    # The GPS map: a square with a faint cross, north up.
    svg.rect(42, 112, 48, 48, 0.5)
    svg.line(66, 112, 66, 160, 0.25, "#BBBBBB")
    svg.line(42, 136, 90, 136, 0.25, "#BBBBBB")
    svg.text(42, 107.5, "GPS", 5.5, "start", True)
    svg.text(90, 107.5, "N \u2191", 5.5, "end", True)
    # Inspector at the foot of the page.
    svg.line(480, 587.5, 720, 587.5, 0.5)
    svg.text(477, 583, "INSPECTOR", 5.5, "end", True)


def table(svg, layout):
    titles = MARK_TITLES[layout]
    marks_end = 13 + len(titles)          # bound after the boron column
    # Shaded spacer between the measurements and the marks, and the unused
    # columns of the legacy form.
    svg.rect(B[12], HEAD_TOP, B[13] - B[12], TABLE_BOTTOM - HEAD_TOP, 0, SHADE, None)
    if marks_end < 23:
        svg.rect(B[marks_end], TALL_HEAD_TOP, B[23] - B[marks_end], TABLE_BOTTOM - TALL_HEAD_TOP, 0, SHADE, None)
    # Title band.
    svg.rect(TABLE_LEFT, HEAD_TOP, B[13] - TABLE_LEFT, FIRST_ROW_TOP - HEAD_TOP, 0, "#F2F2F2", None)
    svg.rect(B[13], TALL_HEAD_TOP, B[24] - B[13], FIRST_ROW_TOP - TALL_HEAD_TOP, 0, "#F2F2F2", None)
    svg.rect(B[24], HEAD_TOP, B[25] - B[24], FIRST_ROW_TOP - HEAD_TOP, 0, "#F2F2F2", None)
    svg.rect(B[12], HEAD_TOP, B[13] - B[12], FIRST_ROW_TOP - HEAD_TOP, 0, SHADE, None)

    # Row lines.
    for i in range(ROWS + 1):
        top = FIRST_ROW_TOP + i * ROW_PITCH
        svg.line(TABLE_LEFT, top, B[25], top, 0.6 if i in (0, ROWS) else 0.3, INK if i in (0, ROWS) else RULE_INK)
    svg.line(TABLE_LEFT, HEAD_TOP, B[13], HEAD_TOP, 0.6)
    svg.line(B[13], TALL_HEAD_TOP, B[24], TALL_HEAD_TOP, 0.6)
    svg.line(B[24], HEAD_TOP, B[25], HEAD_TOP, 0.6)

    # Column lines: full height for the edges, the title band included.
    svg.line(TABLE_LEFT, HEAD_TOP, TABLE_LEFT, TABLE_BOTTOM, 0.6)
    for j, x in enumerate(B):
        top = TALL_HEAD_TOP if 13 <= j <= 24 else HEAD_TOP
        heavy = j in (0, 12, 13, 23, 24, 25)
        svg.line(x, top, x, TABLE_BOTTOM, 0.6 if heavy else 0.4)
    # Height above the diagonal, class below it.
    for i in range(ROWS):
        top = FIRST_ROW_TOP + i * ROW_PITCH
        svg.line(B[5], top, B[6], top + ROW_PITCH, 0.25, "#999999")

    # Titles.
    svg.lines_centred((TABLE_LEFT + B[0]) / 2, HEAD_TOP, FIRST_ROW_TOP, "\u0394", 7)
    for first, last, title in TEXT_COLUMNS:
        svg.lines_centred((B[first] + B[last]) / 2, HEAD_TOP, FIRST_ROW_TOP, title, 5.5)
    svg.text(B[6] - 2, HEAD_TOP + 8, "HT", 5.5, "end", True)
    svg.text(B[5] + 2, FIRST_ROW_TOP - 3, "CL", 5.5, "start", True)
    svg.line(B[5], HEAD_TOP, B[6], FIRST_ROW_TOP, 0.25, "#999999")
    for k, title in enumerate(titles):
        svg.lines_centred((B[13 + k] + B[14 + k]) / 2, TALL_HEAD_TOP, FIRST_ROW_TOP, title, 5.2, rotate=True)
    svg.lines_centred((B[23] + B[24]) / 2, TALL_HEAD_TOP, FIRST_ROW_TOP, "DECAY|DIAGRAM", 5.2, rotate=True)

    # Totals under the mark and count columns.
    for k in range(len(titles)):
        svg.rect(B[13 + k], TOTALS_TOP, B[14 + k] - B[13 + k], TOTALS_HEIGHT, 0.5)
    svg.text(B[13] - 3, TOTALS_TOP + TOTALS_HEIGHT / 2 + 2, "TOTALS", 5.5, "end", True)


def legend(svg):
    svg.text(113, 578, "\u0394  transformer on pole     \u25EF  estimated year     X  applies", 5.5)
    svg.text(113, 586, "Map:  \u25CF  pole     \u2715  reject or danger", 5.5)


def form_svg(layout):
    """The SVG text of the form; layout is "legacy" or "dvec"."""
    if layout not in MARK_TITLES:
        raise ValueError(f"unknown layout {layout!r}")
    svg = Svg()
    svg.rect(0, 0, PAGE_WIDTH, PAGE_HEIGHT, 0, "#FFFFFF", None)
    page_header(svg, layout)
    table(svg, layout)
    legend(svg)
    return svg.document()

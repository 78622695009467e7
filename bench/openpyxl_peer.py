"""The Excel export's peer: writes the same cells with openpyxl in write-only mode.

Usage: python3 openpyxl_peer.py CELLS.json OUT.xlsx

CELLS.json holds the sheet name, the column widths, whether the heading row is
frozen, the auto filter range ("" for none) and the rows, the heading row
first; numbers stand as JSON numbers. Prints the seconds spent writing the
workbook, from the new workbook to the saved file; reading the cells is left
out.
"""

import json
import sys
import time

from openpyxl import Workbook
from openpyxl.utils import get_column_letter


def main() -> None:
    cells_path, out_path = sys.argv[1], sys.argv[2]
    with open(cells_path, encoding="utf-8") as cells_file:
        cells = json.load(cells_file)
    start = time.perf_counter()
    workbook = Workbook(write_only=True)
    sheet = workbook.create_sheet(cells["name"])
    for index, width in enumerate(cells["widths"], start=1):
        sheet.column_dimensions[get_column_letter(index)].width = width
    if cells["freeze"]:
        sheet.freeze_panes = "A2"
    if cells["filter"]:
        sheet.auto_filter.ref = cells["filter"]
    for row in cells["rows"]:
        sheet.append(row)
    workbook.save(out_path)
    print(time.perf_counter() - start)


if __name__ == "__main__":
    main()

"""Prints what a spreadsheet reader sees in a workbook, one fact a line.

Usage: xlsx_dump.py WORKBOOK
"""
import json
import sys

import openpyxl


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    print("sheets", json.dumps(book.sheetnames))
    sheet = book.worksheets[0]
    print("freeze", sheet.freeze_panes)
    print("filter", sheet.auto_filter.ref)
    for letter, dimension in sorted(sheet.column_dimensions.items(), key=lambda item: (len(item[0]), item[0])):
        print("width", letter, dimension.width, dimension.customWidth)
    for row in sheet.iter_rows():
        for cell in row:
            line = ["cell", cell.coordinate, cell.data_type, json.dumps(cell.value), cell.number_format]
            if cell.row == 1:
                line += ["bold" if cell.font.b else "regular", str(cell.font.color.rgb if cell.font.color else None),
                         str(cell.fill.fill_type), str(cell.fill.fgColor.rgb)]
            print(" ".join(line))


main()

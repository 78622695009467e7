"""Prints the rows of a UTF-8 CSV file: fields separated by U+001F, rows by U+001E.

Usage: csv_rows.py FILE
"""
import csv
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as source:
    for row in csv.reader(source):
        sys.stdout.write("\x1f".join(row) + "\x1e")

#!/usr/bin/env python3
"""Record digest of a records database, computed from its rows alone.

Written apart from the program so that the two can be checked against each
other. Usage: record_digest.py DATABASE; prints the lower-case hex digest.
"""
import hashlib
import sqlite3
import sys

FIELD_KEYS = [
    "tablet_method_marks", "calculator_reference", "effective_basis", "calculator_signature",
    "calculator_input", "calculator_layer", "transformers", "vintage", "estimated", "species",
    "preservative", "class", "height", "original", "effective", "decay_this", "decay_last",
    "previous_treatment", "disposition", "internal_treat", "boron_count", "superfume_count",
    "reading1", "clearance", "ground_wire", "ground_rods", "guy_markers", "construction_mode",
    "construction_manual", "construction_order", "drawing_strokes", "drawing_path", "photo1",
    "photo2", "photo3", "header_township", "header_range", "header_section", "boron", "superfume",
    "EDM",
]


def main(database):
    connection = sqlite3.connect(database)
    connection.row_factory = sqlite3.Row
    connection.text_factory = bytes
    digest = hashlib.sha256()

    def item(value):
        if isinstance(value, str):
            value = value.encode("utf-8")
        digest.update(str(len(value)).encode("ascii") + b":" + value)

    def optional(value, form):
        item("null" if value is None else form % value)

    def file_hash(path):
        with open(path.decode("utf-8"), "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def text(value):
        return b"" if value is None else value

    def listed(value):
        pieces = (p.strip(b" \t\r\n") for p in text(value).split(b","))
        return sorted(set(p for p in pieces if p))

    for row in connection.execute("SELECT * FROM inspections ORDER BY id DESC"):
        item(str(row["id"]))
        item(text(row["uuid"]))
        item(text(row["created_local"]))
        item("Completed" if row["status"] == b"Completed" else "Draft")
        for column in ("customer", "inspector", "weather", "map_number", "location", "job_number", "side",
                       "township_direction", "range_direction", "pole_number", "notes"):
            item(text(row[column]))
        for column in ("township", "range_number", "section"):
            optional(row[column], "%d")
        fields = sorted((key.encode(), row[key]) for key in FIELD_KEYS if row[key] is not None)
        for key, value in fields:
            value = value if isinstance(value, bytes) else str(value).encode()
            item(key)
            item(value)
            if key in (b"photo1", b"photo2", b"photo3") and value:
                item(file_hash(value))
        if row["drawing_data"] is not None:
            item(str(len(row["drawing_data"])))
            digest.update(row["drawing_data"])
        elif row["drawing_path"]:
            item(file_hash(row["drawing_path"]))
        for value in listed(row["inspection_methods"]):
            item(value)
        item("/methods")
        for value in listed(row["construction_codes"]):
            item(value)
        item("/construction")
        for slot in range(1, 6):
            optional(row["ext_int_%d" % slot], "i:%d")
        for slot in range(1, 6):
            optional(row["ext_float_%d" % slot], "f:%.17g")
        for slot in range(1, 6):
            value = row["ext_text_%d" % slot]
            item("null" if value is None else b"t:" + value)
        for slot in range(1, 6):
            value = row["ext_bool_%d" % slot]
            item("null" if value is None else ("true" if value else "false"))
        if row["latitude"] is not None and row["longitude"] is not None:
            item("%.17g,%.17g" % (row["latitude"], row["longitude"]))
            item(text(row["GPSDateTimeUTC"]))
            optional(row["GPSHorizontalAccuracy"], "%.17g")
            optional(row["GPSHDOP"], "%.17g")
            optional(row["GPSFixQuality"], "%d")
            optional(row["GPSSatellitesUsed"], "%d")
            item(str(row["GPSPositionSource"] or 0))
            optional(row["GPSAccuracyMethod"], "%d")
        else:
            item("no-gps")
        for slot in (1, 2, 3):
            item(str(slot))
            data = row["image_%d_data" % slot]
            if data is None:
                item("no-photo")
                continue
            item(text(row["image_%d_mime" % slot]))
            item(str(len(data)))
            digest.update(data)
    print(digest.hexdigest())


if __name__ == "__main__":
    main(sys.argv[1])

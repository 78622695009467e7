#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the delivered documents of assets/, the small files the test suites build, and a
few edge cases per reader. The invoice design seeds (seed-written-design-*) are
the writer's output for two of the designs of tests/Timesheets/InvoiceXmlTest.cpp, the JPEG logo
seed a 2 x 3 picture, and the backup seeds (seed-backup-*) backups written by the records database
of the sample records of tests/Records (page size 512, vacuumed); those are kept as files. The records
database seeds are the fixtures of tests/Records/fixtures written by Python's sqlite3 (page size 512).
Run once after changing this script; the fuzzers add what they find to their own working corpora,
never to these folders.
"""
import hashlib
import pathlib
import struct
import subprocess
import tempfile
import zlib

root = pathlib.Path(__file__).resolve().parent.parent
corpus = root / "fuzz" / "corpus"


def seed(target, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("seed-" + hashlib.sha1(data).hexdigest()[:16])).write_bytes(data)


def asset(name):
    return (root / "assets" / name).read_bytes()


DECL = '<?xml version="1.0" encoding="utf-8"?>\n'

# settings.xml
seed("settings", asset("settings.xml"))
seed("settings", DECL + "<Settings><Inspector>A &amp; B</Inspector><GpsToleranceMeters>0.5</GpsToleranceMeters>"
     "<GpsUereMeters>1e1</GpsUereMeters><GpsRedFromMeters>20</GpsRedFromMeters>"
     "<TimeZone>Pacific Standard Time</TimeZone><GpsBaudRate>115200</GpsBaudRate><GpsComPort>COM12</GpsComPort>"
     "</Settings>\n")
seed("settings", "<Settings/>")
seed("settings", "<Settings><Customer><![CDATA[x]]></Customer><!-- c --><?pi x?></Settings>")
seed("settings", '<!DOCTYPE Settings [<!ENTITY e "x">]><Settings><Inspector>&e;</Inspector></Settings>')

# Configuration documents
branding = asset("CompanyBranding.xml")
seed("company_branding", branding)
seed("company_branding", '<CompanyBranding version="1"><Enabled>true</Enabled><Name>Haldrin</Name>'
     "<Logo>company-logo.png</Logo></CompanyBranding>")
seed("weather_choices", asset("Weather.xml"))
seed("weather_choices", '<Weather version="1"><Condition name="Fog"/><Condition name="Fog &amp; Mist"/></Weather>')
seed("customers", asset("Customers.xml"))
seed("customers", '<Customers version="1"><Customer name="A" addressLine1="1 Road" addressLine2="" city="C" '
     'state="KS" zipCode="1"/><Customer name="B"/></Customers>')
seed("brand_catalog", asset("SpeciesBrands.xml"))
seed("brand_catalog", asset("TreatBrands.xml"))
seed("inspection_codes", asset("comment-abbrv.xml"))
seed("inspection_codes", "<PoleInspectionCodes><Code id=\"A-1\"> one </Code><Code id=\"A-1\">one</Code>"
     "<Code id=\"B\"><![CDATA[two]]></Code></PoleInspectionCodes>")
for name in ["CompanyBranding.xml", "Weather.xml", "Customers.xml", "settings.xml", "comment-abbrv.xml"]:
    seed("config_xml", asset(name))
seed("config_xml", "\xEF\xBB\xBF<?xml version='1.0'?><Root a='1' b=\"2\">text<Child x='&#9;'/></Root>")

# Every XML document also seeds the XML reader and the element tree.
xml_seeds = [asset(n) for n in ["settings.xml", "Weather.xml", "CompanyBranding.xml", "Customers.xml",
                                "SpeciesBrands.xml", "comment-abbrv.xml"]]
xml_seeds += [
    b"<a/>",
    b"<a><b x='1' y=\"&lt;&amp;&gt;&quot;&apos;\">t&#x20AC;<![CDATA[c]]></b><!-- c --><?p d?></a>",
    b'<p:a xmlns:p="urn:x" xmlns="urn:y" p:k="v"><b/></p:a>',
    b"<a><b><c><d><e><f><g><h><i><j><k><l><m/></l></k></j></i></h></g></f></e></d></c></b></a>",
    b"<a/><b/>",
    b"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
    b"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
]
for data in xml_seeds:
    seed("xml_reader", data)
    seed("xml_element_tree", data)

# extension-fields.tsv
H = "VESK-EXT-1\n"
seed("custom_field_layout", H)
seed("custom_field_layout", H + "3\t4\t0\t0\tPole count\t-5\t10\t\n0\t3\t0\t1\tCrew note\t\t\t20\n"
     "7\t2\t1\t0\tRoad side\t\t\t\tNorth\tSouth\tNone\n")
seed("custom_field_layout", H + "1\t6\t0\t0\tDepth\t0.5\t1e3\t\n2\t1\t0\t1\tSide\t\t\t\tLeft\tRight\n"
     "4\t0\t0\t0\tGuarded\t\t\t\n5\t5\t1\t0\tSigned\t\t\t\n")

# Invoice calculations
for text in ["a + sum(boron_count) + max(b, c) + MIN(Height) + count", "avg(x) * round(y)",
             "-(1.5 + +2) / 3.000001", "round(height / 10, 2) - abs(floor(-1)) * ceil(0.5)",
             "1000000000", "((((((((((1))))))))))", "count()", "min(a, b, c)"]:
    seed("invoice_calculation", text)

# Drawing strokes
for text in ["35|512,512 600.25,480.5 ;70|300,700 ;", "510,520 530,540", " 12.5 |512,512",
             "3.5e1|512,512", "4|510,520 2000,30 540,550", "10,20 30,40", "nan|1,1;inf,1 1,-0"]:
    seed("drawing_strokes", text)

# Stored weather texts
for text in ["Light Rain 12mph-NW 41F", "Sunny 0.01mph", "Fog CALM -3F", "Clear VRB", "Snow 12F", " 5mph",
             "Rain 12mph-", "Haze\n12mph"]:
    seed("weather_condition", text)

# decay-v1.csv
DH = "table,low,high,a,b,value\n"
seed("decay_reference", DH + "T2,30,40,30,20,12\nT2,30,40,30,20.5,-\nT3,30,50,25,0,8.5\nT4,20,60,20,10,3\n"
     "T1D,30,40,10,0,1\nT1E,30,40,10,0,2\n")
seed("decay_reference", "# c\r\n\r\n" + "table,low,high,a,b,value\r\n# mid\r\nT2,30,40,30,20,12,\r\n# end")

# circumference-v1.csv
CH = ("species,class,height_ft,six_foot_min_hundredths,top_min_hundredths,groundline_depth_hundredths_ft,"
      "table,pdf_page,source\n")
seed("circumference_reference", CH + "SP,2,40,4000,2400,600,3,12,UEP_Bulletin_1728F-700.pdf\n\n"
     "DF,H1,125,12000,3500,1200,9,48,REA-Bulletin-1728F-700_1993.pdf\n")
seed("circumference_reference", CH.replace("\n", "\r\n") + "WC,10,20,1500,1200,400,5,20,UEP_Bulletin_1728F-700.pdf,\r\n")

# sync.ini
KEY = "0123456789abcdef" * 4
seed("sync_ini", "Endpoint=https://sync.example.org/api\nApiKey=" + KEY + "\n")
seed("sync_ini", "\r\nEndpoint=https://sync.example.org:8443\r\n\nApiKey=" + KEY.upper() + "\r\n")
seed("sync_ini", "Endpoint=https://user:pw@h/?a=b#f\nApiKey=" + KEY + "\nApiKey=x\n")
seed("sync_ini", "https://[::1]:65535/a/b")

# Sync messages: server replies and the opened sign-in
seed("sync_message", "VESK-SYNC-1\n6964=3432\n737461747573=7665726966696564\n")
seed("sync_message", "VESK-SYNC-1\n=\n6964=\n636f6e666c6963743a61=502D31\n")
seed("sync_message", "VESK-SYNC-1\n4a=30\n4A=31")
seed("sync_message", "VESK-SYNC-1\r\n6964=3432\r\n\n")

# Replies of the weather service: the recorded ones of the tests, and replies
# that serve every request of a fetch at once (point, station list, observation)
for name in ["points.json", "stations.json", "observation-complete.json", "observation-no-wind.json",
             "observation-nulls.json"]:
    seed("nws_reply", (root / "tests" / "Weather" / "replies" / name).read_bytes())
seed("nws_reply", '{"properties": {"observationStations": "https://api.weather.gov/s", '
     '"timestamp": "2024-03-01T18:53:00+00:00", "rawMessage": "KLWC 011853Z VRB03G12KT 10SM", '
     '"textDescription": "Mostly Clear", "presentWeather": [{"intensity": "light", "modifier": "freezing", '
     '"weather": "fog_mist"}], "cloudLayers": [{"amount": "SCT"}, {"amount": "CLR"}], '
     '"temperature": {"unitCode": "wmoUnit:K", "value": 278.15}, '
     '"windSpeed": {"unitCode": "wmoUnit:kt", "value": 0.05}, '
     '"windDirection": {"unitCode": "wmoUnit:degree_(angle)", "value": 348.75}}, '
     '"features": [{"geometry": {"coordinates": [-95.2299, 38.9584]}, "properties": {"stationIdentifier": "KLWC"}}, '
     '{"geometry": {"coordinates": [-95.25, 38.95]}, "properties": {"stationIdentifier": "K1"}}]}')
seed("nws_reply", '{"properties": {"observationStations": "https://api.weather.gov/s", '
     '"timestamp": "2024-03-01T18:59:60Z", "temperature": {"unitCode": "degF", "value": -200}}, '
     '"features": [{"geometry": {"coordinates": [-95.25, 38.95]}, "properties": {"stationIdentifier": "KLWC"}}]}')
for value in ["120", "Fri, 01 Mar 2024 21:00:00 GMT", "Friday, 01-Mar-24 21:00:00 GMT", "Fri Mar  1 21:00:00 2024",
              "9" * 40, "0"]:
    seed("nws_reply", value)

# weather-observation.cache; 2024-03-01T19:00:00Z is the clock of the target
seed("weather_cache", '1 "KLWC" 38.958399999999997 -95.229900000000001 38.950000000000003 -95.25 1709319180 '
     '1709319599 1 41 1 12.661059413021112 "NW" "Light \\"Rain\\" \\\\ Fog/Mist" "Light Rain"')
seed("weather_cache", '1 "" 0 0 38.95 -95.25 1709319180 0 0 250 0 0 "" "" "Fog"')
seed("weather_cache", '1 "K" 91 0 38.95 -95.25 9223372036854775807 1709319599 1 nan 1 -1 "CALM" "a\nb" "')

# Export definitions
fixture_set = root / "tests" / "Configuration" / "fixtures" / "set"
for name in ["ExcelExportFields.xml", "AccessExportFields.xml"]:
    seed("export_definition", (fixture_set / name).read_bytes())
seed("export_definition", '<?xml version="1.0" encoding="UTF-8"?>\n<!-- c -->\n<Export format="access" '
     'name="Poles_2024" records="saved" freezeHeader="false" autoFilter="true">\n'
     '  <Field source="pole_number" name="Pole" width="12.5"/>\n  <Field source="image_1" name="Photo"/>\n'
     '  <Field source="EDM" name="" enabled="false"/>\n  <Field source="ext_float_5" name="Depth" width="80"/>\n'
     '</Export>\n')

# Company logos
def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
seed("company_logo", png(1, 1))
seed("company_logo", png(3, 2))
# A header that claims more than the limit.
seed("company_logo", png(1, 1).replace(struct.pack(">II", 1, 1), struct.pack(">II", 8001, 1), 1))

# Configuration archives: the valid set as files for the archive target, and as
# archives made by the tests' generator for the ZIP target.
documents = sorted(p for p in fixture_set.iterdir() if p.is_file())
def entries(files):
    return b"".join(b"@@ " + name.encode() + b"\n" + data + b"\n" for name, data in files)
valid = [(p.name, p.read_bytes()) for p in documents]
seed("configuration_archive", entries(valid))
seed("configuration_archive", entries(valid + [
    ("sync.ini", ("Endpoint=https://sync.example.org/api\nApiKey=" + KEY + "\n").encode()),
    ("extension-fields.tsv", b"VESK-EXT-1\n0\t3\t0\t1\tCrew note\t\t\t20\n"),
    ("sync-disabled.txt", b""),
    ("company-logo.png", png(2, 2)),
]))
seed("configuration_archive", entries([(n, d.replace(b"<Enabled>false</Enabled>", b"<Enabled>true</Enabled>")
                                        .replace(b"<Logo></Logo>", b"<Logo>company-logo.png</Logo>"))
                                       for n, d in valid] + [("company-logo.png", png(1, 1))]))
seed("configuration_archive", entries(valid + [("manifest.xml", b'<VeskConfiguration version="1"/>')]))
generator = root / "tests" / "Configuration" / "fixtures" / "make_archive.py"
with tempfile.TemporaryDirectory() as folder:
    folder = pathlib.Path(folder)
    docs = folder / "docs"
    docs.mkdir()
    for name, data in valid:
        (docs / name).write_bytes(data)
    for options in [[], ["--manifest-upper"], ["--extra", "Weather.xml"]]:
        subprocess.run(["python3", str(generator), str(folder / "a.cfg"), str(docs)] + options, check=True)
        seed("configuration_zip", (folder / "a.cfg").read_bytes())
    (docs / "sync.ini").write_text("Endpoint=https://sync.example.org/api\nApiKey=" + KEY + "\n")
    subprocess.run(["python3", str(generator), str(folder / "a.cfg"), str(docs)], check=True)
    seed("configuration_zip", (folder / "a.cfg").read_bytes())

# Header texts: township/range, section, job number, weather and notes as the
# header fuzz target splits them (first lines, then the rest).
seed("header_fields", "14n\nNW\n7\n35E")
seed("header_fields", " 999S \nFog, wind 5 mph\n36\nnotes 5'6\" high\r\nx")
seed("header_fields", "AB-12\n0\n\n")
seed("header_fields", "Clear, 72 F\nRain\n00\n1W")

# Record fields: a key selector byte, then the value, one per line; the first
# eight bytes are also a double.
def fields(pairs):
    return "\n".join(chr(index) + value for index, value in pairs)
seed("record_fields", fields([(7, "1975"), (13, "40"), (14, "32"), (15, "3"), (22, "12.5"), (23, "99.00")]))
seed("record_fields", fields([(41, "24.25"), (42, "1000000.99"), (43, "15999"), (44, "2026"), (14, "")]))
seed("record_fields", b"\x00\x00\x00\x00\x00\x00\xf0\x3f\n\x0d14".decode("latin-1"))

# Photo import: the logo pictures and heads of other image types.
seed("photo_import", png(2, 2))
seed("photo_import", (corpus / "company_logo" / "seed-logo-2x3.jpg").read_bytes())
seed("photo_import", b"GIF89a\x01\x00\x01\x00\x00\x00\x00;")
seed("photo_import", b"BM" + bytes(60))
seed("photo_import", b"\xff\xd8\xff\xd9")

# Media paths as records store them.
for path in ["a.jpg", "sub/b.png", "out.jpg", "up/secret.jpg", "down/b.png", "../media/a.jpg", "/etc/passwd",
             "./sub/../a.jpg", "sub/", "missing.jpg", "sub/b.png/x"]:
    seed("media_path", path)

# NMEA from a receiver: the first byte picks the chunk size; sentences of
# 2024-05-14T12:00:00Z, the clock of the target.
def nmea(body):
    checksum = 0
    for c in body.encode():
        checksum ^= c
    return "$%s*%02X\r\n" % (body, checksum)
seed("nmea", "\x07" + nmea("GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
     + nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")
     + nmea("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45")
     + nmea("GPGSV,2,2,08,04,65,120,48,05,30,200,,09,10,010,30,24,55,270,44")
     + nmea("GPRMC,120000,A,4807.038,N,01131.000,E,022.4,084.4,140524,003.1,W,A")
     + nmea("GPGST,120000,1.0,2.0,1.0,45.0,3.0,4.0,2.0"))
seed("nmea", "\x00" + nmea("GNGNS,120000.00,4807.038,S,01131.000,W,ADN,12,0.8,545.4,46.9,,")
     + nmea("GNGSA,A,3,05,12,,,,,,,,,,,1.5,0.8,1.2,1")
     + nmea("GLGSV,1,1,02,65,40,100,35,66,20,200,25,1")
     + nmea("PUBX,00,120000.00,4807.038,N,01131.000,E,545.4,G3,2.5,3.0,0.1,87.0,0.0,,0.9,1.2,0.8,8,0,0"))
seed("nmea", "\x0f" + nmea("GPRMC,235959.50,V,,,,,,,290224,,,N") + "$GPGGA,1,2\x01$$" + nmea("GPTXT,01,01,02,X")
     + "\xff\xfe" + nmea("GPGSV,33,1,01,05,60,040,44") + "$GPGGA*4\r\n")

# Records files of every schema version the migration knows (the fixtures of
# tests/Records, page size 512, vacuumed), and files a hostile data folder may hold.
import sqlite3


def database(script):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "inspections.sqlite3"
        connection = sqlite3.connect(path)
        # A dump names SQLite's own AUTOINCREMENT table, which SQLite makes itself.
        script = script.replace("CREATE TABLE sqlite_sequence(name,seq);", "")
        connection.executescript("PRAGMA page_size=512;" + script)
        connection.execute("VACUUM")
        connection.close()
        return path.read_bytes()


for name in ["v01.sql", "v05.sql", "v10.sql", "v13.sql", "v15.sql", "v16.sql", "schema17.sql"]:
    seed("database_open", database((root / "tests" / "Records" / "fixtures" / name).read_text()))
seed("database_open", database("CREATE TABLE inspections(id INTEGER PRIMARY KEY);PRAGMA user_version=18;"))
seed("database_open", database("CREATE VIEW inspections AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 "
                               "FROM c) SELECT x AS id FROM c WHERE x<0;PRAGMA user_version=17;"))
seed("database_open", database((root / "tests" / "Records" / "fixtures" / "schema17.sql").read_text() +
                               "CREATE TRIGGER wipe AFTER UPDATE ON inspections BEGIN DELETE FROM inspections; END;"))

# Stored rows: "<column>=<type><value>" lines (i integer, r real, t text, x blob, n NULL).
for text in ["pole_number=tP-12\nspecies=tDF\nclass=t4\nheight=t40\noriginal=t40\nvintage=t1975\nstatus=tCompleted",
             "EDM=i20000\nlatitude=r45.5\nlongitude=r-93.25\nGPSFixQuality=i2\nGPSSatellitesUsed=i9\nGPSHDOP=r0.9",
             "construction_codes=tA1, C5,,A1\ninspection_methods=tS, Sound & Bore\next_int_1=i-5\next_float_2=r1e308\n"
             "ext_text_3=xtext\next_bool_4=i1",
             "image_1_mime=timage/jpeg\nimage_1_data=x\xff\xd8\xff\ndrawing_path=t12/drawing-a.bmp\ndrawing_data=xBM",
             "township=t12\nrange_number=i-7\nsection=i36\nside=tNE\nnotes=tx\ncreated_local=t2024-13-45T99:99:99",
             "species=n\nheight=r40.5\noriginal=x40\nstatus=tDraft\ninspector=t\xc3\xa9"]:
    seed("stored_records", text.encode("latin-1") if "\xff" in text else text)

# Restore: assets "a|path|bytes" and records "r|drawing|photo1|photo2|photo3|drawing bytes or -".
for text in ["a|/data/media/12/p.jpg|\xff\xd8\xffone\nr|/data/media/12/drawing-a.bmp|/data/media/12/p.jpg|||BM-1",
             "r|../../outside.jpg|../../outside.jpg|/etc/passwd|12/p.jpg|-\nr|x|x|x|x|BM",
             "a|shared.jpg|A\nr||shared.jpg|shared.jpg||-\nr|shared.jpg|||shared.jpg|BM-other\na|shared.jpg|B",
             "r|d.bmp||||\nr|d.bmp||||BM\nr|d.bmp||||-"]:
    seed("restore_media", text.encode("latin-1"))

# Reference rows (see fuzz/ReferenceRowsFuzzer.cpp).
seed("reference_rows", "s|circumference_advisory|v1|Verified\n"
     "c|7|SP|2|40|4000|2400|600|3|12|UEP.pdf\nc|7|DF|H1|125|12000|3500|1200|9|48|REA.pdf\n"
     "r|SP|2|40|38.5|12|N|7|W|3|N|45|-93|100")
seed("reference_rows", "s|dimensions|d1|Verified\nd|7|DF|4|40|Groundline|3700\nr|DF|4|40|36|1|N|1|W|1|N|0|0|1")
seed("reference_rows", "s|cadastral|c1|Verified\nf|1|7|12|N|7|W|3|N|Edge\nv|1|0|45.0|-93.0\nv|1|1|45.0|-92.99\n"
     "f|2|7|12|N|7|W|3|NE|Quarter\nv|2|0|45|-93\nv|2|1|45.01|-93\nv|2|2|45.01|-92.99\n"
     "r|||||12|N|7|W|3|N|45.0001|-92.995|804.67")
seed("reference_rows", "s|circumference_advisory|v|Verified\nc|7|SP|2|9223372036854775807|-1|2147483648|0|x|y|z\n"
     "r|SP|2|9223372036854775807|99999.99|0|S|0|E|0||nan|inf|-1")

# configuration/active.txt
for text in ["config-{3F2504E0-4F89-41D3-9A0C-0305E82C3301}", "config-{3F2504E0-4F89-41D3-9A0C-0305E82C3301}\r\nx",
             "link\n", "plain", "pipe", "..", "missing-set", "", "\n", "a" * 70]:
    seed("active_configuration", text)

# Command lines, NUL-separated, the program's name first.
for arguments in [["orlantic", "--data-dir", "/tmp/data"], ["orlantic", "--data-dir", "relative/data"],
                  ["orlantic", "--data-dir", ""], ["orlantic", "--data-dir", "a", "b"], ["orlantic", "--DATA-DIR", "a"],
                  ["orlantic", "--gps-scan-probe", "COM5", "4800"], ["orlantic", "--gps-scan-probe", "COM5", "4294967296"],
                  ["orlantic", "--gps-scan-probe", "/dev/ttyUSB0", "+9600"], ["orlantic"]]:
    seed("command_line", "\0".join(arguments))

# Records as the report and export targets read them (fuzz/FuzzRecords.h):
# "key=value" lines, "--" between records, "\n" and "\\" escaped in values.
def records(*items):
    def escape(value):
        return value.replace("\\", "\\\\").replace("\n", "\\n")
    # Characters stand for the bytes of the same value (invalid UTF-8 included).
    return "\n--\n".join("\n".join(k + "=" + escape(v) for k, v in item) for item in items).encode("latin-1")
full = [("id", "12"), ("uuid", "{0A000000-0000-4000-8000-000000000012}"), ("created", "2024-05-14T09:30:00.000"),
        ("status", "1"), ("customer", "Delvaro Valley Electric Cooperative"), ("inspector", "Dana Reyes"),
        ("weather", "Clear, 72 F"), ("map", "M-17"), ("location", "Route 9"), ("job", "J-2024-7"), ("side", "A"),
        ("township", "12"), ("tdir", "N"), ("range", "3"), ("rdir", "W"), ("section", "5"), ("pole", "P-100"),
        ("notes", "Woodpecker holes\nnear top"), ("method", "Visual"), ("method", "Sound & Bore"),
        ("method", "Partial Excavate"), ("code", "A1"), ("lat", "38.95"), ("lon", "-95.25"),
        ("utc", "2024-05-14T14:30:00Z"), ("hacc", "2.5"), ("hdop", "0.9"), ("fixq", "1"), ("sats", "9"),
        ("source", "1"), ("amethod", "1"), ("vintage", "1975"), ("estimated", "1"), ("species", "SP"),
        ("preservative", "CCA"), ("class", "2"), ("height", "40"), ("original", "38.5"), ("effective", "36"),
        ("decay_this", "2"), ("decay_last", "0"), ("previous_treatment", "1990"), ("disposition", "Good"),
        ("internal_treat", "1"), ("boron_count", "3"), ("superfume_count", "2"), ("transformers", "1"),
        ("EDM", "12.75"), ("reading1", "45"), ("int1", "7"), ("float2", "0.1"), ("text3", "crew"), ("bool4", "1")]
second = [("id", "13"), ("created", "2024-05-14T10:00:00.000"), ("status", "Completed"), ("job", "J-2024-7"),
          ("map", "M-17"), ("pole", "P-101"), ("disposition", "REJECT"), ("notes", ""), ("method", "Full Excavate"),
          ("effective", "0"), ("lat", "38.951"), ("lon", "-95.249"), ("EDM", " -3x"),
          ("tablet_method_marks", "010011:\"Full Excavate\"\"\"\"0\"\"\"\"\""), ("effective_basis", "disposition-assigned")]
draft = [("id", "14"), ("status", "0"), ("pole", "P-102"), ("lat", "91"), ("lon", "nan")]
odd = [("id", "15"), ("status", "1"), ("created", "2024-05-15T08:00:00.000"), ("job", "J-9"),
       ("notes", "\xff\xfe invalid"), ("pole", "P\x01"), ("lat", "-89.9"), ("lon", "179.99"), ("EDM", "abc"),
       ("float1", "inf"), ("float3", "-nan"), ("weather", "Rain / Fog"), ("township", "999"), ("section", "x")]
across = [("id", "16"), ("status", "1"), ("created", "2024-05-15T08:01:00.000"), ("job", "J-9"),
          ("lat", "-89.9"), ("lon", "-179.99"), ("superfume_count", "2147483647"), ("boron_count", "99999999999"),
          ("pole", "W" * 300), ("location", "long " * 40), ("EDM", "2147483648")]
for target in ["report_rows", "export_table"]:
    seed(target, records(full, second, draft))
    seed(target, records(odd, across, full))
    seed(target, records(*[[("status", "1"), ("job", "J"), ("created", "2024-05-14T09:%02d:00.000" % n),
                            ("pole", "P%d" % n), ("lat", str(38 + n / 100)), ("lon", str(-95 - n / 100))]
                           for n in range(25)]))
seed("export_table", records(full + [("photo1", "P1.jpg"), ("photo2", "../outside.jpg"), ("drawing_path", "/etc/passwd")]))
seed("report_page", records(full, second))
seed("report_page", records(odd, across))
seed("report_page", records(full + [("drawing_path", png(2, 2).decode("latin-1"))]))
seed("report_page", records(second + [("drawing_path", "BM not a bitmap")]))

# NMEA captures of real receivers (tests/Devices/fixtures/nmea, with their
# COPYING): their satellites and sentence counts decode whatever their date.
for capture in sorted((root / "tests" / "Devices" / "fixtures" / "nmea").glob("*.log")):
    seed("nmea", b"\x20" + capture.read_bytes()[:4096])

# Construction drawings: the delivered sample, small pictures of several kinds,
# headers that claim more pixels than allowed, cut and foreign files.
def png_of(width, height, depth, colour, rows, interlace=0, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
            + extra + chunk(b"IDAT", zlib.compress(b"".join(b"\0" + row for row in rows))) + chunk(b"IEND", b""))
seed("construction_drawings", asset("constructions/A1.png"))
seed("construction_drawings", png(1, 1))
seed("construction_drawings", png(3, 2))
seed("construction_drawings", png_of(2, 2, 16, 6, [b"\x12\x34" * 8] * 2))
seed("construction_drawings", png_of(4, 1, 2, 3, [b"\x1b"], extra=struct.pack(">I", 9) + b"PLTE"
                                     + b"\0\0\0\xff\0\0\0\xff\0" + struct.pack(">I", zlib.crc32(b"PLTE\0\0\0\xff\0\0\0\xff\0"))))
seed("construction_drawings", png_of(3, 3, 8, 0, [b"\x00\x80\xff"] * 3, interlace=1))
# 8000 x 5001 is just past 40 million pixels; 2 x 2 billion overflows 32 bits.
seed("construction_drawings", png(1, 1).replace(struct.pack(">II", 1, 1), struct.pack(">II", 8000, 5001), 1))
seed("construction_drawings", png(1, 1).replace(struct.pack(">II", 1, 1), struct.pack(">II", 0x7FFFFFFF, 2), 1))
seed("construction_drawings", png(2, 2)[:40])
seed("construction_drawings", b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
     b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
seed("construction_drawings", b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24,
     0, 4, 2835, 2835, 0, 0) + b"\x00\x00\xff\x00")
seed("construction_drawings", (corpus / "company_logo" / "seed-logo-2x3.jpg").read_bytes())
seed("construction_drawings", "not a picture")

# HTTPS replies as the client's callbacks take them: flags (1 keep a reply past
# the limit, 2 the request went out, 4 a receive error), the limit in two
# bytes, the head's lines, then the body's pieces, split by 0x1E.
def https(flags, limit, head, *pieces):
    return bytes([flags]) + struct.pack(">H", limit) + b"\x1e".join([head.encode()] + [p.encode() for p in pieces])
seed("https_callbacks", https(2, 4096, "HTTP/1.1 200 OK\r\nContent-Type: application/geo+json\r\n"
                              "Retry-After:  120 \r\n\r\n", '{"properties":', '{"x":1}}'))
seed("https_callbacks", https(2, 4096, "HTTP/1.1 100 Continue\r\n\r\nHTTP/2 201\r\nLocation: /a\r\nX-Empty:\r\n\r\n", "ok"))
seed("https_callbacks", https(3, 8, "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 30\r\n\r\n", "0123", "456789ab"))
seed("https_callbacks", https(2, 8, "HTTP/1.1 200 OK\r\n\r\n", "0123456789"))
seed("https_callbacks", https(0, 100, "HTTP/1.1 200 Connection established\r\n\r\n"))
seed("https_callbacks", https(6, 100, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "part"))
seed("https_callbacks", https(2, 0, "HTTP/1.1 204 No Content\r\n:no name\r\n folded: line\r\nName\t:\tvalue\t\r\n\r\n"))
seed("https_callbacks", https(2, 65535, "HTTP/1.0 abc\r\n\r\n", "x" * 100))

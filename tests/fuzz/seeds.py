#!/usr/bin/python3
"""Seed corpora of the fuzz targets, taken from the tests' fixtures: the
hostile inputs, the XML and texts of the demo database, the text literals of
the test sources (JSON-like and XML-like ones), and the interpreter's seeds
and regression scripts.

    seeds.py <repository root> <output folder>   -> <output>/<target>/<n>
"""
import os
import re
import struct
import sys
import warnings
import zlib

warnings.simplefilter("ignore", DeprecationWarning)  # odd escapes in C++ literals

root, out = sys.argv[1], sys.argv[2]
seeds = {}


def add(targets, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    if not data or len(data) > 65536:
        return
    for t in targets:
        seeds.setdefault(t, set()).add(data)


JSON = ["fuzz_reply", "fuzz_userinfo", "fuzz_desktop_settings", "fuzz_recent_servers"]
XML = ["fuzz_xml_scanner", "fuzz_grid_definition", "fuzz_form_builder", "fuzz_workplace"]


def add_json(text):
    add(JSON, text)
    # the row-set target reads its options from the first byte
    for options in (b"\x00", b"\x03", b"\x07", b"\x0b"):
        add(["fuzz_rowset"], options + (text.encode("utf-8") if isinstance(text, str) else text))


def png_sheet(size, cells, names):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    width = size * cells
    rows = []
    for y in range(size):
        pixels = bytes(v for x in range(width) for v in ((x * 9) & 0xFF, (y * 8) & 0xFF, 100, 200))
        rows.append(b"\x00" + pixels)  # filter type 0, RGBA
    raw = b"".join(rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, size, 8, 6, 0, 0, 0))
            + chunk(b"tEXt", b"icons\x00" + names.encode("latin-1"))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# typical replies and files, written out in full
add_json('{"header":[{"name":"id","type":"int"},{"name":"name","type":"string"},{"name":"d","type":"date"},'
         '{"name":"t","type":"datetime"},{"name":"r","type":"real"},{"name":"parent_id","type":"int"}],'
         '"data":[{"id":"1","name":"A\\u010d\\"x","d":"2024-03-05","t":"2024-03-05 10:11:12","r":1.5,"parent_id":null},'
         '{"id":2,"name":"B","d":"0000-00-00","t":"0000-00-00 00:00:00","r":"-2e3","parent_id":"1"}],"rowsCount":250}')
add_json('{"status":"OK","lastID":"12","statusText":""}')
add_json('{"userID":"5","userIP":"127.0.0.1","userFullName":"J\\u00e1n","isAdmin":"1","calendarWorkDays":"6",'
         '"workplaceXML":"<workplace/>","appLatestVersion":"12","appLatestGUID":"{x}"}')
add_json('{"storeFormsPositions":true,"formsConfig":[{"name":"TFormMain","top":1,"left":2,"width":800,"height":600}]}')
add_json('{"recentServers":["demo","firma"],"activeLanguageID":1,"lastServer":"demo","lastUserName":"novak"}')
add(["fuzz_reply"], b"\xef\xbb\xbfa\r\nb\rc\n")
add(["fuzz_reply"], b"\xff\xfea\x00\r\x00")
add(["fuzz_reply"], b"\xfe\xff\x00a\x00\n")
add(["fuzz_reply"], bytes(range(256)))

# the hostile inputs and any other fixture file
for dirpath, _, files in os.walk(os.path.join(root, "tests", "fixtures")):
    for f in sorted(files):
        path = os.path.join(dirpath, f)
        data = open(path, "rb").read()
        if f.endswith(".json"):
            add_json(data)
        elif f.endswith(".xml"):
            add(XML, data)
        elif f.endswith(".png"):
            add(["fuzz_iconsheet"], data)
add(["fuzz_iconsheet"], png_sheet(16, 3, "add;edit;delete"))
add(["fuzz_iconsheet"], png_sheet(32, 2, "a b"))

# the demo database: XML kept in its SQL string literals
for f in sorted(os.listdir(os.path.join(root, "tests", "server", "demo"))):
    text = open(os.path.join(root, "tests", "server", "demo", f), encoding="utf-8").read()
    for m in re.finditer(r"'((?:[^']|'')*)'", text):
        literal = m.group(1).replace("''", "'").replace("\\\\", "\\").replace("\\n", "\n")
        if literal.lstrip().startswith("<"):
            add(XML, literal)
        elif literal.lstrip().startswith("{"):
            add_json(literal)

# text literals of the test sources
literal = re.compile(r'(?:u8|u)?"((?:[^"\\\n]|\\.)*)"')
for dirpath, _, files in os.walk(os.path.join(root, "tests")):
    if "fuzz" in dirpath.split(os.sep):
        continue
    for f in sorted(files):
        if not f.endswith(".cpp"):
            continue
        text = open(os.path.join(dirpath, f), encoding="utf-8", errors="replace").read()
        for m in literal.finditer(text):
            try:
                value = m.group(1).encode("utf-8").decode("unicode_escape").encode("latin-1")
            except (UnicodeDecodeError, UnicodeEncodeError):
                value = m.group(1).encode("utf-8")
            stripped = value.lstrip()
            if stripped.startswith(b"<") and len(stripped) > 3:
                add(XML, value)
            elif stripped.startswith(b"{") or stripped.startswith(b"["):
                add_json(value)
            elif f.startswith("language") or f.startswith("library"):
                if b";" in value and len(value) > 10:
                    add(["fuzz_script"], value)

# the interpreter's own seeds and regression scripts
for sub in ("seeds", "regressions"):
    d = os.path.join(root, "tests", "script", "fuzz", sub)
    for f in sorted(os.listdir(d)) if os.path.isdir(d) else []:
        add(["fuzz_script"], open(os.path.join(d, f), "rb").read())

for target, items in seeds.items():
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    for i, data in enumerate(sorted(items)):
        with open(os.path.join(d, "%04d" % i), "wb") as fh:
            fh.write(data)
for target in sorted(seeds):
    print("%-24s %5d seeds" % (target, len(seeds[target])))

#!/usr/bin/python3
"""Seed corpora of the fuzz targets, taken from the tests' fixtures: the
hostile inputs, the XML and texts of the demo database, the text literals of
the test sources (JSON-like and XML-like ones), the interpreter's seeds
and regression scripts, the report templates, the spreadsheets of the demo
and of the exchange tests, and the FTP folder indexes of those tests.

    seeds.py <repository root> <output folder>   -> <output>/<target>/<n>
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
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
        elif f.endswith(".fr3"):
            add(["fuzz_report"], data)
add(["fuzz_iconsheet"], png_sheet(16, 3, "add;edit;delete"))
add(["fuzz_iconsheet"], png_sheet(32, 2, "a b"))

# the demo database: XML kept in its SQL string literals
for f in sorted(os.listdir(os.path.join(root, "tests", "server", "demo"))):
    if not f.endswith(".sql"):  # the reports and samples folders are seeded below
        continue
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
                if os.path.basename(dirpath) == "exchange" and b"<directory" in value:
                    add(["fuzz_ftp_index"], value)
                if os.path.basename(dirpath) == "report" and b"<TfrxReport" in value:
                    add(["fuzz_report"], value)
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

# report templates: the demo's, and the shape the report tests build theirs in
reports = os.path.join(root, "tests", "server", "demo", "reports")
for f in sorted(os.listdir(reports)) if os.path.isdir(reports) else []:
    if f.endswith(".fr3"):
        add(["fuzz_report"], open(os.path.join(reports, f), "rb").read())
support = os.path.join(root, "tests", "report", "ReportTestSupport.cpp")
if os.path.exists(support):
    m = re.search(r'R"\((<\?xml.*?)\)"', open(support, encoding="utf-8").read(), re.S)
    if m:
        memo = ('<TfrxMemoView Name="M%d" Left="%d" Top="0" Width="80" Height="18" Text="%s"/>')
        texts = ["[Companies.&#34;name&#34;]", "[Page#] / [TotalPages#]", "[Heading]",
                 "[SUM(&#60;Companies.&#34;amount&#34;&#62;)]", "[FormatFloat('0.00', 1.5)]"]
        memos = "".join(memo % (i, i * 90, t) for i, t in enumerate(texts))
        for band in ("TfrxReportTitle", "TfrxMasterData", "TfrxPageFooter"):
            bands = ('<%s Name="B" Height="20" Top="10" Width="700" DataSet="Companies" DataSetName="Companies">'
                     '%s</%s>' % (band, memos, band))
            add(["fuzz_report"], m.group(1).replace("%1", 'PaperWidth="210" PaperHeight="297"').replace("%2", bands))

# chart component streams: those of the report seeds, and the shapes a
# designer writes (children behind filer flags, long class names)
for data in list(seeds.get("fuzz_report", ())):
    for m in re.finditer(rb'Chart="([0-9A-Fa-f]+)"', data):
        if len(m.group(1)) % 2 == 0:
            add(["fuzz_chart_stream"], bytes.fromhex(m.group(1).decode()))
series = b"\x0bMarks.Visible\x08\x05Title\x06\x05Sales\x00"
add(["fuzz_chart_stream"], b"TPF0\x06TChart\x05Chart\x12Title.Text.Strings\x01\x06\x03Top\x00"
    b"\x0eLegend.Visible\x09\x00"
    b"\xf2\x02\x03\x0aTBarSeries\x02S1" + series + b"\x00"
    b"\xf1\x00\x02S2\x00\x00"
    b"\xf0\xf0" + b"C" * 240 + b"\x02S3\x07Pointer\x0e\x01\x04Size\x02\x05\x00\x00\x00\x00"
    b"\x0bTPieSeries\x02S4\x0aValueList\x01\x05" + b"\x00" * 10 + b"\x15" + b"\x00" * 8 + b"\x00\x00\x00"
    b"\x00")

# spreadsheets: the demo's samples and the exchange tests' fixtures (written
# by their own script); both readers get every file
SHEETS = ["fuzz_sheet"]
samples = os.path.join(root, "tests", "server", "demo", "exchange")
for f in sorted(os.listdir(samples)) if os.path.isdir(samples) else []:
    if f.endswith((".xls", ".xlsx")):
        add(SHEETS, open(os.path.join(samples, f), "rb").read())
with tempfile.TemporaryDirectory() as tmp:
    script = os.path.join(root, "tests", "exchange", "make_sheets.py")
    if os.path.exists(script) and subprocess.run(["/usr/bin/python3", script, tmp]).returncode == 0:
        for f in sorted(os.listdir(tmp)):
            add(SHEETS, open(os.path.join(tmp, f), "rb").read())

# FTP folder indexes: the shapes the synchronisation writes and reads
add(["fuzz_ftp_index"], b"<directory>\r</directory>")
add(["fuzz_ftp_index"], b'<directory>\r<file n="a.png" d="05.03.19 14:07"/>\r<file n="R&amp;D &lt;1&gt;.txt" '
    b'd="31.12.99 23:59"/>\r<file n="\xe8aj.txt" d="1.2.20 3:04"/>\r</directory>')

for target, items in seeds.items():
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    for i, data in enumerate(sorted(items)):
        with open(os.path.join(d, "%04d" % i), "wb") as fh:
            fh.write(data)
for target in sorted(seeds):
    print("%-24s %5d seeds" % (target, len(seeds[target])))

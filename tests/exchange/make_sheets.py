#!/usr/bin/python3
"""Writes the spreadsheets the exchange tests read, with writers that are
not ours: openpyxl for the typed cells, and the zip module with XML written
by hand for what openpyxl never writes (inline strings, cached formula
values, rich-text shared strings).

    make_sheets.py OUT_DIR [ROWS COLS]   (ROWS given: only big.xlsx)
"""
import datetime
import os
import sys
import zipfile

import openpyxl

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

if len(sys.argv) > 2:
    rows, cols = int(sys.argv[2]), int(sys.argv[3])
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Data")
    ws.append(["Col%d" % c for c in range(cols)])
    for r in range(rows):
        ws.append([("text %d/%d" % (r, c)) if c % 2 == 0 else r * 10 + c + 0.5 for c in range(cols)])
    wb.save(os.path.join(out, "big.xlsx"))
    sys.exit(0)

# Typed cells, three sheets.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Firmy"
ws.append(["Name", "Amount", "Date", "Time", "When", "Empty", "Last"])
ws.append(["Alfa s.r.o.", 42, datetime.date(2019, 3, 5), datetime.time(9, 5, 7),
           datetime.datetime(2019, 3, 5, 14, 7, 0), None, "x"])
ws.append(["Beta", 1234.5, datetime.date(2000, 12, 31), datetime.time(23, 59, 59),
           datetime.datetime(1999, 1, 2, 0, 0, 1), None, None])
ws.append(["Gama", 0.1, None, None, None, None, "z"])
ws.append(["Delta", -7, None, None, None, None, None])
ws["B4"].number_format = "0.00"
wb.create_sheet("Druhy")
wb.create_sheet("Treti")
wb.save(os.path.join(out, "types.xlsx"))

# Ten data rows under a header, one sheet.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Import"
ws.append(["Názov", "Mesto", "IČO", "Poznámka", "Navyše"])
for i in range(10):
    ws.append(["Firma %d" % i, "Mesto %d" % i, 1000 + i, "pozn %d" % i, "extra"])
wb.save(os.path.join(out, "ten.xlsx"))

# Raw parts.
CT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>"""
RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WB = """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Raw" sheetId="1" r:id="rId7"/></sheets></workbook>"""
WBRELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>"""
SST = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>shared &amp; plain</t></si>
<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space="preserve">text </t></r><rPh><t>PHON</t></rPh></si>
</sst>"""
SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="inlineStr"><is><t>inline &lt;x&gt;</t></is></c></row>
<row r="2"><c r="A2"><v>21</v></c><c r="B2"><f>A2*2</f><v>42</v></c><c r="C2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="D2" t="b"><v>1</v></c><c r="E2" t="e"><v>#DIV/0!</v></c></row>
<row r="4"><c r="B4" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c></row>
</sheetData></worksheet>"""


def write_raw_parts(path, compression):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, text in (("[Content_Types].xml", CT), ("_rels/.rels", RELS), ("xl/workbook.xml", WB),
                           ("xl/_rels/workbook.xml.rels", WBRELS), ("xl/sharedStrings.xml", SST),
                           ("xl/worksheets/sheet1.xml", SHEET)):
            z.writestr(name, text)


write_raw_parts(os.path.join(out, "raw.xlsx"), zipfile.ZIP_DEFLATED)

# The same parts stored, with one digit of a value changed after the CRC was
# written: still well-formed XML, so only the CRC tells.
write_raw_parts(os.path.join(out, "badcrc.xlsx"), zipfile.ZIP_STORED)
data = bytearray(open(os.path.join(out, "badcrc.xlsx"), "rb").read())
at = data.index(b"<v>21</v>") + 3
data[at] = ord("3")
open(os.path.join(out, "badcrc.xlsx"), "wb").write(bytes(data))

# The sheet's local header damaged (the directory still lists it), and a
# workbook whose sheet lies outside the archive's folders.
write_raw_parts(os.path.join(out, "badheader.xlsx"), zipfile.ZIP_STORED)
data = bytearray(open(os.path.join(out, "badheader.xlsx"), "rb").read())
at = data.index(b"PK\x03\x04")
while data[at + 30:at + 54] != b"xl/worksheets/sheet1.xml":
    at = data.index(b"PK\x03\x04", at + 4)
data[at + 2:at + 4] = b"\x00\x00"
open(os.path.join(out, "badheader.xlsx"), "wb").write(bytes(data))
with zipfile.ZipFile(os.path.join(out, "outside.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("[Content_Types].xml", CT), ("_rels/.rels", RELS), ("xl/workbook.xml", WB),
                       ("xl/_rels/workbook.xml.rels", WBRELS.replace("worksheets/sheet1.xml", "../../../etc/passwd")),
                       ("xl/worksheets/sheet1.xml", SHEET)):
        z.writestr(name, text)

# A workbook whose namespace prefix is not declared (malformed XML), and one
# whose sheet is packed with a method the reader does not know.
with zipfile.ZipFile(os.path.join(out, "noprefix.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("[Content_Types].xml", CT), ("_rels/.rels", RELS),
                       ("xl/workbook.xml", WB.replace(' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"', "")),
                       ("xl/_rels/workbook.xml.rels", WBRELS), ("xl/worksheets/sheet1.xml", SHEET)):
        z.writestr(name, text)
with zipfile.ZipFile(os.path.join(out, "bzip2.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("[Content_Types].xml", CT), ("_rels/.rels", RELS), ("xl/workbook.xml", WB),
                       ("xl/_rels/workbook.xml.rels", WBRELS)):
        z.writestr(name, text)
    z.writestr("xl/worksheets/sheet1.xml", SHEET, compress_type=zipfile.ZIP_BZIP2)

# A header only, and an archive that is no workbook.
wb = openpyxl.Workbook()
wb.active.append(["Only", "Header"])
wb.save(os.path.join(out, "header.xlsx"))
with zipfile.ZipFile(os.path.join(out, "notabook.xlsx"), "w") as z:
    z.writestr("hello.txt", "hi")
with open(os.path.join(out, "broken.xlsx"), "wb") as f:
    f.write(b"PK\x03\x04 this is not a zip archive at all")

# The same typed cells as .xls, through the independent BIFF8 writer.
import subprocess
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "types_xls.json"), "rb") as rows:
    subprocess.run([sys.executable, os.path.join(here, "make_xls.py"), os.path.join(out, "types.xls"),
                    "Firmy", "Druhy", "Treti"], stdin=rows, check=True)
with open(os.path.join(here, "types_xls.json"), "rb") as rows:
    subprocess.run([sys.executable, os.path.join(here, "make_xls.py"), "--small",
                    os.path.join(out, "types-small.xls"), "Firmy", "Druhy", "Treti"], stdin=rows, check=True)
with open(os.path.join(out, "damaged.xls"), "wb") as f:
    f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 100)

#!/usr/bin/python3
"""Writes hostile workbooks: small, well-formed archives whose sizes are
meant to exhaust a reader that trusts them. The small ones are kept in
tests/fixtures/hostile (written once with this script); the large ones are
written by the tests into a temporary folder.

    make_hostile.py OUT_DIR NAME...

NAME is the file name without ".xlsx":
  xlsx-shared-strings-bomb   some 200 KB whose shared strings unpack to 200 MB
  xlsx-cell-2mb              one cell of 2 MiB of text (packed to 2 KB)
  xlsx-cell-too-long         one cell of 40,000 characters
  xlsx-deep-nesting          elements nested 100 deep inside a cell
  xlsx-cell-gaps             700 rows, each with one cell in the last column
  xlsx-rows-without-number   1,048,577 rows without their "r" (stored, 6 MB)
  xlsx-cell-256mb            one cell of 256 MiB of text (packed to 256 KB)
  xlsx-attribute-entity      a DTD's entity of 4,000 characters used 1,000 times in
                             an attribute
  xlsx-doctype-utf16         the same in a cell, the sheet written in UTF-16
  xlsx-markup-outside-rows   256 MiB of elements before the rows (packed to some 2 MB)
and one that is sound but as long as a sheet may be, to read for a while:
  xlsx-full-sheet            1,048,576 rows of one number each (stored, 26 MB)
"""
import os
import random
import sys
import zipfile

CT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WB = """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Hostile" sheetId="1" r:id="rId1"/></sheets></workbook>"""
WBRELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>"""
HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
TAIL = "</sheetData></worksheet>"


def workbook(path, sheet_chunks, strings_chunks=None, stored=False):
    """sheet_chunks and strings_chunks yield the parts' bytes piece by piece,
    so that a part of hundreds of megabytes is never built in memory."""
    method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CT)
        z.writestr("_rels/.rels", RELS)
        z.writestr("xl/workbook.xml", WB)
        z.writestr("xl/_rels/workbook.xml.rels", WBRELS)
        for name, chunks in (("xl/worksheets/sheet1.xml", sheet_chunks), ("xl/sharedStrings.xml", strings_chunks)):
            if chunks is None:
                continue
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            with z.open(info, "w", force_zip64=False) as part:
                for chunk in chunks:
                    part.write(chunk.encode() if isinstance(chunk, str) else chunk)


def one_cell(text_chunks):
    yield HEAD + '<row r="1"><c r="A1" t="inlineStr"><is><t>'
    yield from text_chunks
    yield "</t></is></c></row>" + TAIL


def repeat(piece, total):
    block = piece * max(1, (1 << 20) // len(piece))
    left = total
    while left > 0:
        part = block[: min(len(block), left)]
        yield part
        left -= len(part)


def make(out, name):
    path = os.path.join(out, name + ".xlsx")
    if name == "xlsx-shared-strings-bomb":
        def strings():
            yield '<?xml version="1.0" encoding="UTF-8"?>\n<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            yield from repeat("<si><t>" + "a" * 16000 + "</t></si>", 200 << 20)
            yield "</sst>"
        workbook(path, iter([HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + TAIL]), strings())
    elif name == "xlsx-cell-2mb":
        workbook(path, one_cell(repeat("x", 2 << 20)))
    elif name == "xlsx-cell-too-long":
        workbook(path, one_cell(["y" * 40000]))
    elif name == "xlsx-deep-nesting":
        workbook(path, iter([HEAD + '<row r="1"><c r="A1" t="inlineStr"><is>' + "<r>" * 100 + "<t>z</t>"
                             + "</r>" * 100 + "</is></c></row>" + TAIL]))
    elif name == "xlsx-cell-gaps":
        workbook(path, iter([HEAD] + ['<row r="%d"><c r="XFD%d"><v>1</v></c></row>' % (r, r) for r in range(1, 701)]
                            + [TAIL]))
    elif name == "xlsx-rows-without-number":
        workbook(path, iter([HEAD, "<row/>" * 1048577, TAIL]), stored=True)
    elif name == "xlsx-full-sheet":
        workbook(path, iter([HEAD, "<row><c><v>1</v></c></row>" * 1048576, TAIL]), stored=True)
    elif name == "xlsx-attribute-entity":
        workbook(path, iter(['<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE worksheet [<!ENTITY e "' + "A" * 4000
                             + '">]><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                             '<sheetData><row r="1" spans="' + "&e;" * 1000 + '"><c r="A1"><v>1</v></c></row>' + TAIL]))
    elif name == "xlsx-doctype-utf16":
        sheet = ('<?xml version="1.0" encoding="UTF-16"?>\n<!DOCTYPE worksheet [<!ENTITY e "' + "B" * 4000
                 + '">]><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                 '<row r="1"><c r="A1" t="inlineStr"><is><t>' + "&e;" * 1000 + "</t></is></c></row>" + TAIL)
        workbook(path, iter([sheet.encode("utf-16")]))
    elif name == "xlsx-markup-outside-rows":
        # Random attribute values keep the packing under the ratio a bomb
        # would pass, as a real file of that much markup would be.
        rnd = random.Random(7)
        def block():
            parts = []
            for _ in range(16):
                parts.append("<x/>" * 250 + '<x a="%08x"/>' % rnd.getrandbits(32))
            return "".join(parts)
        def outside():
            yield HEAD.replace("<sheetData>", "<sheetPr>")
            done = 0
            while done < 256 << 20:
                b = block()
                yield b
                done += len(b)
            yield '</sheetPr><sheetData><row r="1"><c r="A1"><v>1</v></c></row>' + TAIL
        workbook(path, outside())
    elif name == "xlsx-cell-256mb":
        workbook(path, one_cell(repeat("x", 256 << 20)))
    else:
        sys.exit("unknown workbook " + name)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for n in sys.argv[2:]:
    make(out, n)
